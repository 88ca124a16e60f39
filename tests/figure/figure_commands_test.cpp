/*
 * Tests the figure commands that Lua scripts call, from argument conversion to the lines a failed
 * load writes to the event log. Most checks are asserts inside the Lua snippets, and the C++ side
 * compares the error text that the run returns. Figures, the device flag and the log are shared by
 * the whole process, so a test first resets the figure world, then sets the device flag if it
 * needs loading, and then creates its figure. The log is not emptied by the reset, so log checks
 * compare only what was added.
 */
#include "figure/figure_list.h"
#include "script/figure_commands.h"

#include "tests/figure/figure_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivo {
namespace {

// Runs each snippet in a fresh figure world and Lua state that has one figure 0 ("f") and the
// asset folder in the global `dir`; compares the error text ("" for none).
class FigureCommands : public ::testing::Test {
protected:
    // The global `dir` ends in a slash so that snippets can append a bare file name. The two model
    // files differ in their frame name, Body or Torso.
    void SetUp() override {
        test::resetFigureWorld();
        test::writeAsset(folder.path() / "octa.x", test::octahedronModelText());
        test::writeAsset(folder.path() / "torso.x", test::octahedronModelText("Torso"));
        test::writeAsset(folder.path() / "anims.x", test::animationText());
        state.setGlobal("dir", folder.path().string() + "/");
    }
    void TearDown() override { test::resetFigureWorld(); }

    struct Snippet {
        const char* code;
        const char* error;
    };
    // The reset clears the device flag, so the flag has to be set after it, or the load commands
    // would do nothing. The Lua state is the fixture's member and serves every snippet of one
    // call, so a global set by one snippet would be seen by the next.
    void runAll(std::initializer_list<Snippet> snippets) {
        for (const Snippet& snippet : snippets) {
            test::resetFigureWorld();
            figureDeviceAvailable = true;
            newFigure("f");
            EXPECT_EQ(state.run(snippet.code), snippet.error) << snippet.code;
        }
    }

