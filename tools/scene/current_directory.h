#pragma once
// The scene tools work inside the scene folder, as the viewer does; this puts the process's
// current directory back afterwards.
#include <filesystem>

namespace tessivo::scene_tools {

struct CurrentDirectoryKeeper {
    std::filesystem::path previous = std::filesystem::current_path();
    CurrentDirectoryKeeper() = default;
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;
    ~CurrentDirectoryKeeper() {
        std::error_code error;
        std::filesystem::current_path(previous, error);
    }
};

} // namespace tessivo::scene_tools
