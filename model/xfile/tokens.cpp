/*
 * Splits a byte buffer into tokens, in either a text or a binary encoding, behind one interface.
 * nextToken and peekToken share a single slot of lookahead, while takeIntegers and takeFloats
 * bypass it to copy runs of numbers straight into the caller's array. In binary, listLeft counts
 * the elements still unread in the current list, and pos must advance in step with it. A list's
 * full byte length is checked before it is entered, so its elements are then read without further
 * bounds checks. The take functions leave a number they refuse unread, so nextToken can deliver it
 * afterwards.
 */
#include "model/xfile/tokens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

// Being [[noreturn]], it can end a branch of a token reader that has no value to return.
[[noreturn]] void fail(const TokenReader& reader, const std::string& what) {
    throw XFormatError(what + " at " + describePosition(reader));
}

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters: 01 02
// 00 00 gives 1 + 512 = 513.
std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// NUL and the other control bytes below the space count as blanks too; bytes from 0x80 up do not,
// because c is unsigned.
bool isSpace(std::uint8_t c) {
    return c <= ' ';
}

// Characters that end a word in the text encoding: spaces and controls, and {},;"<>()[] (a table,
// since every byte of every word is tested).
constexpr std::array<bool, 256> wordEnds = [] {
    // '#' and '/' are not in the table, so they start a comment only where a token could begin:
    // "a#b" is a single word.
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

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals ("12", "-0.75", "+3.5") read without from_chars: true with the value and whether
// it is an integer. Up to 19 digits, an integer converts exactly rounded, and a mantissa within
// 2^53 over at most 22 fraction digits is one exactly rounded division of exact doubles: the
// value from_chars gives. False for any other word (from_chars then decides).
bool readPlainDecimal(std::string_view word, double& value, bool& integer) {
    // For "-0.75" the sign is skipped, the mantissa becomes 75 over three counted digits with two
    // of them fractional, and 75 / 100 is negated at the end.
    std::size_t i = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    const auto digitRun = [&](std::size_t& count) {
        for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i, ++count) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(word[i] - '0');
            // Nineteen digits stay below 2^64, so an accepted mantissa has not wrapped. A
            // twentieth may wrap it, but the word is then given up and the mantissa discarded.
            // Leading zeros count as digits here.
            if (++digits > 19) {
                return false;
            }
        }
        return true;
    };
    std::size_t integerDigits = 0;
    // A digit is required before the point, and further down one after it, so ".5" and "5." are
    // left to from_chars.
    if (!digitRun(integerDigits) || integerDigits == 0) {
        return false;
    }
    integer = i == word.size();
    if (!integer) {
        if (word[i] != '.') {
            return false;
        }
        ++i;
        if (!digitRun(fractionDigits) || fractionDigits == 0 || i != word.size() ||
            fractionDigits >= exactPowersOfTen.size() || mantissa > (std::uint64_t{1} << 53)) {
            return false;
        }
    }
    const double magnitude = integer ? static_cast<double>(mantissa)
                                     : static_cast<double>(mantissa) / exactPowersOfTen[fractionDigits];
    value = word[0] == '-' ? -magnitude : magnitude;
    return true;
}

// A word that reads fully as a number becomes an Integer or Float; anything else is a Name.
Token classifyWord(std::string_view word) {
    Token token;
    token.text = word;
    token.kind = TokenKind::Name;
    bool integer = false;
    if (readPlainDecimal(word, token.number, integer)) {
        token.negative = word[0] == '-';
        token.kind = integer ? TokenKind::Integer : TokenKind::Float;
        return token;
    }
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        digits.remove_prefix(1);
    }
    // from_chars would also accept "inf" and "nan"; requiring a digit or a point first keeps such
    // words as names. A second sign, as in "+-5", fails here too.
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.')) {
        return token;
    }
    // from_chars accepts a leading '-' but not a '+'.
    std::string_view parsed = word[0] == '+' ? word.substr(1) : word;
    double value = 0;
    const auto [end, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // Trailing characters ("1.5x") or a value out of range ("1e999") leave the word a Name rather
    // than a clipped number.
    if (ec != std::errc() || end != parsed.data() + parsed.size()) {
        return token;
    }
    token.number = value;
    token.negative = word[0] == '-';
    // Integers of more than 19 digits arrive here and remain Integer, with a rounded value. "1e3"
    // is a Float, whole as its value is.
    const bool plainDigits = digits.find_first_not_of("0123456789") == std::string_view::npos;
    token.kind = plainDigits ? TokenKind::Integer : TokenKind::Float;
    return token;
}

