#pragma once
// Where the tests find real .X models. Files are named as under the optional shared folder
// (../shared/testdata/models): "assimp/NAME" is taken from Debian's assimp-testmodels package
// (/usr/share/assimp/models/X) when it has that file, anything else only from the shared folder.
// A test that needs a file neither has skips with one line naming the missing folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tessivo::test {

inline std::filesystem::path sharedModelsDir() {
    return std::filesystem::path(TESSIVO_SHARED_DIR) / "testdata" / "models";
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
    const std::filesystem::path shared = sharedModelsDir() / relative;
    return std::filesystem::is_regular_file(shared, ignored) ? shared : std::filesystem::path();
}

// Names under "generated/" are made in memory by the tests' own support, so they are always there.
inline bool haveModel(const std::string& relative) {
    return relative.rfind("generated/", 0) == 0 || !findModel(relative).empty();
}

// The one line a skipped test prints.
inline std::string missingModelLine(const std::string& relative) {
    return "needs " + relative + " from the shared test models, but " + sharedModelsDir().string() +
           " is missing";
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

// Every model file either folder holds, as (shared-folder name, path); the shared folder's copy
// wins where both have one.
inline std::vector<std::pair<std::string, std::filesystem::path>> allModelFiles() {
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    std::error_code ignored;
    if (std::filesystem::is_directory(sharedModelsDir(), ignored)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sharedModelsDir())) {
            if (entry.is_regular_file()) {
                files.emplace_back(std::filesystem::relative(entry.path(), sharedModelsDir()).string(), entry.path());
            }
        }
    }
    if (std::filesystem::is_directory(packageModelsDir(), ignored)) {
        for (const auto& entry : std::filesystem::directory_iterator(packageModelsDir())) {
            const std::string name = "assimp/" + entry.path().filename().string();
            const std::filesystem::path shared = sharedModelsDir() / name;
            if (entry.is_regular_file() && !std::filesystem::exists(shared, ignored)) {
                files.emplace_back(name, entry.path());
            }
        }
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
