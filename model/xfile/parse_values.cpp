/*
 * Turns the token stream into checked numbers, strings and matrices, and walks the brace structure
 * of the objects around them. The number readers first try the bulk take functions of the token
 * reader and fall back on single tokens, which also supply the error text when a value is refused.
 * Children are walked with nextChild, which stops just inside a child's body; the caller must read
 * or skip that body through its closing brace before asking for the next child. The context also
 * carries the nesting depth and two budgets, and exceeding one of these ends the parse with an
 * exception.
 */
#include "model/xfile/parse_context.h"

#include <cmath>
#include <limits>

namespace tessivo::xfile {
namespace {

std::string describe(const Token& token) {
    switch (token.kind) {
    case TokenKind::End:
        return "the end of the file";
    case TokenKind::Name:
        return "name '" + std::string(token.text.substr(0, 40)) + "'";
    case TokenKind::Template:
        return "'template'";
    case TokenKind::String:
        return "a string";
    case TokenKind::Integer:
    case TokenKind::Float:
        // std::to_string on a double prints six decimals, so 5 appears as "number 5.000000".
        return "number " + std::to_string(token.number);
    case TokenKind::Guid:
        return "a GUID";
    case TokenKind::OpenBrace:
        return "'{'";
    case TokenKind::CloseBrace:
        return "'}'";
    case TokenKind::Comma:
        return "','";
    case TokenKind::Semicolon:
        return "';'";
    case TokenKind::Other:
        return "punctuation";
    }
    return "a token";
}

// A token that can stand as an object's name: an identifier, or in text a word that reads as a number.
bool isNameToken(const Token& token) {
    // Number tokens from the binary reader carry no text, so the test for text keeps a binary
    // integer from being taken for a name.
    return token.kind == TokenKind::Name ||
           ((token.kind == TokenKind::Integer || token.kind == TokenKind::Float) && !token.text.empty());
}

} // namespace

void failAt(const ParseContext& context, const std::string& what) {
    throw XFormatError(what + " at " + describePosition(context.tokens));
}

void chargeSearch(ParseContext& context) {
    // The test comes before the decrement, so the budget stops at zero: a budget of 3 allows three
    // calls and the fourth throws.
    if (context.searchBudget == 0) {
        failAt(context, "references take too long to resolve");
    }
    --context.searchBudget;
}

void spendCopyBudget(ParseContext& context, std::uint64_t cost, const std::string& name) {
    // A cost equal to the balance is allowed and leaves 0. A larger one throws with the balance
    // untouched, so the subtraction cannot go below zero.
    if (cost > context.copyBudget) {
        failAt(context, "references to '" + name + "' expand beyond the file's size");
    }
    context.copyBudget -= cost;
}

std::uint64_t materialCost(const XMaterial& material) {
    // The 1 gives a material with empty strings a cost too. A 4-byte name with a 10-byte texture
    // filename costs 15.
    return 1 + material.name.size() + material.textureFilename.size();
}

void skipSeparators(ParseContext& context) {
    const TokenReader& tokens = context.tokens;
    if (tokens.binary && tokens.listLeft > 0 && !tokens.hasPeeked) {
        return; // inside a binary list: the next token is its next number, never a separator
    }
    for (;;) {
        const TokenKind kind = peekToken(context.tokens).kind;
        if (kind != TokenKind::Comma && kind != TokenKind::Semicolon) {
            return;
        }
        nextToken(context.tokens);
    }
}

std::uint32_t readDword(ParseContext& context, const char* what) {
    std::uint32_t value = 0;
    // When these decline, as takeIntegers does while a token is peeked, the code below reads the
    // number through nextToken or reports what stands there instead.
    if (takeListInteger(context.tokens, value) || takeIntegers(context.tokens, &value, 1, anyDword) == 1) {
        return value;
    }
    skipSeparators(context);
    const Token token = nextToken(context.tokens);
    // The range test must precede the cast, since converting a double beyond 32 bits is undefined.
    // "-0" is refused too: its negative flag is set although its value is zero.
    if (token.kind != TokenKind::Integer || token.negative ||
        token.number > std::numeric_limits<std::uint32_t>::max()) {
        failAt(context, std::string(what) + ": expected an unsigned integer, found " + describe(token));
    }
    return static_cast<std::uint32_t>(token.number);
}

float readFloat(ParseContext& context, const char* what) {
    float value = 0;
    if (takeFloats(context.tokens, &value, 1) == 1) {
        return value;
    }
    skipSeparators(context);
    const Token token = nextToken(context.tokens);
    if (token.kind != TokenKind::Float && token.kind != TokenKind::Integer) {
        failAt(context, std::string(what) + ": expected a number, found " + describe(token));
    }
    if (!std::isfinite(token.number) || std::fabs(token.number) > std::numeric_limits<float>::max()) {
        failAt(context, std::string(what) + ": number out of range");
    }
    return static_cast<float>(token.number);
}

void readFloats(ParseContext& context, float* out, std::size_t count, const char* what) {
    // Each round stores at least one number or throws, so the loop ends. takeFloats stops at
    // anything it cannot take, such as a binary integer list; readFloat then converts one element
    // and the bulk read is tried again.
    for (std::size_t i = 0; i < count;) {
        i += takeFloats(context.tokens, out + i, count - i);
        if (i < count) {
            out[i++] = readFloat(context, what);
        }
    }
}

std::size_t readIndices(ParseContext& context, std::uint32_t* out, std::size_t count, std::uint64_t limit,
                        const char* what) {
    for (std::size_t i = 0; i < count;) {
        i += takeIntegers(context.tokens, out + i, count - i, limit);
        if (i < count) {
            out[i] = readDword(context, what);
            // The offending value is already consumed and stays in out[i], so the caller can
            // report it. With limit 3 and the input 0, 1, 5, the result is 2 and out[2] is 5; a
            // result equal to count means that every index was below the limit.
            if (out[i] >= limit) {
                return i;
            }
            ++i;
        }
    }
    return count;
}

std::string readString(ParseContext& context, const char* what) {
    skipSeparators(context);
    const Token token = nextToken(context.tokens);
    if (token.kind != TokenKind::String) {
        failAt(context, std::string(what) + ": expected a string, found " + describe(token));
    }
    return std::string(token.text);
}

Mat4 readMatrix(ParseContext& context, const char* what) {
    Mat4 matrix;
    for (auto& row : matrix.m) {
        readFloats(context, row, 4, what);
    }
    return matrix;
}

void checkCount(ParseContext& context, std::uint64_t count, std::uint64_t numbersPerItem, const char* what) {
    // An upper bound, so passing does not prove that the numbers are there. With 10 available and
    // 3 numbers per item, a count of 3 passes (9) and a count of 4 throws (12).
    const std::uint64_t available = maxNumbersLeft(context.tokens);
    // count > available / numbersPerItem without a division: counts are 32-bit and numbersPerItem
    // small, so the product stays far from overflowing.
    if (numbersPerItem > 0 && (count > available || count * numbersPerItem > available)) {
        failAt(context, std::string(what) + " claims " + std::to_string(count) + " entries, more than the " +
                            std::to_string(available) + " numbers the rest of the file can hold");
    }
}

// Expects the template name to be consumed already. Name and GUID are both optional, and the GUID
// is dropped; on return the reader stands just after the '{'. An object without a name yields an
// empty string.
std::string readObjectHeader(ParseContext& context, const char* templateName) {
    std::string name;
    if (isNameToken(peekToken(context.tokens))) {
        name = std::string(nextToken(context.tokens).text);
    }
    if (peekToken(context.tokens).kind == TokenKind::Guid) {
        nextToken(context.tokens);
    }
    const Token open = nextToken(context.tokens);
    if (open.kind != TokenKind::OpenBrace) {
        failAt(context, std::string(templateName) + ": expected '{', found " + describe(open));
    }
    return name;
}

// False means that the parent's '}' was consumed. True with an empty childTemplate is a reference
// in braces, already consumed whole, so there is no body to read. True with a childTemplate means
// that the reader is inside that child's body.
bool nextChild(ParseContext& context, std::string& childTemplate, std::string& childName) {
    skipSeparators(context);
    const Token token = nextToken(context.tokens);
    childTemplate.clear();
    childName.clear();
    if (token.kind == TokenKind::CloseBrace) {
        return false;
    }
    if (token.kind == TokenKind::OpenBrace) {
        if (isNameToken(peekToken(context.tokens))) {
            childName = std::string(nextToken(context.tokens).text);
        }
        if (peekToken(context.tokens).kind == TokenKind::Guid) {
            nextToken(context.tokens);
        }
        const Token close = nextToken(context.tokens);
        if (close.kind != TokenKind::CloseBrace) {
            failAt(context, "reference: expected '}', found " + describe(close));
        }
        return true;
    }
    if (token.kind != TokenKind::Name) {
        failAt(context, "expected a child object or '}', found " + describe(token));
    }
    childTemplate = std::string(token.text);
    childName = readObjectHeader(context, childTemplate.c_str());
    return true;
}

void enterObject(ParseContext& context) {
    if (++context.depth > maxNestingDepth) {
        failAt(context, "objects nested deeper than " + std::to_string(maxNestingDepth) + " levels");
    }
}

void leaveObject(ParseContext& context) {
    --context.depth;
}

void skipObjectBody(ParseContext& context) {
    // The object's own '{' has been consumed before the call, so counting starts at 1 and the loop
    // ends after the matching '}'.
    int open = 1;
    while (open > 0) {
        const Token token = nextToken(context.tokens);
        switch (token.kind) {
        case TokenKind::End:
            failAt(context, "the file ends inside an object");
        case TokenKind::OpenBrace:
            ++open;
            if (context.depth + open > maxNestingDepth) {
                failAt(context, "objects nested deeper than " + std::to_string(maxNestingDepth) + " levels");
            }
            break;
        case TokenKind::CloseBrace:
            --open;
            break;
        case TokenKind::Integer:
        case TokenKind::Float:
            // The token just read may be the first of a long binary list; this jumps over the rest
            // in one step. In text no list is open and the call does nothing.
            skipListRest(context.tokens);
            break;
        default:
            break;
        }
    }
}

void skipRemainingChildren(ParseContext& context) {
    std::string childTemplate;
    std::string childName;
    while (nextChild(context, childTemplate, childName)) {
        // A reference has no body left to skip; calling skipObjectBody for it would eat the
        // parent's '}' and run on into what follows.
        if (!childTemplate.empty()) {
            enterObject(context);
            skipObjectBody(context);
            leaveObject(context);
        }
    }
}

} // namespace tessivo::xfile
