// tessivo-scene check on generated scenes: a good one, and one broken scene per mistake that the
// viewer shows only as silence or a misleading line.
#include "tests/scene_tools/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tools/scene/scene_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/wait.h>

namespace tessivo::test {
namespace {

using scene_tools::CheckReport;
using scene_tools::checkScene;

// Joins the lines into one string, which the tests both search and print when they fail.
std::string allProblems(const CheckReport& report) {
    std::string text;
    for (const std::string& line : report.problems) {
        text += line + "\n";
    }
    return text;
}

// Works on its own copy and changes the first match only. A text that is not found fails the test,
// because otherwise a reworded good scene would quietly leave a case with nothing broken in it.
// EXPECT is used since gtest's ASSERT macros need a function that returns void.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The other tests start from goodSceneFiles() and change a detail, so their results mean something
// only while this scene has no problem of its own.
TEST(SceneCheck, TheGoodSceneHasNoProblemAndListsEveryAsset) {
    TempDir scene;
    ASSERT_TRUE(writeRunnableScene(scene.path(), goodSceneFiles()));
    const CheckReport report = checkScene(scene.path());
    EXPECT_TRUE(report.problems.empty()) << allProblems(report);
    std::string notes;
    for (const std::string& line : report.notes) {
        notes += line + "\n";
    }
    // Each entry is a part of a note. The last one carries a sum: 9600 ticks / 4800 ticks a second
    // = 2 s.
    for (const char* listed : {"marker.png: marker, enciphered, PNG picture", "model.x: model, enciphered, .X text",
                               "skin.png: enciphered PNG picture", "boing.wav: sound, enciphered, WAV sound",
                               "animation set \"Wave\": 9600 ticks at 4800 a second = 2 s"}) {
        EXPECT_TRUE(contains(notes, listed)) << listed << "\n" << notes;
    }
}

TEST(SceneCheck, EachBrokenSceneGetsItsProblemLine) {
    struct Case {
        const char* name;
        // Edits the good scene's files in memory before they are written.
        std::function<void(SceneFiles&)> breakIt;
        // Files to be written without enciphering; empty when the mistake lies in the content.
        std::initializer_list<std::string> plainNames;
        const char* expected; // a part of one problem line
    };
    // The main script is edited as ar.lua, but the problem lines call it ar.dat. Line numbers are
    // those of the edited text: the doubled = stands on the third line, hence ar.dat:3. The factor
    // 0.00625 is 30 / 4800, where 4800 ticks a second is what a .X file means when it names no
    // rate.
    const Case cases[] = {
        {"texture left plain", [](SceneFiles&) {}, {"skin.png"},
         "texture \"skin.png\" is plain (not enciphered) (2 faces of 1 subset(s) will not be drawn)"},
        {"model left plain", [](SceneFiles&) {}, {"model.x"}, "model.x (model): plain (not enciphered)"},
        {"main script left plain", [](SceneFiles& f) { f["ar.dat"] = f["ar.lua"]; f.erase("ar.lua"); }, {"ar.dat"},
         "ar.dat: the main script is plain (not enciphered)"},
        {"main script missing", [](SceneFiles& f) { f.erase("ar.lua"); }, {}, "ar.dat: the main script is missing"},
        {"syntax error", [](SceneFiles& f) { f["ar.lua"] = "camera = 1\nfunction init()\n  local x = = 2\nend\n"; },
         {}, "ar.dat:3: unexpected symbol near '='"},
        {"error at run time names the file",
         [](SceneFiles& f) { f["ar.lua"] = replaced(f["ar.lua"], "figure = AR.newFigure(\"f\")", "figure = nil + 1"); },
         {}, "ar.dat:"},
        {"setMarkerVertex forgotten",
         [](SceneFiles& f) { f["ar.lua"] = replaced(f["ar.lua"], "AR.setMarkerVertex(marker, 2, 40, -40, 0)", ""); },
         {}, "corner 2 (bottom-right) never set with AR.setMarkerVertex"},
        {"texture missing, another of the same stem there",
         [](SceneFiles& f) { f["skin.jpg"] = f["skin.png"]; f.erase("skin.png"); }, {},
         "texture \"skin.png\" is missing; the scene holds \"skin.jpg\" of the same stem"},
        {"texture fully transparent", [](SceneFiles& f) { f["skin.png"] = texturePng(0); }, {},
         "has alpha 0 everywhere"},
        {"animation keys in frames without a tick rate",
         [](SceneFiles& f) { f["model.x"] = modelText("skin.png", 30, 0); }, {},
         "pass elapsedTime * 0.00625 to AR.animate"},
        {"sound of a collision missing", [](SceneFiles& f) { f.erase("boing.wav"); }, {},
         "boing.wav (sound): missing"},
        {"marker picture with a paper margin",
         [](SceneFiles& f) {
             f["marker.png"] = texturePng(255); // no dark edge at all
         },
         {}, "no dark border at its edges"},
        {"marker alike under a quarter turn", [](SceneFiles& f) { f["marker.png"] = markerPng(2); }, {},
         "against its own turn by 90 degrees"},
        {"two markers alike",
         [](SceneFiles& f) {
             // An exact copy of the first marker, so the two correlate fully and the score is
             // 1.00.
             f["twin.png"] = f["marker.png"];
             // Only the start of the line is matched and put back, so the rest of the newFigure
             // call stays as it was after the inserted line.
             f["ar.lua"] = replaced(f["ar.lua"], "  figure = AR.newFigure", "  AR.loadMarker(\"twin.png\")\n  figure = AR.newFigure");
         },
         {}, "marker.png and twin.png (markers): score 1.00"},
        {"unknown AR command", [](SceneFiles& f) { f["ar.lua"] = replaced(f["ar.lua"], "AR.setAnimation(", "AR.setAnim("); },
         {}, "AR.setAnim is no AR command"},
        {"debug removed, init failing",
         [](SceneFiles& f) { f["ar.lua"] = "debug = 1\nfunction init() error('boom') end\nfunction main() end\n"; },
         {}, "ar.dat:2: boom"},
        {"no init", [](SceneFiles& f) { f["ar.lua"] = replaced(f["ar.lua"], "function init()", "function start()"); },
         {}, "no function init"},
        {"config.lua raising an error", [](SceneFiles& f) { f["config.lua"] = "print('x')\n"; }, {},
         "config.lua:1:"},
        {"clip missing", [](SceneFiles& f) { f.erase("view.png"); }, {}, "no clip file found at view.png"},
        {"material without texture",
         [](SceneFiles& f) { f["model.x"] = replaced(f["model.x"], "TextureFilename { \"skin.png\"; }", ""); }, {},
         "mesh Quad material 0 names no texture: its 2 faces will not be drawn"},
        {"model file broken", [](SceneFiles& f) { f["model.x"] = "xof 0303txt 0032\nFrame { Mesh { 99; }"; }, {},
         "model.x: the .X reader refuses it"},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh files, so the mistakes do not add up.
        SceneFiles files = goodSceneFiles();
        c.breakIt(files);
        TempDir scene;
        ASSERT_TRUE(writeRunnableScene(scene.path(), files, c.plainNames)) << c.name;
        const CheckReport report = checkScene(scene.path());
        // Looks for the expected part among all the problem lines, because one mistake may bring
        // others with it: a missing main script, for example, may also leave assets unreported or
        // unused.
        EXPECT_TRUE(contains(allProblems(report), c.expected)) << c.name << "\n" << allProblems(report);
    }
}

// Shows the two ways out of the "names no texture" problem. Either the script gives the material a
// texture, or config.lua asks for untextured faces to be drawn.
TEST(SceneCheck, AMaterialWithoutTextureIsFineWhenTheScriptOrTheSettingsDrawIt) {
    SceneFiles byScript = goodSceneFiles();
    byScript["model.x"] = replaced(byScript["model.x"], "TextureFilename { \"skin.png\"; }", "");
    // Copied after the texture name is removed but before the script is changed, so this variant
    // has the bare material and only the setting to help it.
    SceneFiles bySetting = byScript;
    byScript["ar.lua"] = replaced(byScript["ar.lua"], "  AR.setAnimation(",
                                  "  AR.loadTexture(figure, \"skin.png\")\n  AR.setTexture(figure, \"Body\", 0)\n"
                                  "  AR.setAnimation(");
    // Added at the end of the good config.lua, which therefore has to end with a line break.
    bySetting["config.lua"] += "drawUntextured = true\n";
    for (const SceneFiles& files : {byScript, bySetting}) {
        TempDir scene;
        ASSERT_TRUE(writeRunnableScene(scene.path(), files));
        const CheckReport report = checkScene(scene.path());
        EXPECT_TRUE(report.problems.empty()) << allProblems(report);
    }
}

// Runs the built command itself, to cover what checkScene alone does not show: the exit code and
// the printed form of the problems.
TEST(SceneCheck, TheCommandExitsZeroWhenSoundAndOneWithOneLinePerProblem) {
    TempDir good;
    ASSERT_TRUE(writeRunnableScene(good.path(), goodSceneFiles()));
    TempDir bad;
    SceneFiles files = goodSceneFiles();
    // Two separate mistakes, the missing sound here and the plain texture below, so that the count
    // and the number of lines can be told from a single failure.
    files.erase("boing.wav");
    ASSERT_TRUE(writeRunnableScene(bad.path(), files, {"skin.png"}));
    // The shell creates this file in the good scene's folder before the check starts, so a stray
    // text file there must not count as a problem.
    const std::string out = good.file("out.txt");
    int status = std::system((std::string("'" TESSIVO_SCENE_TOOL "' check '") + good.path() + "' > '" + out + "'").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << readTextFile(out);
    // The same output file is used again. The > empties it first, so the text read below comes
    // from this run alone.
    status = std::system((std::string("'" TESSIVO_SCENE_TOOL "' check '") + bad.path() + "' > '" + out + "'").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = readTextFile(out);
    EXPECT_TRUE(contains(text, "2 problem(s):")) << text;
    // The line break in the search text counts only lines that begin with the word, which leaves
    // out the heading "2 problem(s):".
    EXPECT_EQ(countOf(text, "\nproblem: "), 2u) << text;
}

} // namespace
} // namespace tessivo::test
