/*
 * Writes short config.lua texts into temporary folders, reads them with readConfig and compares
 * the settings with what each text should give. Two tables of cases drive the general keys and the
 * camera calibration; single tests cover missing and precompiled files, the Lua environment and
 * number conversion. Most results come back in the AppConfig, but the asset key suffix is kept for
 * the whole process, so its test puts the default back. The last test also starts the program in a
 * scene folder and looks for the refusal in its log.
 */
#include "app/config/config.h"
#include "assets/asset_reader.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <climits>
#include <limits>
#include <string>

namespace tessivo {
namespace {

struct ConfigCase {
    const char* name;
    std::string text;
    bool windowed;
    // Capture and window sizes are kept apart because resolution sets both, while screenX and
    // screenY change the window alone.
    int captureWidth;
    int captureHeight;
    int windowWidth;
    int windowHeight;
    std::string scriptName;
    // Last and with a default, so that rows about other keys can leave it out.
    bool drawUntextured = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConfigCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigTable : public ::testing::TestWithParam<ConfigCase> {};

// Every row checks all the settings and not just the one it sets, so a key that leaks into another
// setting fails too.
TEST_P(ConfigTable, ReadsKeysWithTheirTypeTests) {
    const ConfigCase& c = GetParam();
    test::TempDir dir;
    ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"), c.text));
    const AppConfig config = readConfig(dir.file("config.lua"));
    EXPECT_EQ(config.windowed, c.windowed);
    EXPECT_EQ(config.captureWidth, c.captureWidth);
    EXPECT_EQ(config.captureHeight, c.captureHeight);
    EXPECT_EQ(config.windowWidth, c.windowWidth);
    EXPECT_EQ(config.windowHeight, c.windowHeight);
    EXPECT_EQ(config.scriptName, c.scriptName);
    EXPECT_EQ(config.drawUntextured, c.drawUntextured);
}

// Longer than the 255 characters that are kept of a script name, so the row using it expects a cut
// and not a refusal.
const std::string longName(300, 'n');

// A value of the wrong type leaves the default: 0 and 'false' are not booleans in Lua, so windowed
// stays true. Number keys accept text that reads as a number, as '1000' does. screenX and screenY
// win over resolution wherever they stand in the file. A file that runs without naming a script
// gives "ar.dat", one that does not compile gives an empty name. GoogleTest needs unique row names
// of letters, digits and underscores, as they become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Config, ConfigTable,
    ::testing::Values(
        ConfigCase{"empty", "", true, 640, 480, 640, 480, "ar.dat"},
        ConfigCase{"windowedZero", "windowed = 0", true, 640, 480, 640, 480, "ar.dat"},
        ConfigCase{"windowedText", "windowed = 'false'", true, 640, 480, 640, 480, "ar.dat"},
        ConfigCase{"windowedFalse", "windowed = false", false, 640, 480, 640, 480, "ar.dat"},
        ConfigCase{"resolutionOnly", "resolution = {800, 600}", true, 800, 600, 800, 600, "ar.dat"},
        ConfigCase{"screenXWidensWindowOnly", "resolution = {800, 600}\nscreenX = 1024", true, 800, 600, 1024,
                   600, "ar.dat"},
        ConfigCase{"screenBeforeResolutionStillWins", "screenY = 300\nresolution = {800, 600}", true, 800,
                   600, 800, 300, "ar.dat"},
        ConfigCase{"numericTextPassesNumberTest", "screenX = '1000'", true, 640, 480, 1000, 480, "ar.dat"},
        ConfigCase{"fractionsTruncateTowardZero", "resolution = {1.9, -0.5}", true, 1, 0, 1, 0, "ar.dat"},
        ConfigCase{"negativeFraction", "resolution = {-1.9, 2.99}", true, -1, 2, -1, 2, "ar.dat"},
        ConfigCase{"oneResolutionValue", "resolution = {800}", true, 800, 480, 800, 480, "ar.dat"},
        ConfigCase{"nonNumberResolutionValueIsZero", "resolution = {'wide', 600, 7}", true, 0, 600, 0, 600,
                   "ar.dat"},
        ConfigCase{"resolutionNotTable", "resolution = 800", true, 640, 480, 640, 480, "ar.dat"},
        ConfigCase{"hugeNumbersSaturate", "screenX = 1e20\nscreenY = -1e20", true, 640, 480, INT_MAX, INT_MIN,
                   "ar.dat"},
        ConfigCase{"scriptName", "script = 'scene.dat'", true, 640, 480, 640, 480, "scene.dat"},
        ConfigCase{"scriptNumberTakenAsText", "script = 42", true, 640, 480, 640, 480, "42"},
        ConfigCase{"scriptTableIgnored", "script = {}", true, 640, 480, 640, 480, "ar.dat"},
        ConfigCase{"scriptCutTo255", "script = '" + longName + "'", true, 640, 480, 640, 480,
                   std::string(255, 'n')},
        ConfigCase{"uncompilableKeepsDefaults", "resolution = {800, 600", true, 640, 480, 640, 480, ""},
        ConfigCase{"firstLineCommentSkipped", "#!/usr/bin/lua\nresolution = {800, 600}", true, 800, 600, 800, 600,
                   "ar.dat"},
        ConfigCase{"drawUntextured", "drawUntextured = true", true, 640, 480, 640, 480, "ar.dat", true},
        ConfigCase{"drawUntexturedNotBoolean", "drawUntextured = 1", true, 640, 480, 640, 480, "ar.dat", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty script name sets this apart from an empty file, which gives "ar.dat"; the sizes are
// the same in both cases.
TEST(Config, MissingFileKeepsEveryDefault) {
    const AppConfig config = readConfig("/nonexistent/config.lua");
    EXPECT_TRUE(config.windowed);
    EXPECT_EQ(config.windowWidth, 640);
    EXPECT_EQ(config.scriptName, "");
}

TEST(Config, PrecompiledFileIsRefusedLikeAnUncompilableOne) {
    // Lua 5.1 does not check precompiled code: settings are read from source only.
    lua_State* L = luaL_newstate();
    // Compiles the text without running it and leaves the function on top of the stack, where
    // lua_dump expects it.
    ASSERT_EQ(luaL_loadstring(L, "resolution = {800, 600}"), 0);
    std::string bytecode;
    // Lua hands over the bytecode in pieces, so the writer appends; returning 0 tells it to go on.
    // The lambda captures nothing because only then does it convert to the plain function pointer
    // that Lua takes, and the string travels through the last argument instead.
    lua_dump(
        L,
        [](lua_State*, const void* bytes, std::size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
            return 0;
        },
        &bytecode);
    lua_close(L);
    test::TempDir dir;
    // The second text hides the bytecode behind a first line that the reader skips, so the test
    // for precompiled code has to look at what follows that line. Had either one run, the width
    // would be 800.
    for (const std::string& text : {bytecode, "#!/usr/bin/lua\n" + bytecode}) {
        ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"), text));
        const AppConfig config = readConfig(dir.file("config.lua"));
        EXPECT_EQ(config.captureWidth, 640);
        EXPECT_EQ(config.scriptName, "");
    }
}

TEST(Config, AssetKeySuffixTakenOnlyWhenValid) {
    struct Case {
        const char* line;
        const char* expected;
    };
    // The order counts: the first row sets the suffix, the next four must leave it alone, and the
    // last shows that a valid one still replaces it. Two characters are too few and four too many,
    // so the length has to be exactly 3.
    const Case cases[] = {
        {"assetKeySuffix = 'XyZ'", "XyZ"},
        {"assetKeySuffix = 'ab'", "XyZ"},    // too short: ignored, the earlier one stays
        {"assetKeySuffix = 'abcd'", "XyZ"},  // too long
        {"assetKeySuffix = 'a\\tb'", "XyZ"}, // not printable
        {"assetKeySuffix = 123", "XyZ"},     // not a string
        {"assetKeySuffix = 'tsv'", "tsv"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"), c.line));
        // The returned config is not needed: the suffix lands in state shared by the process,
        // which is how it survives from one row to the next.
        readConfig(dir.file("config.lua"));
        EXPECT_EQ(assetKeySuffix(), c.expected) << c.line;
    }
    // Other tests in this process would otherwise go on with the last row's suffix.
    setAssetKeySuffix(defaultAssetKeySuffix);
}

TEST(Config, TrackingSwitchesOnlyABooleanChanges) {
    struct Key {
        const char* name;
        // A pointer to member lets the same rows run against both switches.
        bool AppConfig::*field;
    };
    const Key keys[] = {{"refineMarkers", &AppConfig::refineMarkers}, {"stablePoses", &AppConfig::stablePoses}};
    struct Case {
        const char* value; // nullptr: the key is not set
        bool expected;
    };
    // Both switches are on by default, so only a real false can turn one off. In the last two rows
    // true means that the value was ignored, not that it was read as true.
    const Case cases[] = {
        {nullptr, true},
        {"false", false},
        {"true", true},
        {"0", true},       // a number is no boolean
        {"'false'", true}, // nor is a text
    };
    for (const Key& key : keys) {
        for (const Case& c : cases) {
            const std::string text = c.value ? std::string(key.name) + " = " + c.value : "";
            test::TempDir dir;
            ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"), text));
            // The member access in key.field binds tighter than .*, so this picks the field named
            // by the key out of the returned config.
            EXPECT_EQ(readConfig(dir.file("config.lua")).*key.field, c.expected) << key.name << ": " << text;
        }
    }
}

TEST(Config, ChunkRunsWithoutStandardLibraries) {
    // Only after the chunk has run are the libraries opened; a chunk that looks for them sees nil.
    test::TempDir dir;
    // Were the libraries open, string would be a table, the condition would fail and the name
    // would stay "ar.dat".
    ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"), "if string == nil then script = 'nolibs' end"));
    EXPECT_EQ(readConfig(dir.file("config.lua")).scriptName, "nolibs");
}

// Converting a double outside the range of int, or NaN, is undefined in C++, so those values need
// their own results: the nearest limit, and 0 for NaN. 2147483647.9 is above INT_MAX only by its
// fraction and still has to give INT_MAX.
TEST(Config, TruncationTowardZero) {
    const struct {
        double in;
        int out;
    } cases[] = {{1.9, 1},
                 {-0.5, 0},
                 {-1.9, -1},
                 {2147483647.9, INT_MAX},
                 {-2147483648.0, INT_MIN},
                 {1e300, INT_MAX},
                 {-1e300, INT_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(truncateToInt(c.in), c.out) << c.in;
    }
}

} // namespace
} // namespace tessivo

namespace tessivo {
namespace {

// cameraCalibration: taken whole when complete and valid; otherwise refused with the reason, and
// the default camera stays.
struct CalibrationCase {
    const char* name;
    std::string text;
    bool taken;
    // Stays empty both when the calibration is taken and when the key is absent, so together with
    // taken it tells three outcomes apart: used, not given and refused.
    std::string problem;
};

void PrintTo(const CalibrationCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibrationTable : public ::testing::TestWithParam<CalibrationCase> {};

// Checks the value and the reason together, so a refusal without a reason fails, and so does a
// reason beside a calibration that was taken.
TEST_P(CalibrationTable, TakesAValidCalibrationAndNamesWhatIsWrongWithABadOne) {
    const CalibrationCase& c = GetParam();
    test::TempDir dir;
    ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"), c.text));
    const AppConfig config = readConfig(dir.file("config.lua"));
    EXPECT_EQ(config.cameraCalibration.has_value(), c.taken);
    EXPECT_EQ(config.cameraCalibrationProblem, c.problem);
}

// Types are tested more strictly here than for screenX: the text '600' is refused. In Lua 0/0 is
// NaN and 1/0 is infinity; infinity is above 0, yet it is refused as well. Only fx and fy must be
// above 0, and a centre of 0 is accepted. The distortion list may be absent or short, but six
// values are too many. The reasons are compared word for word, so a changed message needs a change
// here.
INSTANTIATE_TEST_SUITE_P(
    Config, CalibrationTable,
    ::testing::Values(
        CalibrationCase{"absent", "resolution = {640, 480}", false, ""},
        CalibrationCase{"complete", "cameraCalibration = {fx = 612.3, fy = 611.8, cx = 318.2, cy = 241.5, "
                                    "distortion = {0.08, -0.21, 0, 0, 0.1}}",
                        true, ""},
        CalibrationCase{"withoutDistortion", "cameraCalibration = {fx = 600, fy = 600, cx = 320, cy = 240}", true,
                        ""},
        CalibrationCase{"fourCoefficients", "cameraCalibration = {fx = 600, fy = 600, cx = 0, cy = 0, "
                                            "distortion = {-0.2, 0, 0, 0}}",
                        true, ""},
        CalibrationCase{"notATable", "cameraCalibration = 600", false, "it must be a table"},
        CalibrationCase{"missingFy", "cameraCalibration = {fx = 600, cx = 320, cy = 240}", false,
                        "fy must be a number above 0"},
        CalibrationCase{"textFx", "cameraCalibration = {fx = '600', fy = 600, cx = 320, cy = 240}", false,
                        "fx must be a number above 0"},
        CalibrationCase{"zeroFx", "cameraCalibration = {fx = 0, fy = 600, cx = 320, cy = 240}", false,
                        "fx must be a number above 0"},
        CalibrationCase{"negativeFy", "cameraCalibration = {fx = 600, fy = -1, cx = 320, cy = 240}", false,
                        "fy must be a number above 0"},
        CalibrationCase{"nanCx", "cameraCalibration = {fx = 600, fy = 600, cx = 0/0, cy = 240}", false,
                        "cx must be a number"},
        CalibrationCase{"infiniteFx", "cameraCalibration = {fx = 1/0, fy = 600, cx = 320, cy = 240}", false,
                        "fx must be a number above 0"},
        CalibrationCase{"sixCoefficients", "cameraCalibration = {fx = 600, fy = 600, cx = 320, cy = 240, "
                                           "distortion = {0, 0, 0, 0, 0, 0}}",
                        false, "distortion must hold at most 5 numbers (k1, k2, p1, p2, k3)"},
        CalibrationCase{"textCoefficient", "cameraCalibration = {fx = 600, fy = 600, cx = 320, cy = 240, "
                                           "distortion = {0.1, 'x'}}",
                        false, "distortion must hold numbers only"},
        CalibrationCase{"distortionNotAList", "cameraCalibration = {fx = 600, fy = 600, cx = 320, cy = 240, "
                                              "distortion = 0.1}",
                        false, "distortion must be a list of numbers"}),
    [](const ::testing::TestParamInfo<CalibrationCase>& info) { return std::string(info.param.name); });

TEST(Calibration, ValuesArriveInTheirFieldsAndARefusalIsLoggedOnce) {
    test::TempDir dir;
    ASSERT_TRUE(test::writeTextFile(dir.file("config.lua"),
                                    "cameraCalibration = {fx = 612.5, fy = 611.75, cx = 318.25, cy = 241.5, "
                                    "distortion = {0.08, -0.21, 0.001}}"));
    const AppConfig config = readConfig(dir.file("config.lua"));
    ASSERT_TRUE(config.cameraCalibration);
    EXPECT_EQ(config.cameraCalibration->fx, 612.5);
    EXPECT_EQ(config.cameraCalibration->fy, 611.75);
    EXPECT_EQ(config.cameraCalibration->cx, 318.25);
    EXPECT_EQ(config.cameraCalibration->cy, 241.5);
    // Three coefficients were given; the other two are filled with 0. Exact comparison works
    // because Lua keeps its numbers as doubles.
    EXPECT_EQ(config.cameraCalibration->distortion, (std::array<double, 5>{0.08, -0.21, 0.001, 0, 0}));

    // From here the whole program runs, since the warning is written to its log and not returned
    // by readConfig. The frame limit makes it end by itself.
    const test::SceneDir scene("cameraCalibration = {fx = 0, fy = 600, cx = 320, cy = 240}\n");
    const test::RunResult result = scene.run({"-quitafterframe:2"});
    EXPECT_TRUE(result.exited) << result.err;
    const std::vector<std::string> log = scene.log();
    // The text in brackets is the reason that the zeroFx row expects, so both places have to
    // change together.
    const std::string warning = "WARNING: cameraCalibration in config.lua is not used (fx must be a number above "
                                "0); the default camera is used";
    const int at = test::findLine(log, warning);
    ASSERT_GE(at, 1);
    // The check below looks two lines back, so a smaller index would read before the start of the
    // log.
    ASSERT_GE(at, 2);
    EXPECT_EQ(log[static_cast<std::size_t>(at - 2)], "INFO: read config.lua...OK");
    // Searching on from the next line shows that the warning is not repeated later in the run, for
    // instance with each frame.
    EXPECT_EQ(test::findLine(log, warning, at + 1), -1);
}

} // namespace
} // namespace tessivo