    test::TempFolder folder;
    test::CommandState state;
};

TEST_F(FigureCommands, ArgumentConversionsAndErrors) {
    // Fractional indices are cut toward zero: 0.9 and -0.5 both select figure 0, while -1 is
    // rejected. Strings that read as numbers are accepted as coordinates. An angle that is not
    // numeric text, such as 'abc', leaves the figure unturned without an error, whereas a table is
    // a type error. Angles are in degrees. The test 1 / x < 0 detects a negative zero, which a
    // plain comparison with 0 cannot. bindFigure and checkCollision answer bad or incomplete
    // arguments with -1 or false instead of an error.
    runAll({
        {"assert(AR.newFigure('g') == 1 and AR.newFigure('h') == 2)", ""},
        {"AR.move(0.9, 1, 2, 3); local x, y, z = AR.getTransfer(0); assert(x == 1 and y == 2 and z == 3)",
         ""},
        {"AR.move(-0.5, 1, 0, 0); assert(AR.getTransfer(0) == 1)", ""},
        {"AR.move(-1, 1, 2, 3)", "bad argument(illegal figure index)"},
        {"AR.move(1, 1, 2, 3)", "bad argument(illegal figure index)"},
        {"AR.move(0, 1, 2)", "bad arguments(type error)"},
        {"AR.move(5, 'x', 0, 0)", "bad arguments(type error)"}, // types are tested before the index
        {"AR.move(0, '1', 0, 0); assert(AR.getTransfer(0) == 1)", ""},
        {"AR.move(0, 0.1, 0, 0); assert(AR.getTransfer(0) == 0.10000000149011612)", ""}, // a 32-bit float
        {"AR.rotateX(0, 'abc'); local x, y, z = AR.getUpVector(0); assert(x == 0 and y == 1 and z == 0)", ""},
        {"AR.move(0, 0, 5, 0); AR.rotateX(0, 90); local x, y, z = AR.getUpVector(0);"
         "assert(math.abs(y) < 1e-6 and z == 1); assert(select(2, AR.getTransfer(0)) == 5)",
         ""},
        {"AR.rotate(0, '90'); local x, y, z = AR.getFrontVector(0); assert(x == -1 and math.abs(z) < 1e-6)",
         ""},
        {"AR.rotateZ(0, 90); local x, y = AR.getUpVector(0); assert(x == -1)", ""},
        {"AR.rotateX(0, {})", "bad arguments(type error)"},
        {"AR.rotateX(0)", "bad arguments(type error)"},
        {"AR.newFigure({})", "bad arguments(type error)"},
        {"AR.getPosition()", "bad arguments(type error)"},
        {"AR.getOrigin(3)", "bad argument(illegal figure index)"},
        {"local x, y, z = AR.getFrontVector(0); assert(x == 0 and 1 / x < 0 and 1 / y < 0 and z == -1)", ""},
        {"local n = select('#', AR.getPosition(0)); assert(n == 3)", ""},
        {"local a, b, c = AR.getOrigin(0); assert(a == 0 and b == 0 and c == 0)", ""},
        {"assert(AR.getEquip(0) == -1 and AR.getAnimation(0) == nil and AR.getAnimTime(0) == 0)", ""},
        {"AR.setEquip(0, 0); AR.animate(0, 1); AR.setAnimation(0, 'Walk'); AR.playAnimation(0, 'Walk');"
         "AR.setTexture(0, 'Body', 0); assert(AR.getEquip(0) == -1)",
         ""},
        {"AR.setEquip(0, 'x')", "bad arguments(type error)"},
        {"AR.setTexture(0, 'Body')", "bad arguments(type error)"},
        {"AR.setTexturePath()", "bad arguments(type error)"},
        {"AR.setTexturePath('textures'); AR.setTexturePath(string.rep('a', 300))", ""},
        {"assert(AR.bindFigure(0) == -1 and AR.bindFigure(0, 'x') == -1 and AR.bindFigure() == -1)", ""},
        {"assert(AR.bindFigure(0, 0) == -1)", ""}, // no marker registered
        {"assert(AR.checkCollision(0, 'Body', 0) == false)", ""},
        {"assert(AR.checkCollision(0, 'Body', 1, 'Body') == false)", ""},
    });
}

TEST_F(FigureCommands, NewFigureTakesANumberAsItsName) {
    test::resetFigureWorld();
    ASSERT_EQ(state.run("assert(AR.newFigure(5) == 0)"), "");
    // The number arrives as its text form, whereas a table as the name is a type error in the
    // conversions test above.
    EXPECT_EQ(figureAt(0)->figureName, "5");
}

TEST_F(FigureCommands, LoadingCommands) {
    // A later model does not replace the current one: after torso.x the equip index is still 0
    // until setEquip picks 1, and 2 equals the number of models, so it is ignored. An unknown
    // animation name likewise keeps 'Run'. In the collision snippet figure 0 stands 2 away from
    // figure 1, the exact contact distance, so the false result that follows comes from the frame
    // name's letter case alone.
    runAll({
        {"assert(AR.getEquip(0) == -1); AR.loadModel(0, dir .. 'octa.x'); assert(AR.getEquip(0) == 0);"
         "AR.loadModel(0, dir .. 'torso.x'); assert(AR.getEquip(0) == 0);"
         "AR.setEquip(0, 1); assert(AR.getEquip(0) == 1); AR.setEquip(0, 2); assert(AR.getEquip(0) == 1)",
         ""},
        {"AR.loadModel(0, dir .. 'octa.x'); assert(AR.getAnimation(0) == nil)", ""},
        {"AR.loadModel(0, dir .. 'octa.x'); AR.loadAnimation(0, dir .. 'anims.x');"
         "assert(AR.getAnimation(0) == 'Walk'); AR.playAnimation(0, 'Run'); assert(AR.getAnimation(0) == "
         "'Run');"
         "AR.setAnimation(0, 'Nope'); assert(AR.getAnimation(0) == 'Run');"
         "AR.animate(0, 0.25); assert(AR.getAnimTime(0) == 0.25)",
         ""},
        {"AR.loadModel(0, dir .. 'octa.x'); AR.move(0, 2, 0, 0); AR.newFigure('g'); AR.loadModel(1, dir .. "
         "'octa.x');"
         "assert(AR.checkCollision(0, 'Body', 1, 'Body') == true);"
         "assert(AR.checkCollision(0, 'Body', 1, 'body') == false)",
         ""},
        {"AR.loadModel(0)", "bad arguments(type error)"},
        {"AR.loadTexture('x', 'y')", "bad arguments(type error)"},
        {"AR.loadAnimation(1, dir .. 'anims.x')", "bad argument(illegal figure index)"},
    });
}

TEST_F(FigureCommands, LoadersDoNothingWithoutADevice) {
    // The reset leaves the device flag false, and this test keeps it so.
    test::resetFigureWorld();
    newFigure("f");
    const std::string logBefore = test::eventLogText();
    // The first two calls have missing or wrong arguments and still raise no error, so the device
    // is checked before the arguments. The last two name files that exist, so only the flag can be
    // what stops them.
    EXPECT_EQ(state.run("AR.loadModel(); AR.loadTexture(7, {}); AR.loadAnimation(0, dir .. 'anims.x');"
                        "AR.loadModel(0, dir .. 'octa.x'); assert(AR.getEquip(0) == -1)"),
              "");
    EXPECT_EQ(test::eventLogText(), logBefore);
}

TEST_F(FigureCommands, FailedLoadsWriteTheirWarningLines) {
    struct Case {
        const char* command;
        const char* line;
    };
    // The lines are compared exactly, including the missing space after the colon in the animation
    // warning. A null line marks a command that carries its own assert and whose log output is not
    // compared.
    const Case cases[] = {
        {"AR.loadModel(0, 'missing/model.x')", "WARNING: Failed to load missing/model.x\n"},
        {"AR.loadAnimation(0, 'missing/anim.x')", "WARNING:Failed to load missing/anim.x\n"},
        {"AR.loadTexture(0, 'missing/skin.png')", "WARNING: Failed to load missing/skin.png\n"},
        // A zero byte in the path is shown as \0 and the line keeps its end.
        {"AR.loadModel(0, 'mo\\0del.x')", "WARNING: Failed to load mo\\0del.x\n"},
        {"AR.loadAnimation(0, 'an\\0im.x')", "WARNING:Failed to load an\\0im.x\n"},
        {"AR.loadTexture(0, 'sk\\0in.png')", "WARNING: Failed to load sk\\0in.png\n"},
        // A file name cut at the zero byte is not what the script named: nothing is loaded.
        {"AR.loadModel(0, dir .. 'octa.x\\0') assert(AR.getEquip(0) == -1)", nullptr},
    };
    for (const Case& c : cases) {
        test::resetFigureWorld();
        figureDeviceAvailable = true;
        newFigure("f");
        // The log grows through the whole process, so its present length marks where this
        // command's output begins.
        const std::string before = test::eventLogText();
        // This command contains a second statement, so it cannot be wrapped in the select call
        // used below.
        if (!c.line) {
            EXPECT_EQ(state.run(c.command), "") << c.command;
            continue;
        }
        // select('#', ...) counts results, so this also checks that a failed load returns nothing
        // to the script, not even nil.
        EXPECT_EQ(state.run(std::string("assert(select('#', ") + c.command + ") == 0)"), "");
        const std::string after = test::eventLogText();
        ASSERT_GE(after.size(), before.size());
        // Comparing the whole tail, not searching in it, also rules out a second line or stray
        // text after the warning.
        EXPECT_EQ(after.substr(before.size()), c.line);
    }
    // A long path is written whole.
    test::resetFigureWorld();
    figureDeviceAvailable = true;
    newFigure("f");
    const std::string before = test::eventLogText();
    // With 600 characters, a message cut to a shorter fixed length would differ from the expected
    // line.
    EXPECT_EQ(state.run("AR.loadModel(0, string.rep('p', 600))"), "");
    EXPECT_EQ(test::eventLogText().substr(before.size()),
              "WARNING: Failed to load " + std::string(600, 'p') + "\n");
}

} // namespace
} // namespace tessivo