// Text: the word the next token would be after any ',' and ';' (the token skipSeparators and
// nextToken would give), found without consuming anything. False when that token is no word.
bool nextTextWord(const TokenReader& r, std::size_t& start, std::size_t& end) {
    const auto* d = r.data;
    std::size_t p = r.pos;
    for (;;) {
        while (p < r.size && isSpace(d[p])) {
            ++p;
        }
        if (p >= r.size) {
            return false;
        }
        if (d[p] == ',' || d[p] == ';') {
            ++p;
        } else if (d[p] == '#' || (d[p] == '/' && p + 1 < r.size && d[p + 1] == '/')) {
            while (p < r.size && d[p] != '\n') {
                ++p;
            }
        } else {
            break;
        }
    }
    start = p;
    while (p < r.size && !endsWord(d[p])) {
        // An overlong word is declined rather than reported, so that nextTextToken meets it again
        // and throws.
        if (++p - start > maxNameLength) {
            return false;
        }
    }
    end = p;
    // A brace, quote or other word-ending character gives an empty range, which is how tokens that
    // are no words are turned down.
    return end > start;
}

Token nextTextToken(TokenReader& r) {
    const auto* d = r.data;
    for (;;) {
        while (r.pos < r.size && isSpace(d[r.pos])) {
            ++r.pos;
        }
        if (r.pos >= r.size) {
            // pos stays at the end, so further calls keep returning the same default token.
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
        // The bound keeps a stray '<' from being searched to the end of the data. At most 63 bytes
        // fit between the brackets, and the token's text leaves the brackets out.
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
        // The first quote ends the string, as there are no escapes; line breaks and separators
        // inside belong to the text. A quote as the last byte of the data searches zero bytes and
        // fails as unterminated.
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
    // Every character in wordEnds was skipped as a blank or handled by a case above, so this word
    // has at least one byte. A character added to the table needs a case as well; otherwise an
    // empty word would come back without pos moving.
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
    // pos never passes size, so the subtraction cannot wrap; adding bytes to pos instead would
    // need its own overflow check.
    if (bytes > r.size - r.pos) {
        fail(r, std::string(what) + " needs " + std::to_string(bytes) + " bytes, " +
                    std::to_string(r.size - r.pos) + " remain");
    }
}

Token nextBinaryToken(TokenReader& r) {
    Token token;
    // Elements of an open list have no token id of their own, so this must come before an id is
    // read. need checked the whole list on entry, hence no check per element.
    if (r.listLeft > 0) {
        --r.listLeft;
        if (!r.listIsFloat) {
            token.kind = TokenKind::Integer;
            token.number = readLe32(r.data + r.pos);
            r.pos += 4;
        } else if (r.doubles) {
            double value;
            // memcpy because the element may lie at an unaligned address.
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
        // The 16 bytes are passed over and text stays empty, so a binary GUID only marks its
        // place.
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
        // The product is computed in 64 bits, so even the largest 32-bit count times 8 cannot
        // wrap. listLeft is set only after this check, which the unchecked element reads rely on.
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
        // Steps back over the id so that the error gives the position of the token itself.
        r.pos -= 2;
        fail(r, "unknown binary token " + std::to_string(id));
    }
}

// Binary: when the next tokens are separators and then a complete list of the wanted kind, moves
// into that list as nextToken would (an empty list is passed over). False, with the reader before
// the token that is not one, for anything else; a list that the bytes cannot hold is left for
// nextToken to refuse.
bool enterNextList(TokenReader& r, bool floats) {
    while (r.listLeft == 0 && r.size - r.pos >= 2) {
        const std::uint16_t id = static_cast<std::uint16_t>(r.data[r.pos] | (r.data[r.pos + 1] << 8));
        if (id == binComma || id == binSemicolon) {
            r.pos += 2;
            continue;
        }
        // Six bytes are the 2-byte id and the 4-byte count. Separators passed so far stay
        // consumed, which is harmless to callers that would skip them anyway.
        if (id != (floats ? binFloatList : binIntegerList) || r.size - r.pos < 6) {
            return false;
        }
        const std::uint32_t count = readLe32(r.data + r.pos + 2);
        const std::uint64_t elementSize = floats && r.doubles ? 8 : 4;
        if (count * elementSize > r.size - r.pos - 6) {
            return false;
        }
        r.pos += 6;
        r.listIsFloat = floats;
        // A count of 0 keeps the loop going to the next token, while any other count ends it.
        r.listLeft = count;
    }
    // Also false when the reader was already inside a list of the other kind; the caller can still
    // get its elements one by one through nextToken.
    return r.listLeft > 0 && r.listIsFloat == floats;
}

// A finite double can still be too large for a float: 1e39 is refused, since the limit is about
// 3.4e38.
bool inFloatRange(double value) {
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

// The walk that takeIntegers and takeFloats share. Text: the next words, classified as nextToken
// would, kept while fromToken takes them. Binary: the elements of lists of the wanted kind, kept
// while fromBytes takes them. Each stores a value only when it takes it.
template <typename Value, typename FromToken, typename FromBytes>
std::size_t takeNumbers(TokenReader& reader, Value* out, std::size_t count, bool floats, FromToken fromToken,
                        FromBytes fromBytes) {
    // pos is already past a peeked token, so walking on from here would store later numbers ahead
    // of it. Returning 0 makes the caller fetch it with nextToken first.
    if (reader.hasPeeked) {
        return 0;
    }
    std::size_t taken = 0;
    if (!reader.binary) {
        std::size_t start = 0;
        std::size_t end = 0;
        while (taken < count && nextTextWord(reader, start, end) &&
               fromToken(classifyWord(std::string_view(reinterpret_cast<const char*>(reader.data) + start,
                                                       end - start)),
                         out[taken])) {
            // Moving pos only after fromToken has accepted leaves a refused word, and the
            // separators before it, for the next read.
            reader.pos = end;
            ++taken;
        }
        return taken;
    }
    const std::size_t elementSize = floats && reader.doubles ? 8 : 4;
    while (taken < count && enterNextList(reader, floats)) {
        // A run may span several lists: asked for 5 numbers from lists of 3 and 4, the loop takes
        // 3, then 2, and leaves listLeft at 2.
        const std::size_t most = std::min<std::size_t>(count - taken, reader.listLeft);
        std::size_t run = 0;
        while (run < most && fromBytes(reader.data + reader.pos + elementSize * run, out[taken + run])) {
            ++run;
        }
        reader.pos += elementSize * run;
        reader.listLeft -= static_cast<std::uint32_t>(run);
        taken += run;
        // A short run means that fromBytes refused an element. It is still the next one in the
        // list, so going round again would only refuse it once more.
        if (run < most) {
            break;
        }
    }
    return taken;
}

} // namespace

TokenReader makeTokenReader(const std::uint8_t* data, std::size_t size, bool binary, bool doubles) {
    // The reader keeps the pointer without copying the bytes, and token texts are views into them,
    // so the buffer must outlive both.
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
        // The slot is filled before the flag is set; the other way round, nextToken would hand
        // back the old slot. From here on pos lies past the peeked token, and the returned
        // reference changes with the next token peeked.
        reader.peeked = nextToken(reader);
        reader.hasPeeked = true;
    }
    return reader.peeked;
}

void skipListRest(TokenReader& reader) {
    // A peeked token has yet to be delivered, so the list is left as it is in that case.
    if (reader.hasPeeked || reader.listLeft == 0) {
        return;
    }
    const std::uint64_t elementSize = reader.listIsFloat && reader.doubles ? 8 : 4;
    reader.pos += reader.listLeft * elementSize;
    reader.listLeft = 0;
}

std::size_t takeIntegers(TokenReader& reader, std::uint32_t* out, std::size_t count, std::uint64_t limit) {
    const auto fromToken = [limit](const Token& token, std::uint32_t& value) {
        // limit is exclusive. The last test protects the cast when limit itself allows more than
        // 32 bits.
        if (token.kind != TokenKind::Integer || token.negative ||
            token.number >= static_cast<double>(limit) ||
            token.number > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        value = static_cast<std::uint32_t>(token.number);
        return true;
    };
    const auto fromBytes = [limit](const std::uint8_t* bytes, std::uint32_t& value) {
        const std::uint32_t number = readLe32(bytes);
        if (number >= limit) {
            return false;
        }
        value = number;
        return true;
    };
    return takeNumbers(reader, out, count, false, fromToken, fromBytes);
}

std::size_t takeFloats(TokenReader& reader, float* out, std::size_t count) {
    const auto fromToken = [](const Token& token, float& value) {
        // In text a whole number such as "5" is taken as a float. In binary only float lists are
        // walked here, and readFloat picks up integer lists one element at a time.
        if ((token.kind != TokenKind::Float && token.kind != TokenKind::Integer) ||
            !inFloatRange(token.number)) {
            return false;
        }
        value = static_cast<float>(token.number);
        return true;
    };
    const auto fromBytes = [doubles = reader.doubles](const std::uint8_t* bytes, float& value) {
        double number = 0;
        if (doubles) {
            std::memcpy(&number, bytes, 8);
        } else {
            float single = 0;
            std::memcpy(&single, bytes, 4);
            number = single;
        }
        if (!inFloatRange(number)) {
            return false;
        }
        value = static_cast<float>(number);
        return true;
    };
    return takeNumbers(reader, out, count, true, fromToken, fromBytes);
}

std::uint64_t maxNumbersLeft(const TokenReader& reader) {
    const std::uint64_t bytes = reader.size - reader.pos;
    // pos has moved past a peeked token, which may itself be a number, so it is counted
    // separately.
    const std::uint64_t peeked = reader.hasPeeked ? 1 : 0;
    // Text: a number takes at least one character and one separator; binary: at least 4 bytes.
    return peeked + (reader.binary ? reader.listLeft + bytes / 4 : (bytes + 1) / 2);
}

std::string describePosition(const TokenReader& reader) {
    if (reader.binary) {
        return "byte " + std::to_string(reader.pos + 16);
    }
    // Counts line breaks from the start of the data on each call, which is acceptable for error
    // messages but too slow for use on every token.
    std::size_t line = 1;
    for (std::size_t i = 0; i < reader.pos && i < reader.size; ++i) {
        line += reader.data[i] == '\n' ? 1 : 0;
    }
    return "line " + std::to_string(line);
}

} // namespace tessivo::xfile
