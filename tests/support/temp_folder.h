#pragma once
// The tests' temporary folder: a fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
#include <filesystem>
#include <string>
#include <string_view>

namespace tessivo::test {

class TempFolder {
public:
    // Makes the folder; throws std::runtime_error when none can be made.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path.
    const std::filesystem::path& path() const { return path_; }
    // The path of name inside the folder, as text.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // The path of name inside the folder.
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace tessivo::test
