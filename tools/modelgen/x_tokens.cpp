/*
 * Turns a flat list of .X tokens into the bytes of a file. The builder methods append to one
 * vector and return the builder, so calls chain, and the compound ones are made of the
 * single-token ones. encodeX sends the list through the text or the binary encoder, passes the
 * result through the MSZIP layer if asked, and puts the 16-byte header in front, which stays
 * uncompressed. The list carries the punctuation and line breaks of the text form; the binary
 * encoder leaves out what it does not need, so one list serves both.
 */
#include "tools/modelgen/x_tokens.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tessivo::modelgen {
namespace {

// Token ids of the binary encoding.
constexpr std::uint16_t binName = 1, binString = 2, binIntegerList = 6, binFloatList = 7, binOpenBrace = 10,
                        binCloseBrace = 11, binComma = 19, binSemicolon = 20;

bool isNumber(XTokenKind kind) {
    return kind == XTokenKind::Integer || kind == XTokenKind::Float;
}

// Both encoders ask this: the text form puts no space next to a separator, the binary form drops
// separators that follow numbers.
bool isSeparator(XTokenKind kind) {
    return kind == XTokenKind::Comma || kind == XTokenKind::Semicolon;
}

void append(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Low byte first, and bits above the sixteenth are dropped: 0x1234 is written as 34 12. A length
// passed here must fit in 16 bits.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Copies the value as it lies in memory, so it matches the low-byte-first order of put16 and put32
// on a little-endian machine.
template <typename T> void putRaw(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// With 32-bit floats the value is narrowed first and then printed with 9 digits, so 0.1 comes out
// as 0.100000001; with doubles it keeps all 17.
std::string formatNumber(const XToken& token, bool doubles) {
    char text[40];
    if (token.kind == XTokenKind::Integer) {
        // The integer is held as a double; this format prints it without a point or an exponent.
        std::snprintf(text, sizeof text, "%.0f", token.number);
    } else {
        // Enough digits that the text reads back to the same float (or double) the binary form holds.
        std::snprintf(text, sizeof text, doubles ? "%.17g" : "%.9g",
                      doubles ? token.number : static_cast<double>(static_cast<float>(token.number)));
        // real() already turns negative zero into 0, so this matters for tokens put into the
        // public list directly.
        if (std::strcmp(text, "-0") == 0) {
            std::strcpy(text, "0");
        }
        // Always a decimal point: readers that take "1,0" for the number 1.0 (a comma as decimal
        // point) do so only while no point has been read.
        std::string number = text;
        // The point has to go before an exponent: 1 becomes 1.0, and 1e+20 becomes 1.0e+20.
        if (number.find('.') == std::string::npos) {
            const std::size_t exponent = number.find('e');
            number.insert(exponent == std::string::npos ? number.size() : exponent, ".0");
        }
        return number;
    }
    return text;
}

} // namespace

XTokens& XTokens::name(const std::string& text) {
    tokens.push_back({XTokenKind::Name, text});
    return *this;
}
// The text is kept without quotes: the text encoder adds them, the binary one writes a length
// instead. Nothing is escaped, so the text must hold no quote of its own.
XTokens& XTokens::string(const std::string& text) {
    tokens.push_back({XTokenKind::String, text});
    return *this;
}
// A double holds every 32-bit integer exactly, so the encoders can cast it back without loss.
XTokens& XTokens::integer(std::uint32_t value) {
    tokens.push_back({XTokenKind::Integer, {}, static_cast<double>(value)});
    return *this;
}
XTokens& XTokens::real(double value) {
    // Rounding noise such as cos(pi / 2) is written as 0, the same in every encoding.
    tokens.push_back({XTokenKind::Float, {}, std::abs(value) < 1e-12 ? 0.0 : value});
    return *this;
}
XTokens& XTokens::open() {
    tokens.push_back({XTokenKind::OpenBrace, {}});
    return *this;
}
XTokens& XTokens::close() {
    tokens.push_back({XTokenKind::CloseBrace, {}});
    return *this;
}
XTokens& XTokens::comma() {
    tokens.push_back({XTokenKind::Comma, {}});
    return *this;
}
XTokens& XTokens::semicolon() {
    tokens.push_back({XTokenKind::Semicolon, {}});
    return *this;
}
XTokens& XTokens::lineBreak() {
    tokens.push_back({XTokenKind::LineBreak, {}});
    return *this;
}

// Each call needs a matching end(), which also brings the text indentation back. An empty object
// name adds no token at all, rather than an empty name.
XTokens& XTokens::begin(const std::string& templateName, const std::string& objectName) {
    name(templateName);
    if (!objectName.empty()) {
        name(objectName);
    }
    return open().lineBreak();
}

XTokens& XTokens::end() {
    return close().lineBreak();
}

XTokens& XTokens::reference(const std::string& objectName) {
    return open().name(objectName).close().lineBreak();
}

// In binary only the number is left, and it joins its neighbours: two calls in a row with 3 and 5
// give one integer list of two values.
XTokens& XTokens::dwordMember(std::uint32_t value) {
    return integer(value).semicolon().lineBreak();
}

// Six values with perStruct 3 give "1.0;2.0;3.0;," and "4.0;5.0;6.0;;": each member ends in a
// semicolon, then a comma parts the structs or a semicolon closes the array. With no complete
// struct nothing is written, not even the closing semicolon.
XTokens& XTokens::floatStructs(const std::vector<double>& values, std::size_t perStruct) {
    // The division leaves out an incomplete last struct: 7 values of 3 give 2 structs. The test
    // keeps perStruct 0 from dividing by zero.
    const std::size_t count = perStruct == 0 ? 0 : values.size() / perStruct;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < perStruct; ++k) {
            real(values[i * perStruct + k]).semicolon();
        }
        (i + 1 < count ? comma() : semicolon()).lineBreak();
    }
    return *this;
}

