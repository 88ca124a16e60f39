#pragma once
// Shared state and value readers of the record parser. The X data of every template is a sequence
// of numbers and strings; ',' and ';' between them are read loosely (skipped where they stand), so
// exporters that drop or double separators still parse, and binary lists need none.
#include "model/xfile/tokens.h"
#include "model/xfile/xfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::xfile {

// Deepest nesting of data objects (frames in frames, objects in objects) accepted.
inline constexpr int maxNestingDepth = 128;

// Everything the record parser carries while it walks one file.
struct ParseContext {
    TokenReader tokens;
    XScene* scene = nullptr;
    std::vector<XMaterial> namedMaterials; // every named Material seen so far, for { Name } references
    std::vector<const XFrame*> openFrames; // frames being parsed, outermost first
    std::uint64_t copyBudget = 0;          // elements and name bytes that references may still copy
    std::uint64_t searchBudget = 0;        // records that reference look-ups may still visit
    int depth = 0;
};

// Charges one record visited by a reference look-up; refuses files whose references would take
// time out of proportion to their size.
void chargeSearch(ParseContext& context);

// Charges a copy made for a { name } reference against the file's size, so that references to
// references cannot multiply the file; refuses once the budget is spent.
void spendCopyBudget(ParseContext& context, std::uint64_t cost, const std::string& name);
// What copying a material costs: one element plus its name and texture bytes.
std::uint64_t materialCost(const XMaterial& material);

// Throws XFormatError with what and the reader's position.
[[noreturn]] void failAt(const ParseContext& context, const std::string& what);

// Skips any ',' and ';' that come next.
void skipSeparators(ParseContext& context);
// Reads an unsigned 32-bit integer; what names the field in error texts.
std::uint32_t readDword(ParseContext& context, const char* what);
// Reads a number (integer or float) as a float.
float readFloat(ParseContext& context, const char* what);
// A limit for readIndices that no unsigned 32-bit integer reaches.
inline constexpr std::uint64_t anyDword = std::uint64_t{1} << 32;
// Reads count numbers into out, as that many readFloat calls would (in runs, without tokens).
void readFloats(ParseContext& context, float* out, std::size_t count, const char* what);
// Reads count unsigned integers into out as that many readDword calls would, stopping after the
// first that is not below limit: returns its place, or count when every one is below limit.
std::size_t readIndices(ParseContext& context, std::uint32_t* out, std::size_t count, std::uint64_t limit,
                        const char* what);
// Reads a quoted string.
std::string readString(ParseContext& context, const char* what);
// Reads a 4x4 matrix, 16 numbers row by row.
Mat4 readMatrix(ParseContext& context, const char* what);
// Refuses a claimed count of items, each of at least numbersPerItem numbers, that the bytes left
// cannot hold; call before reserving anything for them.
void checkCount(ParseContext& context, std::uint64_t count, std::uint64_t numbersPerItem, const char* what);

// Reads an object's optional name and GUID and its '{'; the template identifier is already read.
std::string readObjectHeader(ParseContext& context, const char* templateName);
// After an object's data: returns true for a child object, with its identifier in childTemplate and
// its name in childName (its header and '{' consumed), or true with an empty childTemplate for a
// { Name } reference, the name then in childName; false once the object's '}' is consumed.
bool nextChild(ParseContext& context, std::string& childTemplate, std::string& childName);
// Skips the rest of an object whose '{' is consumed, nested objects included.
void skipObjectBody(ParseContext& context);
// Skips every child up to and including the object's '}'.
void skipRemainingChildren(ParseContext& context);

// Counts one more level of nesting; refuses past maxNestingDepth. Paired with leaveObject.
void enterObject(ParseContext& context);
void leaveObject(ParseContext& context);

// Template bodies (the header and '{' already read), each up to and including its '}'.
void parseMesh(ParseContext& context, XMesh& mesh);
void parseMaterial(ParseContext& context, XMaterial& material);
void parseAnimationSet(ParseContext& context, XAnimationSet& set);

} // namespace tessivo::xfile
