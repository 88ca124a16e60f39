#pragma once
// A .X body as a token sequence, and its encodings: the same tokens come out as text ("txt "),
// binary ("bin "), or either one MSZIP-compressed ("tzip", "bzip"), with 32- or 64-bit floats.
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::modelgen {

enum class XTokenKind { Name, String, Integer, Float, OpenBrace, CloseBrace, Comma, Semicolon, LineBreak };

struct XToken {
    XTokenKind kind;
    std::string text;  // Name and String
    double number = 0; // Integer (non-negative) and Float
};

// Builds a token sequence. Separators are written as the text form needs them; the binary form
// drops those between numbers (its lists need none) and keeps those after strings.
struct XTokens {
    std::vector<XToken> tokens;

    XTokens& name(const std::string& text);
    XTokens& string(const std::string& text);
    XTokens& integer(std::uint32_t value);
    XTokens& real(double value);
    XTokens& open();
    XTokens& close();
    XTokens& comma();
    XTokens& semicolon();
    XTokens& lineBreak(); // text layout only

    // "Template Name {" (the name may be empty), then a line break.
    XTokens& begin(const std::string& templateName, const std::string& objectName = "");
    // "}" and a line break.
    XTokens& end();
    // "{ Name }" and a line break.
    XTokens& reference(const std::string& objectName);
    // "value;" and a line break.
    XTokens& dwordMember(std::uint32_t value);
    // An array of structs of floats: "a;b;c;," ... "a;b;c;;", one struct a line.
    XTokens& floatStructs(const std::vector<double>& values, std::size_t perStruct);
    // An array of integers: "a,b,c;".
    XTokens& dwordArray(const std::vector<std::uint32_t>& values);
};

enum class XFormat { Text, Binary };

struct XEncoding {
    XFormat format = XFormat::Text;
    bool compressed = false; // MSZIP ("tzip" / "bzip")
    bool doubles = false;    // "0064": binary float lists hold 8-byte floats
};

// The 16-byte header, e.g. "xof 0303txt 0032".
std::string xHeader(const XEncoding& encoding);

// The whole file: header and body in the chosen encoding.
std::vector<std::uint8_t> encodeX(const XTokens& body, const XEncoding& encoding);

// The body alone, uncompressed.
std::vector<std::uint8_t> encodeXText(const XTokens& body, bool doubles);
std::vector<std::uint8_t> encodeXBinary(const XTokens& body, bool doubles);

// The MSZIP layer for an uncompressed body: total size (header included), then blocks of at most
// blockSize plain bytes, each deflated with the previous block as its dictionary.
std::vector<std::uint8_t> compressMsZip(const std::vector<std::uint8_t>& body, std::size_t blockSize = 32768);

// A short name of the encoding for file names and messages: "text", "binary", "tzip", "bzip",
// with "64" appended for 64-bit floats.
std::string encodingName(const XEncoding& encoding);

// Every encoding: text and binary, plain and compressed, 32- and 64-bit floats.
std::vector<XEncoding> allEncodings();

} // namespace tessivo::modelgen
