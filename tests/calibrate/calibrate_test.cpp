// tessivo-calibrate on generated pictures of a chessboard taken by a camera of known geometry.
#include "app/config/config.h"
#include "tests/support/test_support.h"
#include "tools/calibrate/calibration.h"
#include "tools/scenegen/scene_generator.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace tessivo {
namespace {

// The values are far enough apart for the tolerances below to tell them apart. Swapping fx and fy
// is an error of 8 against about 6 allowed, and assuming the centre of a 640 x 480 picture misses
// cx by 11 and cy by 3.5 against 2.
const scenegen::SceneCamera kCamera{620.0, 612.0, 331.0, 236.5, {-0.15, 0.05, 0.0, 0.0, 0.0}};
constexpr int kViews = 15;
// Counts inner corners, not squares: 9 x 6 corners belong to a board of 10 x 7 squares.
const calibrate::Chessboard kBoard{9, 6};

// The board to print, padded with white to a square (the scene generator's markers are square).
cv::Mat squareBoardPicture() {
    const cv::Mat board = calibrate::chessboardPicture(kBoard, 10.0, 100); // 39-pixel squares
    // With a border of one white square the board is 12 x 9 squares, or 468 x 351 pixels. The side
    // becomes 468 and the board sits 58 rows down.
    const int side = std::max(board.cols, board.rows);
    cv::Mat square(side, side, CV_8UC3, cv::Scalar::all(255));
    cv::Mat colour;
    // copyTo does not convert channels, so the grey board must have three before it goes into the
    // colour square.
    cv::cvtColor(board, colour, cv::COLOR_GRAY2BGR);
    colour.copyTo(square(cv::Rect((side - board.cols) / 2, (side - board.rows) / 2, board.cols, board.rows)));
    return square;
}

// Views of the board from around the camera: tilted up to 35 degrees, off the centre.
void writeViews(const std::string& folder, const char* pattern) {
    const cv::Mat picture = squareBoardPicture();
    for (int v = 0; v < kViews; ++v) {
        // One turn in 15 steps of 24 degrees. The multiples 1, 2 and 3 of the phase keep the
        // angles and offsets from changing in step; calibration needs differently tilted views to
        // separate focal length from distance. View 0 gets angles 0, 30, 0 and offsets 60, 0, 700.
        const double phase = 2.0 * 3.14159265358979 * v / kViews;
        scenegen::SceneSpec spec;
        spec.camera = kCamera;
        scenegen::SceneMarker board;
        board.picture = picture;
        board.side = 300.0f;
        board.margin = 0.05f;
        board.pose = scenegen::poseFromAngles(35.0 * std::sin(phase), 30.0 * std::cos(phase * 2.0),
                                              10.0 * std::sin(phase * 3.0), 60.0 * std::cos(phase),
                                              40.0 * std::sin(phase), 620.0 + 80.0 * std::cos(phase * 3.0));
        spec.markers.push_back(board);
        spec.effects.noiseSigma = 2.0;
        spec.effects.blurSigma = 0.5;
        // Each view has its own noise, yet a rerun draws the same pictures.
        spec.effects.seed = static_cast<std::uint32_t>(v + 1);
        char name[64];
        std::snprintf(name, sizeof name, pattern, v);
        // A failed assertion leaves only this helper, not the calling test, and requires it to
        // return void.
        ASSERT_TRUE(cv::imwrite(folder + "/" + name, scenegen::renderScene(spec).displayImage));
    }
}

// Runs the tool; its standard output.
std::string runTool(const std::string& arguments, int& status) {
    // Standard error is merged in, so the text returned also holds the tool's failure messages.
    const std::string command = std::string(TESSIVO_CALIBRATE_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    // A line longer than the buffer arrives in pieces, which appending joins again. Without a pipe
    // the loop is skipped and status becomes -1.
    while (pipe && fgets(buffer, sizeof buffer, pipe)) {
        out += buffer;
    }
    // This is the raw wait status, not the exit code: exit code 1 typically shows as 256. Compare
    // it with 0 only.
    status = pipe ? pclose(pipe) : -1;
    return out;
}

// The calibration that the written config.lua lines give the viewer.
void expectKnownCamera(const std::string& configFile, const std::string& out) {
    // Going through readConfig checks that the written lines parse as configuration, not just that
    // the numbers are right. The assertion must precede the dereference of the optional.
    const AppConfig config = readConfig(configFile);
    ASSERT_TRUE(config.cameraCalibration) << config.cameraCalibrationProblem << "\n" << out;
    const CameraCalibration& c = *config.cameraCalibration;
    std::printf("recovered fx %.2f fy %.2f cx %.2f cy %.2f k1 %.4f k2 %.4f (true %.1f %.1f %.1f %.1f %.2f %.2f)\n",
                c.fx, c.fy, c.cx, c.cy, c.distortion[0], c.distortion[1], kCamera.fx, kCamera.fy, kCamera.cx,
                kCamera.cy, kCamera.distortion[0], kCamera.distortion[1]);
    EXPECT_NEAR(c.fx, kCamera.fx, 0.01 * kCamera.fx);
    EXPECT_NEAR(c.fy, kCamera.fy, 0.01 * kCamera.fy);
    EXPECT_NEAR(c.cx, kCamera.cx, 2.0);
    EXPECT_NEAR(c.cy, kCamera.cy, 2.0);
    // The written file also has to carry the picture size, since fx, fy, cx and cy are in pixels
    // of that size.
    EXPECT_EQ(config.captureWidth, 640);
    EXPECT_EQ(config.captureHeight, 480);
    const std::size_t line = out.find("reprojection error: ");
    ASSERT_NE(line, std::string::npos) << out;
    // The error's value is printed for the test log but not judged; only the presence of its line
    // is required.
    std::printf("%s\n", out.substr(line, out.find('\n', line) - line).c_str());
}

TEST(Calibrate, PicturesOfTheBoardGiveTheCamerasGeometry) {
    test::TempDir dir;
    writeViews(dir.path(), "view_%02d.png");
    // A file that is no picture must neither stop the run nor add to the count of boards found.
    ASSERT_TRUE(test::writeTextFile(dir.file("notes.txt"), "not a picture"));
    int status = -1;
    const std::string out = runTool("pictures " + dir.path() + " --write " + dir.file("config.lua"), status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(test::countOf(out, "board found"), static_cast<std::size_t>(kViews)) << out;
    expectKnownCamera(dir.file("config.lua"), out);
}

TEST(Calibrate, AClipStandsInForTheCameraAndViewsAreCounted) {
    test::TempDir dir;
    writeViews(dir.path(), "%04d.png");
    int status = -1;
    // The clip pattern has to match the names writeViews was given. Asking for 12 views with 15
    // pictures leaves room for some to be passed over.
    const std::string out = runTool("camera 'clip:" + dir.path() + "/%04d.png@30' --views 12 --no-preview --write " +
                                        dir.file("config.lua"),
                                    status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(test::contains(out, "view 12 of 12 taken")) << out;
    expectKnownCamera(dir.file("config.lua"), out);
}

TEST(Calibrate, TooFewViewsFailWithAMessage) {
    test::TempDir dir;
    // A readable picture of even grey: the run fails for want of views, not because a file can't
    // be loaded.
    ASSERT_TRUE(cv::imwrite(dir.file("blank.png"), cv::Mat(480, 640, CV_8UC1, cv::Scalar(128))));
    int status = -1;
    const std::string out = runTool("pictures " + dir.path(), status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(test::contains(out, "calibration needs at least 3 views")) << out;
}

TEST(Calibrate, ThePrintableBoardHasItsSizeAndIsFound) {
    test::TempDir dir;
    int status = -1;
    const std::string out = runTool("board " + dir.file("board.png") + " --pdf " + dir.file("board.pdf") +
                                        " --square-mm 25 --dpi 300",
                                    status);
    ASSERT_EQ(status, 0) << out;
    const cv::Mat board = cv::imread(dir.file("board.png"), cv::IMREAD_GRAYSCALE);
    const int square = 295; // 25 mm at 300 dpi
    // 25 / 25.4 * 300 is 295.3, rounded to 295. The 12 x 9 squares are the 10 x 7 of the board
    // plus one white square on each side, giving 3540 x 2655 pixels.
    EXPECT_EQ(board.cols, 12 * square);
    EXPECT_EQ(board.rows, 9 * square);
    cv::Mat small;
    // A fifth of the size leaves 59-pixel squares; INTER_AREA averages the pixels it merges, which
    // keeps the edges clean.
    cv::resize(board, small, cv::Size(), 0.2, 0.2, cv::INTER_AREA);
    EXPECT_TRUE(calibrate::findChessboard(small, kBoard));
    // The page is 300 x 225 mm. At 72 points to the inch, 300 / 25.4 * 72 is 850.394 and 225 /
    // 25.4 * 72 is 637.795.
    const std::string pdf = test::readTextFile(dir.file("board.pdf"));
    EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_EQ(test::countOf(pdf, " re\n"), 35u); // half of the 10 x 7 squares are black
    // 12 x 9 squares of 25 mm in points.
    EXPECT_TRUE(test::contains(pdf, "/MediaBox [0 0 850.394 637.795]")) << pdf.substr(0, 400);
}

} // namespace
} // namespace tessivo
