#pragma once
// A temporary folder for asset tests, removed with everything in it when the test ends.
#include <filesystem>
#include <string>
#include <string_view>

namespace tessivo::test {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The path of name inside the folder.
    std::string path(std::string_view name) const { return (root_ / name).string(); }

private:
    std::filesystem::path root_;
};

// Writes bytes to path as they are, making parent folders.
void writeBytes(const std::string& path, std::string_view bytes);

// The whole content of path, or "<missing>" when it cannot be read.
std::string readBytes(const std::string& path);

// Writes plain to path enciphered under the key of keyBaseName and suffix.
void writeEnciphered(const std::string& path, std::string_view plain, std::string_view keyBaseName,
                     std::string_view suffix = "tsv");

} // namespace tessivo::test
