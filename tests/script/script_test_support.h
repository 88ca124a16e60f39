#pragma once
// Lua states with the AR table for the command tests; the temporary folder and the enciphered-asset
// writer are the shared ones of tests/support.
#include "tests/support/asset_files.h"
#include "tests/support/temp_folder.h"

#include <lua.hpp>

#include <filesystem>
#include <string>

namespace tessivo::test {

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
