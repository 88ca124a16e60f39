#pragma once
// Temporary folders, enciphered assets and Lua states with the AR table, for the command tests.
#include <lua.hpp>

#include <filesystem>
#include <string>

namespace tessivo::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes bytes enciphered under the key of path's base name and the suffix in force.
void writeAsset(const std::filesystem::path& path, const std::string& bytes);

// The whole content of a file, empty when it cannot be read.
std::string readTextFile(const std::filesystem::path& path);

// A state with the standard libraries and the AR table, as the host builds it; closed with the object.
class CommandState {
public:
    CommandState();
    ~CommandState();
    CommandState(const CommandState&) = delete;
    CommandState& operator=(const CommandState&) = delete;
    lua_State* get() const { return state_; }
    // Runs code in a protected call; returns "" on success, else the error text.
    std::string run(const std::string& code);
    // The global name as a number (lua_tonumber).
    double number(const char* name);
    // Sets a global string.
    void setGlobal(const char* name, const std::string& value);

private:
    lua_State* state_;
};

} // namespace tessivo::test
