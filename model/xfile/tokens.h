#pragma once
// One token stream over both .X encodings: the text tokenizer and the binary token reader yield the
// same token kinds, and the elements of a binary integer or float list come out one by one, so the
// record parser reads both encodings with the same code.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessivo::xfile {

// Thrown inside the reader for a malformed file; parseXFile turns it into xErrorFail and its text.
struct XFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Longest name or string accepted, in bytes.
inline constexpr std::size_t maxNameLength = 64 * 1024;

enum class TokenKind {
    End,        // no bytes left
    Name,       // identifier, or a keyword of a template declaration
    Template,   // the keyword "template"
    String,     // quoted text (text: the bytes between the quotes, unchanged)
    Integer,    // a number without fraction or exponent
    Float,      // any other number
    Guid,       // <...> (text) or 16 bytes (binary); the value is not needed
    OpenBrace,  // {
    CloseBrace, // }
    Comma,      // ,
    Semicolon,  // ;
    Other,      // ( ) [ ] . and other punctuation of template declarations
};

// One token. text views the input (or the inflated buffer) and stays valid while it lives.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text; // Name and String bytes; the number as written (text encoding only)
    double number = 0;     // Integer and Float values
    bool negative = false; // Integer below zero
};

// Reading position in one token stream.
struct TokenReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    bool binary = false;
    bool doubles = false;       // binary float lists hold 8-byte floats
    std::uint32_t listLeft = 0; // elements still to come from the current binary list
    bool listIsFloat = false;
    bool hasPeeked = false;
    Token peeked;
};

// Starts a reader over data (the bytes after the 16-byte header, or the inflated body).
TokenReader makeTokenReader(const std::uint8_t* data, std::size_t size, bool binary, bool doubles);
// The next token; throws XFormatError on bytes that form no token.
Token nextToken(TokenReader& reader);
// The next token without consuming it.
const Token& peekToken(TokenReader& reader);
// Skips what is left of the current binary list (nothing for text).
void skipListRest(TokenReader& reader);
// Long runs of numbers without tokens: each takes up to count numbers, exactly as that many
// skipSeparators and nextToken calls would (binary: from the current list; none after a peek or in
// a list of the other kind), and returns how many it took, stopping before the first number that
// does not qualify and before anything that is not a number (binary separators before it may be
// passed over, as skipSeparators would).
// Unsigned 32-bit integers below limit.
std::size_t takeIntegers(TokenReader& reader, std::uint32_t* out, std::size_t count, std::uint64_t limit);
// Numbers (integers too) that are finite and within the float range, as floats.
std::size_t takeFloats(TokenReader& reader, float* out, std::size_t count);
// The next element of the current binary integer list when that is what comes next: the most
// common step of a binary file, kept inline. False (nothing taken) otherwise.
inline bool takeListInteger(TokenReader& reader, std::uint32_t& value) {
    if (reader.listLeft == 0 || reader.listIsFloat || reader.hasPeeked) {
        return false;
    }
    const std::uint8_t* p = reader.data + reader.pos;
    value = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
            (std::uint32_t(p[3]) << 24);
    reader.pos += 4;
    --reader.listLeft;
    return true;
}
// An upper bound on how many numbers the rest of the stream can still hold.
std::uint64_t maxNumbersLeft(const TokenReader& reader);
// "line N" (text) or "byte N" (binary): where the reader stands, for error texts.
std::string describePosition(const TokenReader& reader);

} // namespace tessivo::xfile
