// Asset files that vanish or lie: each load fails the way the system reports failed loads, and
// the rest of the session goes on.
#include "tests/faults/fault_support.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessivo::test {
namespace {

// A printed marker: black square with a white inner cell off centre, of side pixels.
cv::Mat markerPicture(int side) {
    // CV_8UC3 gives three bytes a pixel, so a side of 8000 makes a picture of 192000000 bytes
    // before encoding.
    cv::Mat picture(side, side, CV_8UC3, cv::Scalar(0, 0, 0));
    // A side below 8 stays solid black. For 64 the rectangle starts at (16, 16) and is 16 wide and
    // 32 high, covering columns 16 to 31 and rows 16 to 47. It lies left of the middle, so each
    // quarter turn of the marker looks different.
    if (side >= 8) {
        cv::rectangle(picture, cv::Rect(side / 4, side / 4, side / 4, side / 2), cv::Scalar(255, 255, 255),
                      cv::FILLED);
    }
    return picture;
}

// One init loads three assets, removes their files and loads them again, so the same names succeed
// first and fail afterwards within a single session. The line the script prints is compared as a
// whole.
TEST(AssetFault, AssetDeletedBetweenTwoLoadsFailsOnlyTheSecondLoad) {
    TESSIVO_REQUIRE_DISPLAY();
    // io.write raises an error on nil, so the loadMarker results go through tostring; a refused
    // marker then prints as the word nil.
    const SceneDir scene(
        faultConfig,
        "function init()\n"
        "  local a = AR.newFigure('a')\n"
        "  AR.loadModel(a, 'cube.x')\n"
        "  AR.loadTexture(a, 'skin.png')\n"
        "  local m = AR.loadMarker('marker.png')\n"
        "  os.remove('cube.x') os.remove('skin.png') os.remove('marker.png')\n"
        "  local b = AR.newFigure('b')\n"
        "  AR.loadModel(b, 'cube.x')\n"
        "  AR.loadTexture(a, 'skin.png')\n"
        "  local gone = AR.loadMarker('marker.png')\n"
        "  local next = AR.loadMarker('other.png')\n"
        "  io.write(AR.getEquip(a), ' ', AR.getEquip(b), ' ', tostring(m), ' ', tostring(gone), ' ',\n"
        "           tostring(next), '\\n')\n"
        "end\n"
        "function main() end\n");
    // The skin and both markers share the same bytes, so whether a load succeeds depends on the
    // file being there and not on its content.
    const std::string picture = encodePicture(markerPicture(64), ".png");
    // The script removes cube.x, so it works on a copy in the scene folder and the shared test
    // model stays in place.
    writeAsset(scene.dir.file("cube.x"), readTextFile(test::findModel("assimp/test_cube_text.x").string()));
    writeAsset(scene.dir.file("skin.png"), picture);
    writeAsset(scene.dir.file("marker.png"), picture);
    writeAsset(scene.dir.file("other.png"), picture);
    const RunResult run = scene.run({"-quitafterframe:5"});
    const std::vector<std::string> lines = scene.log();
    expectGracefulEnd(run, lines);
    // Figure a keeps its model, b has none; the vanished marker uses up no index.
    EXPECT_EQ(run.out, "0 -1 0 nil 1\n");
    const std::string log = readTextFile(scene.dir.file("ar.log"));
    // Each of these files is loaded twice, so exactly one warning means the first load passed and
    // the second failed. A count of 2 would mean that the file never loaded.
    for (const char* file : {"cube.x", "skin.png", "marker.png"}) {
        EXPECT_EQ(countOf(log, std::string("WARNING: Failed to load ") + file + "\n"), 1u) << file << "\n"
                                                                                           << log;
    }
    EXPECT_FALSE(contains(run.err, "lua error")) << run.err;
}

// SDL's disk audio driver writes the mix to a file at the device rate.
std::vector<std::string> diskAudio(const std::string& file) {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file};
}

// Looks for one non-zero byte, as silence in signed or float samples is all zero bytes. An empty
// string also gives false, so a caller must check separately that something was written.
bool anySound(const std::string& raw) {
    for (char byte : raw) {
        if (byte != 0) {
            return true;
        }
    }
    return false;
}

