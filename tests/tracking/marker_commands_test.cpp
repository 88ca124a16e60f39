/*
 * Runs the marker commands as a script would, through a real Lua state, and then looks at what
 * they left behind: return values, error messages, printed text, the log file, and the registry
 * and threshold in the shared tracking context. The fixture resets that context before and after
 * each test, because it outlives them. File names in the scripts are relative, so the working
 * directory is moved to a temporary folder for as long as a test runs. The last two tests need no
 * Lua and call the pattern loader and the registry directly.
 */
#include "script/marker_commands.h"

#include "platform/event_log/event_log.h"
#include "tracking/tracking_context.h"
#include "tracking_test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <fstream>
#include <sstream>

namespace tessivo {
namespace {

using namespace testing_support;

// A bare Lua state with the three marker commands in the table AR, run from a temp folder that
// holds the enciphered marker pictures.
class MarkerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, since TearDown has no other way back.
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        clearRegistry(trackingContext().registry);
        trackingContext().poseErrorThreshold = defaultPoseErrorThreshold;
        state = luaL_newstate();
        luaL_openlibs(state);
        const luaL_Reg commands[] = {{"loadMarker", arLoadMarker},
                                     {"setMarkerVertex", arSetMarkerVertex},
                                     {"setThreshold", arSetThreshold},
                                     {nullptr, nullptr}};
        // luaL_register walks the list up to the null entry, stores the table as the global AR and
        // also leaves it on the stack. The pop below removes that copy.
        luaL_register(state, "AR", commands);
        lua_pop(state, 1);
        writePictureAsset(folder.path, "first.png", scenegen::makeTestMarkerPicture(1));
        writePictureAsset(folder.path, "second.png", scenegen::makeTestMarkerPicture(2));
    }
    void TearDown() override {
        lua_close(state);
        clearRegistry(trackingContext().registry);
        trackingContext().poseErrorThreshold = defaultPoseErrorThreshold;
        // The log is flushed while the working directory is still the temporary folder. The folder
        // object is destroyed later, with the fixture, when the process has already left it.
        flushLog();
        std::filesystem::current_path(previousDirectory);
    }
    // Runs chunk; returns "" on success, else the error message. The chunk's results go to global r.
    std::string run(const std::string& chunk) {
        // Loading comes first, and the chunk is called only if it compiled. Either failure leaves
        // its message on top of the stack. The call asks for 0 results, so a chunk has to store
        // what a test needs in globals.
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
            // Copied before the pop, because the characters belong to Lua and may be collected
            // once the value is off the stack.
            std::string message = lua_tostring(state, -1);
            lua_pop(state, 1);
            return message;
        }
        return "";
    }
    // Reads a global that an earlier chunk set, and leaves the stack as it was. A global that is
    // missing or not a number also reads as 0.
    double number(const char* global) {
        lua_getglobal(state, global);
        const double value = lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    }
    TempFolder folder;
    std::filesystem::path previousDirectory;
    lua_State* state = nullptr;
};

TEST_F(MarkerCommands, LoadReturnsIndicesAndAFailedLoadUsesNone) {
    EXPECT_EQ(run("a = AR.loadMarker('first.png')"), "");
    // select('#') counts the returned values, so 0 means that nothing came back, which differs
    // from a single nil. The next load then gets index 1: the failed one used up no slot.
    EXPECT_EQ(run("n = select('#', AR.loadMarker('missing.png'))"), "");
    EXPECT_EQ(run("b = AR.loadMarker('second.png')"), "");
    EXPECT_EQ(number("a"), 0.0);
    EXPECT_EQ(number("n"), 0.0);
    EXPECT_EQ(number("b"), 1.0);
    EXPECT_EQ(trackingContext().registry.count(), 2);
    // A number passes the string test; no such file.
    EXPECT_EQ(run("m = select('#', AR.loadMarker(12))"), "");
    EXPECT_EQ(number("m"), 0.0);
    EXPECT_EQ(run("AR.loadMarker(nil)"), "bad arguments(type error)");
    EXPECT_EQ(run("AR.loadMarker({})"), "bad arguments(type error)");
    // The warnings have to be written out before the file is read back.
    flushLog();
    std::ifstream log("ar.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("WARNING: Failed to load missing.png\n"), std::string::npos);
    EXPECT_NE(text.str().find("WARNING: Failed to load 12\n"), std::string::npos);
}

// Loading one file 128 times fills indices 0 to 127, each load taking a new slot. After that a
// valid name and a table give the same message, which shows that the full registry is noticed
// before the argument's type.
TEST_F(MarkerCommands, TheLimitIsTestedBeforeTheArgument) {
    EXPECT_EQ(run("for i = 0, 127 do assert(AR.loadMarker('first.png') == i) end"), "");
    EXPECT_EQ(run("AR.loadMarker('first.png')"), "too many markers");
    EXPECT_EQ(run("AR.loadMarker({})"), "too many markers");
    EXPECT_EQ(trackingContext().registry.count(), 128);
}

TEST_F(MarkerCommands, SetMarkerVertexIndicesAndTypes) {
    ASSERT_EQ(run("AR.loadMarker('first.png') AR.loadMarker('second.png')"), "");
    struct Case {
        const char* call;
        const char* error;
        const char* printed;
    };
    // Two markers with four vertices each are addressable, so marker 2 and vertex 4 are the first
    // illegal indices. A type error prints the position of each bad argument on its own line: with
    // (0, 0, nil, 2) these are the nil in place 3 and the absent one in place 5. The last row
    // succeeds, as -0.5 is cut to 0, 3.9 to 3, and the string '2' counts as a number.
    const Case cases[] = {
        {"AR.setMarkerVertex(0, 4, 1, 2, 3)", "bad argument(illegal index)", ""},
        {"AR.setMarkerVertex(0, -1, 1, 2, 3)", "bad argument(illegal index)", ""},
        {"AR.setMarkerVertex(2, 0, 1, 2, 3)", "bad argument(illegal index)", ""},
        {"AR.setMarkerVertex(-1, 0, 1, 2, 3)", "bad argument(illegal index)", ""},
        {"AR.setMarkerVertex(1e300, 0, 1, 2, 3)", "bad argument(illegal index)", ""},
        {"AR.setMarkerVertex(0, 0, nil, 2)", "bad arguments(type error)", "3\n5\n"},
        {"AR.setMarkerVertex('x', 0, 1, 2, {})", "bad arguments(type error)", "1\n5\n"},
        {"AR.setMarkerVertex(-0.5, 3.9, 1.5, '2', -3)", "", ""},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        const std::string error = run(c.call);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, c.error) << c.call;
        EXPECT_EQ(printed, c.printed) << c.call;
    }
    // Marker 0, vertex 3 is where the last row's cut indices point.
    const MarkerVertex v = trackingContext().registry.entries[0].vertices[3];
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, -3.0f);
    // The failed calls changed nothing.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(trackingContext().registry.entries[0].vertices[static_cast<std::size_t>(k)].x, 0.0f);
    }
    EXPECT_EQ(trackingContext().registry.entries[1].vertices[0].x, 0.0f);
}

