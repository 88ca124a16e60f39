#include "model/texture_directory.h"

#include <mutex>

namespace tessivo {

namespace {

std::mutex directoryLock; // set from the script thread, read by loads on the same or the main thread
std::string currentDirectory = ".";

} // namespace

bool setTextureDirectory(const std::string& directory) {
    if (directory.size() > maxTextureDirectoryLength) {
        return false;
    }
    std::lock_guard<std::mutex> hold(directoryLock);
    currentDirectory = directory;
    return true;
}

std::string textureDirectory() {
    std::lock_guard<std::mutex> hold(directoryLock);
    return currentDirectory;
}

} // namespace tessivo
