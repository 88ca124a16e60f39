#include "model/xfile/tokens.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

namespace tessivo::xfile {
namespace {

// Token ids of the binary encoding.
enum : std::uint16_t {
    binName = 1,
    binString = 2,
    binInteger = 3,
    binGuid = 5,
    binIntegerList = 6,
    binFloatList = 7,
    binOpenBrace = 10,
    binCloseBrace = 11,
    binComma = 19,
    binSemicolon = 20,
    binTemplate = 31,
};

[[noreturn]] void fail(const TokenReader& reader, const std::string& what) {
    throw XFormatError(what + " at " + describePosition(reader));
}

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

bool isSpace(std::uint8_t c) {
    return c <= ' ';
}

// Characters that end a word in the text encoding: spaces and controls, and {},;"<>()[] (a table,
// since every byte of every word is tested).
constexpr std::array<bool, 256> wordEnds = [] {
    std::array<bool, 256> ends{};
    for (int c = 0; c <= ' '; ++c) {
        ends[c] = true;
    }
    for (const char c : std::string_view("{},;\"<>()[]")) {
        ends[static_cast<unsigned char>(c)] = true;
    }
    return ends;
}();

bool endsWord(std::uint8_t c) {
    return wordEnds[c];
}

// A word that reads fully as a number becomes an Integer or Float; anything else is a Name.
Token classifyWord(std::string_view word) {
    Token token;
    token.text = word;
    token.kind = TokenKind::Name;
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.')) {
        return token;
    }
    std::string_view parsed = word[0] == '+' ? word.substr(1) : word;
    double value = 0;
    const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (ec != std::errc() || end != parsed.data() + parsed.size()) {
        return token;
    }
    token.number = value;
    token.negative = word[0] == '-';
    const bool plainDigits = digits.find_first_not_of("0123456789") == std::string_view::npos;
    token.kind = plainDigits ? TokenKind::Integer : TokenKind::Float;
    return token;
}

Token nextTextToken(TokenReader& r) {
    const auto* d = r.data;
    for (;;) {
        while (r.pos < r.size && isSpace(d[r.pos])) {
            ++r.pos;
        }
        if (r.pos >= r.size) {
            return {};
        }
        const bool hash = d[r.pos] == '#';
        const bool slashes = d[r.pos] == '/' && r.pos + 1 < r.size && d[r.pos + 1] == '/';
        if (!hash && !slashes) {
            break;
        }
        while (r.pos < r.size && d[r.pos] != '\n') {
            ++r.pos;
        }
    }
    Token token;
    const char c = static_cast<char>(d[r.pos]);
    const auto view = [&](std::size_t from, std::size_t to) {
        return std::string_view(reinterpret_cast<const char*>(d) + from, to - from);
    };
    switch (c) {
    case '{':
        token.kind = TokenKind::OpenBrace;
        ++r.pos;
        return token;
    case '}':
        token.kind = TokenKind::CloseBrace;
        ++r.pos;
        return token;
    case ',':
        token.kind = TokenKind::Comma;
        ++r.pos;
        return token;
    case ';':
        token.kind = TokenKind::Semicolon;
        ++r.pos;
        return token;
    case '(':
    case ')':
    case '[':
    case ']':
    case '>':
        token.kind = TokenKind::Other;
        token.text = view(r.pos, r.pos + 1);
        ++r.pos;
        return token;
    case '<': {
        const std::size_t start = r.pos;
        std::size_t end = start + 1;
        while (end < r.size && d[end] != '>' && end - start < 64) {
            ++end;
        }
        if (end >= r.size || d[end] != '>') {
            fail(r, "unterminated GUID");
        }
        token.kind = TokenKind::Guid;
        token.text = view(start + 1, end);
        r.pos = end + 1;
        return token;
    }
    case '"': {
        const std::size_t start = r.pos + 1;
        const void* quote = std::memchr(d + start, '"', r.size - start);
        if (quote == nullptr) {
            fail(r, "unterminated string");
        }
        const std::size_t end = static_cast<const std::uint8_t*>(quote) - d;
        if (end - start > maxNameLength) {
            fail(r, "string longer than " + std::to_string(maxNameLength) + " bytes");
        }
        token.kind = TokenKind::String;
        token.text = view(start, end);
        r.pos = end + 1;
        return token;
    }
    default:
        break;
    }
    const std::size_t start = r.pos;
    while (r.pos < r.size && !endsWord(d[r.pos])) {
        ++r.pos;
        if (r.pos - start > maxNameLength) {
            fail(r, "name longer than " + std::to_string(maxNameLength) + " bytes");
        }
    }
    token = classifyWord(view(start, r.pos));
    if (token.kind == TokenKind::Name && token.text == "template") {
        token.kind = TokenKind::Template;
    }
    return token;
}

void need(const TokenReader& r, std::uint64_t bytes, const char* what) {
    if (bytes > r.size - r.pos) {
        fail(r, std::string(what) + " needs " + std::to_string(bytes) + " bytes, " +
                    std::to_string(r.size - r.pos) + " remain");
    }
}

Token nextBinaryToken(TokenReader& r) {
    Token token;
    if (r.listLeft > 0) {
        --r.listLeft;
        if (!r.listIsFloat) {
            token.kind = TokenKind::Integer;
            token.number = readLe32(r.data + r.pos);
            r.pos += 4;
        } else if (r.doubles) {
            double value;
            std::memcpy(&value, r.data + r.pos, 8);
            token.kind = TokenKind::Float;
            token.number = value;
            r.pos += 8;
        } else {
            float value;
            std::memcpy(&value, r.data + r.pos, 4);
            token.kind = TokenKind::Float;
            token.number = value;
            r.pos += 4;
        }
        return token;
    }
    if (r.pos >= r.size) {
        return token;
    }
    need(r, 2, "token");
    const std::uint16_t id = static_cast<std::uint16_t>(r.data[r.pos] | (r.data[r.pos + 1] << 8));
    r.pos += 2;
    const auto text = [&](std::size_t length) {
        return std::string_view(reinterpret_cast<const char*>(r.data) + r.pos, length);
    };
    switch (id) {
    case binName:
    case binString: {
        need(r, 4, "name length");
        const std::uint32_t length = readLe32(r.data + r.pos);
        r.pos += 4;
        if (length > maxNameLength) {
            fail(r, "name of " + std::to_string(length) + " bytes");
        }
        need(r, length, "name");
        token.kind = id == binName ? TokenKind::Name : TokenKind::String;
        token.text = text(length);
        r.pos += length;
        return token;
    }
    case binInteger:
        need(r, 4, "integer");
        token.kind = TokenKind::Integer;
        token.number = readLe32(r.data + r.pos);
        r.pos += 4;
        return token;
    case binGuid:
        need(r, 16, "GUID");
        token.kind = TokenKind::Guid;
        r.pos += 16;
        return token;
    case binIntegerList:
    case binFloatList: {
        need(r, 4, "list length");
        const std::uint32_t count = readLe32(r.data + r.pos);
        r.pos += 4;
        r.listIsFloat = id == binFloatList;
        const std::uint64_t elementSize = r.listIsFloat && r.doubles ? 8 : 4;
        need(r, count * elementSize, "list");
        r.listLeft = count;
        return nextToken(r);
    }
    case binOpenBrace:
        token.kind = TokenKind::OpenBrace;
        return token;
    case binCloseBrace:
        token.kind = TokenKind::CloseBrace;
        return token;
    case binComma:
        token.kind = TokenKind::Comma;
        return token;
    case binSemicolon:
        token.kind = TokenKind::Semicolon;
        return token;
    case binTemplate:
        token.kind = TokenKind::Template;
        return token;
    default:
        if ((id >= 12 && id <= 18) || (id >= 40 && id <= 52)) {
            token.kind = TokenKind::Other; // punctuation and type keywords of template declarations
            return token;
        }
        r.pos -= 2;
        fail(r, "unknown binary token " + std::to_string(id));
    }
}

} // namespace

