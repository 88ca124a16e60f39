/*
 * Gives the command tests a Lua state with the AR table and helpers to run code and exchange
 * globals with it. Each helper leaves the stack as it found it.
 */
#include "tests/script/script_test_support.h"

#include "assets/asset_reader.h"
#include "script/ar_library.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace tessivo::test {

std::string readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CommandState::CommandState() : state_(luaL_newstate()) {
    luaL_openlibs(state_);
    registerArLibrary(state_);
    // Removes the one value that registerArLibrary leaves on the stack.
    lua_pop(state_, 1);
}

CommandState::~CommandState() {
    lua_close(state_);
}

std::string CommandState::run(const std::string& code) {
    // Code that does not compile is never called; either failure leaves one error value on top.
    if (luaL_loadstring(state_, code.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
        // Copied before the pop, after which Lua may free the text.
        std::string error = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return error;
    }
    return "";
}

double CommandState::number(const char* name) {
    lua_getglobal(state_, name);
    const double value = lua_tonumber(state_, -1);
    lua_pop(state_, 1);
    return value;
}

void CommandState::setGlobal(const char* name, const std::string& value) {
    lua_pushlstring(state_, value.data(), value.size());
    lua_setglobal(state_, name);
}

} // namespace tessivo::test