TEST(AssetFault, SoundThatIsNotAWavePlaysNothingAndBreaksNothing) {
    TESSIVO_REQUIRE_DISPLAY();
    const std::string good = sineWave(2, 22050, 0.5);
    std::string lyingLength = good;
    lyingLength[40] = lyingLength[41] = lyingLength[42] =
        static_cast<char>(0x7F); // data size far past the end
    lyingLength.resize(60);
    struct Case {
        const char* name;
        std::string plain;
        bool audible;
    };
    // The control shows that the check can hear a sound at all; without it a mute run would pass
    // the other cases. The explicit length 20 keeps the zero bytes in the literal: RIFF, a size,
    // WAVE, the fmt tag and its size, four bytes each. Without it the string would end after five
    // characters. The 16 zeros that follow are the format body that the size 0x10 announces.
    const Case cases[] = {
        {"a real wave (control)", good, true},
        {"text", "this is not a wave at all\n", false},
        {"a RIFF header and nothing else", good.substr(0, 12), false},
        {"a format chunk of zeros",
         std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20) + std::string(16, '\0'), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        // The loop starts in init and a second sound in the second call of main. The tenth call
        // spins until the process has used half a second of CPU time, which lets the mixer write
        // some of the loop before stopSound ends it. The frame limit below must stay high enough
        // for that call to happen.
        const SceneDir scene(faultConfig, "function init() AR.loopSound(3, 'sound.wav') end\n"
                                          "calls = 0\n"
                                          "function main()\n"
                                          "  calls = calls + 1\n"
                                          "  if calls == 2 then AR.playSound(4, 'sound.wav') end\n"
                                          "  if calls == 10 then\n"
                                          "    local t = os.clock() + 0.5 while os.clock() < t do end\n"
                                          "    AR.stopSound(3)\n"
                                          "  end\n"
                                          "end\n");
        writeAsset(scene.dir.file("sound.wav"), c.plain);
        const std::string raw = scene.dir.file("mix.raw");
        const RunResult run =
            runTessivo(scene.dir.path(), {"-noerrormsgboxes", "-quitafterframe:12"}, 60.0, diskAudio(raw));
        expectGracefulEnd(run, scene.log());
        EXPECT_FALSE(contains(run.err, "lua error")) << c.name << "\n" << run.err;
        const std::string mix = readTextFile(raw);
        // An empty mix holds no sound either, so without this check the silent cases would pass
        // even if audio had not started.
        EXPECT_FALSE(mix.empty()) << c.name << ": the mixer ran";
        EXPECT_EQ(anySound(mix), c.audible) << c.name;
    }
}

TEST(AssetFault, TinyAndHugeMarkerPicturesAreRegisteredOrRefusedWithTheWarning) {
    TESSIVO_REQUIRE_DISPLAY();
    const int sides[] = {1, 8000};
    for (const int side : sides) {
        // good.png is loaded second to show whether odd.png took an index: it gets 1 after a
        // registered picture and 0 after a refused one.
        const SceneDir scene(faultConfig, "function init()\n"
                                          "  io.write(tostring(AR.loadMarker('odd.png')), ' ', "
                                          "tostring(AR.loadMarker('good.png')), '\\n')\n"
                                          "end\n"
                                          "function main() end\n");
        writeAsset(scene.dir.file("odd.png"), encodePicture(markerPicture(side), ".png"));
        writeAsset(scene.dir.file("good.png"), encodePicture(markerPicture(64), ".png"));
        const RunResult run = scene.run({"-quitafterframe:5"});
        const std::vector<std::string> lines = scene.log();
        expectGracefulEnd(run, lines);
        // Both outcomes are accepted, so the one that occurred is printed. The format has no
        // newline because the script's output brings its own.
        std::printf("marker %dx%d: loadMarker gave %s", side, side, run.out.c_str());
        // The outcome is taken from the log and then compared with the script's output, so a nil
        // without a warning fails, and so does an index with one.
        const bool refused = findLine(lines, "WARNING: Failed to load odd.png") >= 0;
        // Refused: no index used up and the warning logged. Registered: index 0, no warning.
        EXPECT_EQ(run.out, refused ? "nil 0\n" : "0 1\n") << side;
        // With a limit of 5 frames, loop 4 is the last one, so the session ran its full length
        // after the odd picture.
        EXPECT_GE(findLine(lines, "INFO: Rener Loop 4"), 0) << side;
        EXPECT_FALSE(contains(run.err, "lua error")) << run.err;
    }
}

TEST(AssetFault, ModelClaimingHugeCountsInAFewBytesFailsToLoad) {
    TESSIVO_REQUIRE_DISPLAY();
    // Each claims more than 200 MB of vertices, faces or weights in about 100 bytes.
    const std::string header = "xof 0303txt 0032\n";
    // The first claims 16777216 vertices, at 12 bytes for three floats 201326592 bytes, and gives
    // two. The second has its three vertices but claims 20000000 faces and gives one. The third
    // has a complete mesh, and its skin weights claim 50000000 entries. A reader that reserves
    // memory by the count alone would ask for all of it.
    const std::string claims[] = {
        header + "Mesh m {\n 16777216;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n",
        header + "Mesh m {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 20000000;\n 3;0,1,2;;\n}\n",
        header + "Frame f { Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                 " SkinWeights { \"f\"; 50000000; 0; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }\n",
    };
    for (const std::string& claim : claims) {
        // Keeps the premise true when a claim is edited: the file must be tiny compared with what
        // it announces.
        ASSERT_LT(claim.size(), 200u);
        // Both models go to the same figure, so the second load also shows that the failed one
        // left the figure usable.
        const SceneDir scene(faultConfig, "function init()\n"
                                          "  local f = AR.newFigure('f')\n"
                                          "  AR.loadModel(f, 'huge.x')\n"
                                          "  AR.loadModel(f, 'cube.x')\n"
                                          "  io.write(AR.getEquip(f), '\\n')\n"
                                          "end\n"
                                          "function main() end\n");
        writeAsset(scene.dir.file("huge.x"), claim);
        writeAsset(scene.dir.file("cube.x"), readTextFile(test::findModel("assimp/test_cube_text.x").string()));
        const RunResult run = scene.run({"-quitafterframe:5"});
        const std::vector<std::string> lines = scene.log();
        expectGracefulEnd(run, lines);
        EXPECT_GE(findLine(lines, "WARNING: Failed to load huge.x"), 0) << claim;
        EXPECT_LT(findLine(lines, "WARNING: Failed to load cube.x"), 0);
        // The good model that follows is the figure's first.
        EXPECT_EQ(run.out, "0\n") << claim;
    }
}

} // namespace
} // namespace tessivo::test
