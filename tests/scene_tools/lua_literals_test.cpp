// The string literals the scene check finds in a script's text.
#include "tools/scene/lua_literals.h"

#include <gtest/gtest.h>

namespace tessivo::scene_tools {
namespace {

// One script mixes both comment forms with three ways of quoting, so a scanner that loses its
// place in one shows it in the literals after it.
TEST(LuaLiterals, FindsStringsOutsideCommentsWithTheirLineAndCall) {
    const std::string source = "-- AR.loadModel(f, \"commented.x\")\n"
                               "--[[ a block comment with \"hidden.png\"\n over two lines ]]\n"
                               "AR.stretchRect(\"title.bmp\", 0, 0, 1, 1)\n"
                               "local s = 'it\\'s.wav' .. [==[long]]string.png]==]\n"
                               "AR.playSound(1, \"boing.wav\")\n";
    const std::vector<LuaLiteral> found = findLuaLiterals(source);
    // The names inside the two comments are not counted.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].text, "title.bmp");
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].callName, "stretchRect");
    // The escaped quote neither ends the literal nor keeps its backslash.
    EXPECT_EQ(found[1].text, "it's.wav");
    EXPECT_EQ(found[1].callName, "");
    // A long bracket opened with two equals signs closes only at one with two, so the inner ]] is
    // text.
    EXPECT_EQ(found[2].text, "long]]string.png");
    EXPECT_EQ(found[3].text, "boing.wav");
    EXPECT_EQ(found[3].line, 6);
    EXPECT_EQ(found[3].callName, "") << "only a literal right after the parenthesis is the call's first argument";
}

} // namespace
} // namespace tessivo::scene_tools
