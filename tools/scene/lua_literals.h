#pragma once
// The string literals of a Lua source text, found by a small tokenizer (comments and long brackets
// skipped), with the command whose first argument each one is, if any.
#include <string>
#include <vector>

namespace tessivo::scene_tools {

struct LuaLiteral {
    std::string text;     // the literal's value (escapes of quoted strings taken as they are)
    int line = 0;         // 1-based line of its start
    std::string callName; // "stretchRect" for AR.stretchRect("x", ...): the function called with
                          // the literal directly inside its parentheses, else ""
};

// Every string literal of source, in order.
std::vector<LuaLiteral> findLuaLiterals(const std::string& source);

} // namespace tessivo::scene_tools
