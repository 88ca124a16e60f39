#pragma once
// Where the tests find .X models. Files are named as under the optional shared folder
// (../shared/testdata/models): "assimp/NAME" is taken from Debian's assimp-testmodels package
// (/usr/share/assimp/models/X) when it has that file; anything else from the shared folder, or
// else from the models the build writes itself (build/testdata/models: the hand-written
// "crafted/" cases). A test that needs a file none of them has skips with one line naming the
// missing folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tessivo::test {

inline std::filesystem::path sharedModelsDir() {
    return std::filesystem::path(TESSIVO_SHARED_DIR) / "testdata" / "models";
}

inline std::filesystem::path generatedModelsDir() {
    return std::filesystem::path(TESSIVO_GENERATED_MODELS_DIR);
}

inline std::filesystem::path packageModelsDir() {
    return std::filesystem::path(TESSIVO_ASSIMP_MODELS_DIR);
}

// The file for a shared-folder name, or an empty path when neither folder has it.
inline std::filesystem::path findModel(const std::string& relative) {
    std::error_code ignored;
    if (relative.rfind("assimp/", 0) == 0) {
        const std::filesystem::path packaged = packageModelsDir() / std::filesystem::path(relative).filename();
        if (std::filesystem::is_regular_file(packaged, ignored)) {
            return packaged;
        }
    }
    for (const std::filesystem::path& folder : {sharedModelsDir(), generatedModelsDir()}) {
        if (std::filesystem::is_regular_file(folder / relative, ignored)) {
            return folder / relative;
        }
    }
    return {};
}

// Names under "generated/" are made in memory by the tests' own support, so they are always there.
inline bool haveModel(const std::string& relative) {
    return relative.rfind("generated/", 0) == 0 || !findModel(relative).empty();
}

// The one line a skipped test prints.
inline std::string missingModelLine(const std::string& relative) {
    return "the optional shared test models folder " + sharedModelsDir().lexically_normal().string() +
           " is missing (needs " + relative + ")";
}

// The first of the files that is nowhere, or an empty string when all are there.
inline std::string firstMissingModel(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (!haveModel(file)) {
            return file;
        }
    }
    return "";
}

// Every model file the folders hold, as (shared-folder name, path as findModel finds it), sorted.
inline std::vector<std::pair<std::string, std::filesystem::path>> allModelFiles() {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const std::filesystem::path& folder : {sharedModelsDir(), generatedModelsDir()}) {
        if (std::filesystem::is_directory(folder, ignored)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) {
                    names.push_back(std::filesystem::relative(entry.path(), folder).string());
                }
            }
        }
    }
    if (std::filesystem::is_directory(packageModelsDir(), ignored)) {
        for (const auto& entry : std::filesystem::directory_iterator(packageModelsDir())) {
            if (entry.is_regular_file()) {
                names.push_back("assimp/" + entry.path().filename().string());
            }
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    for (const std::string& name : names) {
        files.emplace_back(name, findModel(name));
    }
    return files;
}

} // namespace tessivo::test

// Skips the current test (one line) when the model named as under the shared folder is nowhere.
#define TESSIVO_SKIP_WITHOUT_MODEL(relative)                                                               \
    do {                                                                                                   \
        if (!::tessivo::test::haveModel(relative)) {                                                       \
            GTEST_SKIP() << ::tessivo::test::missingModelLine(relative);                                   \
        }                                                                                                  \
    } while (false)

// The same for a table of files: the test runs only when every one of them is there.
#define TESSIVO_SKIP_WITHOUT_MODELS(...)                                                                   \
    do {                                                                                                   \
        const std::string missingModel = ::tessivo::test::firstMissingModel({__VA_ARGS__});                \
        if (!missingModel.empty()) {                                                                       \
            GTEST_SKIP() << ::tessivo::test::missingModelLine(missingModel);                               \
        }                                                                                                  \
    } while (false)