TokenReader makeTokenReader(const std::uint8_t* data, std::size_t size, bool binary, bool doubles) {
    TokenReader reader;
    reader.data = data;
    reader.size = size;
    reader.binary = binary;
    reader.doubles = doubles;
    return reader;
}

Token nextToken(TokenReader& reader) {
    if (reader.hasPeeked) {
        reader.hasPeeked = false;
        return reader.peeked;
    }
    return reader.binary ? nextBinaryToken(reader) : nextTextToken(reader);
}

const Token& peekToken(TokenReader& reader) {
    if (!reader.hasPeeked) {
        reader.peeked = nextToken(reader);
        reader.hasPeeked = true;
    }
    return reader.peeked;
}

void skipListRest(TokenReader& reader) {
    if (reader.hasPeeked || reader.listLeft == 0) {
        return;
    }
    const std::uint64_t elementSize = reader.listIsFloat && reader.doubles ? 8 : 4;
    reader.pos += reader.listLeft * elementSize;
    reader.listLeft = 0;
}

std::uint64_t maxNumbersLeft(const TokenReader& reader) {
    const std::uint64_t bytes = reader.size - reader.pos;
    const std::uint64_t peeked = reader.hasPeeked ? 1 : 0;
    // Text: a number takes at least one character and one separator; binary: at least 4 bytes.
    return peeked + (reader.binary ? reader.listLeft + bytes / 4 : (bytes + 1) / 2);
}

std::string describePosition(const TokenReader& reader) {
    if (reader.binary) {
        return "byte " + std::to_string(reader.pos + 16);
    }
    std::size_t line = 1;
    for (std::size_t i = 0; i < reader.pos && i < reader.size; ++i) {
        line += reader.data[i] == '\n' ? 1 : 0;
    }
    return "line " + std::to_string(line);
}

} // namespace tessivo::xfile
