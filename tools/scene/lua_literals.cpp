/*
 * Scans Lua source once from left to right and collects its quoted and long-bracket strings, each
 * with its line and the call it opens. Comments are skipped with the same bracket helpers that
 * read long strings. To name the call, the scan remembers the last identifier and whether a
 * parenthesis came right after it. The grammar is not checked: an unclosed long bracket simply
 * runs to the end of the text.
 */
#include "tools/scene/lua_literals.h"

#include <cctype>

namespace tessivo::scene_tools {
namespace {

// Length of a long bracket's opening "[", "="..., "[" at i, or 0; level gets the number of '='.
std::size_t longBracketOpen(const std::string& s, std::size_t i, std::size_t& level) {
    // The range test lets callers pass a position past the end, as happens when "--" ends the
    // text.
    if (i >= s.size() || s[i] != '[') {
        return 0;
    }
    std::size_t j = i + 1;
    while (j < s.size() && s[j] == '=') {
        ++j;
    }
    // For "[==[" the level is 2 and the length 4. A bracket without a second one, as in t[1],
    // gives 0 and is no string.
    if (j < s.size() && s[j] == '[') {
        level = j - i - 1;
        return j - i + 1;
    }
    return 0;
}

// Position just after the long bracket closing at level, from i on (s.size() when unclosed).
std::size_t longBracketEnd(const std::string& s, std::size_t i, std::size_t level) {
    // Level 0 gives "]]", level 2 gives "]==]"; closings of another level are passed over.
    std::string close(level + 2, '=');
    close.front() = ']';
    close.back() = ']';
    const std::size_t at = s.find(close, i);
    return at == std::string::npos ? s.size() : at + close.size();
}

int countLines(const std::string& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) {
        n += s[i] == '\n';
    }
    return n;
}

} // namespace

std::vector<LuaLiteral> findLuaLiterals(const std::string& s) {
    std::vector<LuaLiteral> out;
    int line = 1;
    std::string lastName;        // the last identifier seen
    std::string pendingCall;     // identifier followed by "(" just before
    bool afterOpenParen = false; // the previous token was that "("
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // The remembered call is left alone here, so a comment between the parenthesis and the
        // literal does not part them.
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            std::size_t level = 0;
            const std::size_t open = longBracketOpen(s, i + 2, level);
            const std::size_t end =
                open ? longBracketEnd(s, i + 2 + open, level) : std::min(s.find('\n', i), s.size());
            // A block comment may span lines. A line comment ends before its line end, which the
            // next pass counts, so no line is counted twice.
            line += countLines(s, i, end);
            i = end;
            continue;
        }
        std::size_t level = 0;
        const std::size_t open = longBracketOpen(s, i, level);
        if (c == '"' || c == '\'' || open) {
            LuaLiteral literal;
            literal.line = line;
            literal.callName = afterOpenParen ? pendingCall : "";
            std::size_t end = 0;
            if (open) {
                end = longBracketEnd(s, i + open, level);
                std::size_t start = i + open;
                if (start < s.size() && s[start] == '\n') {
                    ++start; // a long string drops its first line end
                }
                literal.text = s.substr(start, end - start - (end == s.size() ? 0 : level + 2));
            } else {
                std::size_t j = i + 1;
                while (j < s.size() && s[j] != c && s[j] != '\n') {
                    if (s[j] == '\\' && j + 1 < s.size()) {
                        // A backslash takes the next character along, so an escaped quote does not
                        // end the literal; only n is translated, to a line end.
                        literal.text += s[j + 1] == 'n' ? '\n' : s[j + 1];
                        j += 2;
                        continue;
                    }
                    literal.text += s[j++];
                }
                end = j < s.size() ? j + 1 : j;
            }
            // i is still at the start of the literal, so line breaks inside it count for what
            // follows but not for literal.line.
            line += countLines(s, i, end);
            out.push_back(std::move(literal));
            i = end;
            afterOpenParen = false;
            lastName.clear();
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) {
                ++j;
            }
            lastName = s.substr(i, j - i);
            afterOpenParen = false;
            i = j;
            continue;
        }
        if (c == '(') {
            // For AR.stretchRect("x", "y") the name is stretchRect; the comma then clears
            // afterOpenParen, so only "x" gets it.
            pendingCall = lastName;
            afterOpenParen = !lastName.empty();
        } else {
            afterOpenParen = false;
        }
        if (c != '.' && c != ':') {
            lastName.clear(); // AR.stretchRect keeps the name after the dot
        }
        ++i;
    }
    return out;
}

} // namespace tessivo::scene_tools