TEST_F(MarkerCommands, SetThresholdIgnoresNonNumbers) {
    struct Case {
        const char* call;
        double threshold;
    };
    // The rows build on one another. The first two leave the 2.5 set by SetUp, '4' is accepted as
    // a number, and the table in the last row leaves the 1.25 of the row before it.
    const Case cases[] = {
        {"AR.setThreshold('abc')", 2.5}, {"AR.setThreshold()", 2.5},    {"AR.setThreshold('4')", 4.0},
        {"AR.setThreshold(1.25)", 1.25}, {"AR.setThreshold({})", 1.25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.call), "") << c.call;
        EXPECT_EQ(trackingContext().poseErrorThreshold, c.threshold) << c.call;
    }
}

TEST(MarkerPattern, NearestNeighbourTo64) {
    TempFolder folder;
    cv::Mat wide(100, 200, CV_8UC3);
    cv::randu(wide, 0, 256);
    cv::Mat square(64, 64, CV_8UC3);
    cv::randu(square, 0, 256);
    struct Case {
        const char* name;
        cv::Mat picture;
    };
    for (const Case& c : {Case{"wide.png", wide}, Case{"exact.png", square}}) {
        // The path returned by writePictureAsset is a temporary string that lives until the end of
        // this statement, so its characters stay valid during the load.
        const cv::Mat pattern = loadMarkerPattern(writePictureAsset(folder.path, c.name, c.picture).c_str());
        ASSERT_EQ(pattern.size(), cv::Size(64, 64)) << c.name;
        ASSERT_EQ(pattern.type(), CV_8UC3);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Integer division picks the source pixel. In the 200 by 100 picture, x = 63 reads
                // column 12600 / 64 = 196 and y = 63 reads row 98. The 64 by 64 picture maps onto
                // itself.
                const cv::Vec3b expected =
                    c.picture.at<cv::Vec3b>(y * c.picture.rows / 64, x * c.picture.cols / 64);
                ASSERT_EQ(pattern.at<cv::Vec3b>(y, x), expected) << c.name << " at " << x << "," << y;
            }
        }
    }
    // An alpha channel is dropped; a picture that is no picture gives none.
    cv::Mat withAlpha(64, 64, CV_8UC4, cv::Scalar(10, 20, 30, 40));
    const cv::Mat fromAlpha =
        loadMarkerPattern(writePictureAsset(folder.path, "alpha.png", withAlpha).c_str());
    ASSERT_FALSE(fromAlpha.empty());
    // The colours are unchanged although alpha is 40, so they are not blended with it.
    EXPECT_EQ(fromAlpha.at<cv::Vec3b>(5, 5), cv::Vec3b(10, 20, 30));
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before it is loaded.
    std::ofstream(folder.path / "junk.png") << "not a picture";
    EXPECT_TRUE(loadMarkerPattern((folder.path / "junk.png").string().c_str()).empty());
}

// One path registered twice takes two indices. Clearing empties the registry, and the next index
// is 0 again.
TEST(MarkerRegistryTeardown, ClearingStartsIndicesAgain) {
    TempFolder folder;
    const std::string path = writePictureAsset(folder.path, "m.png", scenegen::makeTestMarkerPicture(3));
    MarkerRegistry registry;
    EXPECT_EQ(registerMarker(registry, path.c_str()).index, 0);
    EXPECT_EQ(registerMarker(registry, path.c_str()).index, 1);
    clearRegistry(registry);
    EXPECT_EQ(registry.count(), 0);
    EXPECT_EQ(registerMarker(registry, path.c_str()).index, 0);
}

} // namespace
} // namespace tessivo