// Unlike floatStructs, an empty list still writes its closing semicolon.
XTokens& XTokens::dwordArray(const std::vector<std::uint32_t>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        integer(values[i]);
        if (i + 1 < values.size()) {
            comma();
            // Breaks the line after every 16th value, but only when another follows, so the
            // closing semicolon stays on the line of the last value.
            if (i % 16 == 15) {
                lineBreak();
            }
        }
    }
    return semicolon().lineBreak();
}

// Always 8 + 4 + 4 characters; the plain kinds carry a trailing space to fill their four.
// compressMsZip counts on this length.
std::string xHeader(const XEncoding& encoding) {
    const bool text = encoding.format == XFormat::Text;
    const char* kind = encoding.compressed ? (text ? "tzip" : "bzip") : (text ? "txt " : "bin ");
    return std::string("xof 0303") + kind + (encoding.doubles ? "0064" : "0032");
}

// One pass that tracks the brace depth, whether a line has just begun, and the previous token. A
// space goes only between two tokens on a line when neither is a separator, as in "Mesh cube {".
std::vector<std::uint8_t> encodeXText(const XTokens& body, bool doubles) {
    std::string out = "\n"; // the header stands on a line of its own
    int depth = 0;
    bool lineStart = true;
    XTokenKind previous = XTokenKind::LineBreak;
    for (const XToken& token : body.tokens) {
        // The indentation waits for the next token, because a closing brace there still changes
        // the depth.
        if (token.kind == XTokenKind::LineBreak) {
            out += '\n';
            lineStart = true;
            previous = token.kind;
            continue;
        }
        // Lowered before indenting, so the brace lines up with the line that opened it.
        if (token.kind == XTokenKind::CloseBrace) {
            --depth;
        }
        if (lineStart) {
            // More closing than opening braces would make depth negative, which as an unsigned
            // count would be huge; max holds it at 0.
            out.append(static_cast<std::size_t>(std::max(depth, 0)), ' ');
            lineStart = false;
        } else if (!isSeparator(token.kind) && !isSeparator(previous)) {
            out += ' ';
        }
        switch (token.kind) {
        case XTokenKind::Name:
            out += token.text;
            break;
        case XTokenKind::String:
            out += '"' + token.text + '"';
            break;
        case XTokenKind::Integer:
        case XTokenKind::Float:
            out += formatNumber(token, doubles);
            break;
        case XTokenKind::OpenBrace:
            out += '{';
            ++depth;
            break;
        case XTokenKind::CloseBrace:
            out += '}';
            break;
        case XTokenKind::Comma:
            out += ',';
            break;
        case XTokenKind::Semicolon:
            out += ';';
            break;
        case XTokenKind::LineBreak:
            break;
        }
        previous = token.kind;
    }
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

// Numbers become counted lists and the other tokens are written one by one. lastSolid ignores line
// breaks, so a separator is judged by the last token that has content.
std::vector<std::uint8_t> encodeXBinary(const XTokens& body, bool doubles) {
    std::vector<std::uint8_t> out;
    const auto& tokens = body.tokens;
    XTokenKind lastSolid = XTokenKind::LineBreak; // the last token that was not a line break
    for (std::size_t i = 0; i < tokens.size();) {
        const XToken& token = tokens[i];
        if (token.kind == XTokenKind::LineBreak || (isSeparator(token.kind) && isNumber(lastSolid))) {
            ++i;
            continue;
        }
        if (isNumber(token.kind)) {
            // One list for the run of numbers of this kind, separators between them dropped.
            std::vector<double> run;
            std::size_t j = i;
            // The run goes on over separators and line breaks and ends at any other kind:
            // "3;1.5;2.5;" gives an integer list of one value, then a float list of two.
            while (j < tokens.size()) {
                if (tokens[j].kind == token.kind) {
                    run.push_back(tokens[j].number);
                } else if (!isSeparator(tokens[j].kind) && tokens[j].kind != XTokenKind::LineBreak) {
                    break;
                }
                ++j;
            }
            // Separators right after the run belong to it; stop before the next solid token.
            const bool floats = token.kind == XTokenKind::Float;
            put16(out, floats ? binFloatList : binIntegerList);
            // The count stands before the values, which is why the run is collected first.
            put32(out, static_cast<std::uint32_t>(run.size()));
            for (double value : run) {
                if (!floats) {
                    put32(out, static_cast<std::uint32_t>(value));
                } else if (doubles) {
                    putRaw(out, value);
                } else {
                    // The same narrowing as in formatNumber, so text and binary hold the same
                    // float.
                    putRaw(out, static_cast<float>(value));
                }
            }
            lastSolid = token.kind;
            i = j;
            continue;
        }
        switch (token.kind) {
        case XTokenKind::Name:
        case XTokenKind::String:
            put16(out, token.kind == XTokenKind::Name ? binName : binString);
            put32(out, static_cast<std::uint32_t>(token.text.size()));
            append(out, token.text);
            break;
        case XTokenKind::OpenBrace:
            put16(out, binOpenBrace);
            break;
        case XTokenKind::CloseBrace:
            put16(out, binCloseBrace);
            break;
        case XTokenKind::Comma:
            put16(out, binComma);
            break;
        case XTokenKind::Semicolon:
            put16(out, binSemicolon);
            break;
        default:
            break;
        }
        // After a string this is String, so the semicolon behind it is written as a token of its
        // own.
        lastSolid = token.kind;
        ++i;
    }
    return out;
}

// Writes a 4-byte total, then for each block its plain length, its packed length, "CK" and the raw
// deflate data. A body of 40000 bytes at the default size makes blocks of 32768 and 7232; an empty
// body leaves only the total.
std::vector<std::uint8_t> compressMsZip(const std::vector<std::uint8_t>& body, std::size_t blockSize) {
    // A size of 0 would never advance the loop below; 32768 is deflate's window and keeps the
    // plain length within 16 bits.
    blockSize = std::clamp<std::size_t>(blockSize, 1, 32768);
    std::vector<std::uint8_t> out;
    put32(out, static_cast<std::uint32_t>(body.size() + 16));
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate, without its own header and checksum, over a
    // 32 KB window.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib could not start a raw deflate");
    }
    // Large enough for any block, so a single deflate call can finish it; the buffer is reused
    // from block to block.
    std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(blockSize)) + 16);
    for (std::size_t start = 0; start < body.size(); start += blockSize) {
        const std::size_t length = std::min(blockSize, body.size() - start);
        // Each block is a finished deflate stream of its own. The reset forgets the history, so
        // the dictionary must be set again after it and before deflate.
        deflateReset(&stream);
        if (start > 0) {
            const std::size_t dictionary = std::min<std::size_t>(start, 32768);
            deflateSetDictionary(&stream, body.data() + start - dictionary, static_cast<uInt>(dictionary));
        }
        stream.next_in = const_cast<Bytef*>(body.data() + start);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
            // z_stream has no destructor, so its memory has to be released before throwing.
            deflateEnd(&stream);
            throw std::runtime_error("zlib could not deflate a block");
        }
        const std::size_t packedSize = packed.size() - stream.avail_out;
        put16(out, static_cast<std::uint32_t>(length));
        // The stored size includes the two bytes "CK": 100 packed bytes are recorded as 102.
        put16(out, static_cast<std::uint32_t>(packedSize + 2));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    }
    deflateEnd(&stream);
    return out;
}

std::vector<std::uint8_t> encodeX(const XTokens& body, const XEncoding& encoding) {
    std::vector<std::uint8_t> plain = encoding.format == XFormat::Text ? encodeXText(body, encoding.doubles)
                                                                       : encodeXBinary(body, encoding.doubles);
    std::vector<std::uint8_t> out;
    append(out, xHeader(encoding));
    // plain is not read again, so the uncompressed case moves it instead of copying.
    const std::vector<std::uint8_t> rest = encoding.compressed ? compressMsZip(plain) : std::move(plain);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::string encodingName(const XEncoding& encoding) {
    const bool text = encoding.format == XFormat::Text;
    std::string name = encoding.compressed ? (text ? "tzip" : "bzip") : (text ? "text" : "binary");
    return encoding.doubles ? name + "64" : name;
}

// Eight in a fixed order: text, binary, tzip, bzip, then the same four with 64-bit floats.
std::vector<XEncoding> allEncodings() {
    std::vector<XEncoding> all;
    for (bool doubles : {false, true}) {
        for (bool compressed : {false, true}) {
            for (XFormat format : {XFormat::Text, XFormat::Binary}) {
                all.push_back({format, compressed, doubles});
            }
        }
    }
    return all;
}

} // namespace tessivo::modelgen
