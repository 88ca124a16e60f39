#include "script/protected_call.h"

#include "platform/message_box/message_box.h"

namespace tessivo {

int callGlobalProtected(lua_State* state, const std::string& name, std::string& errorText) {
    const int top = lua_gettop(state);
    lua_getglobal(state, "debug");
    if (lua_istable(state, -1)) {
        lua_pushstring(state, "traceback");
        lua_rawget(state, -2);
    } else {
        lua_pushnil(state); // a raw get needs a table; without one there is no handler
    }
    const int handlerIndex = top + 2;
    lua_pushlstring(state, name.data(), name.size());
    lua_gettable(state, LUA_GLOBALSINDEX);
    const int status = lua_pcall(state, 0, 0, handlerIndex);
    if (status != 0) {
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        errorText = text ? std::string(text, length) : std::string("(error object is not a string)");
    }
    lua_settop(state, top);
    return status;
}

std::string boxText(const std::string& prefix, const std::string& detail) {
    std::string text = prefix + detail;
    if (text.size() <= boxTextCapacity) {
        return text;
    }
    std::size_t cut = boxTextCapacity;
    // Step back over continuation bytes (10xxxxxx) so that the cut falls before a lead byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
    return text;
}

void showLuaErrorBox(const std::string& errorText) {
    showMessageBox("", boxText("lua error:\n", errorText));
}

} // namespace tessivo
