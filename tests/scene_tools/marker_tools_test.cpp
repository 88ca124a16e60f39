// tessivo-marker: printable sheets at true size, and the comparison with the tracker's score.
#include "tests/scene_tools/scene_fixture.h"
#include "tests/support/test_support.h"
#include "tools/marker/marker_compare.h"
#include "tools/marker/marker_sheet.h"
#include "tracking/marker_identification.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <sys/wait.h>

namespace tessivo::test {
namespace {

using namespace marker_tools;

// Runs the tool through the shell inside the folder, so that relative names in the arguments land
// there. Both output streams go to tool.txt in the same folder and come back in output. The result
// is the exit code, or -1 when the tool did not exit normally. The arguments are not quoted, so
// the shell splits them at spaces.
int runMarkerTool(const std::string& folder, const std::string& arguments, std::string& output) {
    const std::string log = folder + "/tool.txt";
    const std::string command = "cd '" + folder + "' && '" TESSIVO_MARKER_TOOL "' " + arguments + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    output = readTextFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives three channels in BGR order whatever the PNG holds, and an empty Mat if the bytes cannot
// be decoded.
cv::Mat decodePng(const std::string& bytes) {
    return cv::imdecode(std::vector<unsigned char>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
}

// The bounding box of the dark pixels of a sheet's square (cut marks lie outside it, text below).
cv::Rect darkSquare(const cv::Mat& sheet, int margin, int gap) {
    cv::Mat grey;
    cv::cvtColor(sheet, grey, cv::COLOR_BGR2GRAY);
    cv::Mat dark = grey < 128;
    const int side = sheet.cols - 2 * margin;
    // The search window reaches half a gap beyond the square on each side, so a square slightly
    // too large or shifted is noticed, not cropped to the expected size. At 300 dpi the margin is
    // 118 and the gap 12 pixels, so the window starts at 112. Adding the start to the box turns it
    // back into sheet coordinates.
    const int from = margin - gap / 2;
    return cv::boundingRect(dark(cv::Rect(from, from, side + gap, side + gap))) + cv::Point(from, from);
}

TEST(MarkerMake, TheSheetHoldsTheSquareAtItsPrintedSize) {
    struct Case {
        double side;
        int dpi;
        int sidePixels;
    };
    // Pixels are millimetres / 25.4 x dpi, rounded to the nearest: 80 / 25.4 x 300 = 944.9 gives
    // 945, 50 mm at 150 dpi is 295.3 and gives 295, and 120 mm at 600 dpi is 2834.6 and gives
    // 2835.
    const Case cases[] = {{80, 300, 945}, {50, 150, 295}, {120, 600, 2835}};
    for (const Case& c : cases) {
        TempDir folder;
        std::string output;
        char args[128];
        std::snprintf(args, sizeof args, "make --side %g --dpi %d --generate 5 mine", c.side, c.dpi);
        ASSERT_EQ(runMarkerTool(folder.path(), args, output), 0) << output;
        const cv::Mat sheet = cv::imread(folder.file("mine_print.png"));
        const int margin = millimetresToPixels(10.0, c.dpi);
        ASSERT_EQ(sheet.cols, c.sidePixels + 2 * margin) << c.dpi;
        // Generated patterns have a black border: the dark square is the whole marker.
        const cv::Rect square = darkSquare(sheet, margin, millimetresToPixels(1.0, c.dpi));
        EXPECT_EQ(square, cv::Rect(margin, margin, c.sidePixels, c.sidePixels)) << c.dpi;
        // The PDF page is the sheet at its dpi.
        const std::string pdf = readTextFile(folder.file("mine_print.pdf"));
        // PDF lengths are in points, 72 to the inch. In the first case the sheet is 945 + 2 x 118
        // = 1181 pixels wide, which makes 1181 x 72 / 300 = 283.440. The text stops after the
        // width, so the height is not compared.
        char mediaBox[64];
        std::snprintf(mediaBox, sizeof mediaBox, "/MediaBox [0 0 %.3f", sheet.cols * 72.0 / c.dpi);
        EXPECT_TRUE(contains(pdf, mediaBox)) << mediaBox;
        // rfind with position 0 can match only at the very start of the file.
        EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
        // The picture to register is the square at 64 x 64.
        const cv::Mat picture = cv::imread(folder.file("mine.png"));
        ASSERT_EQ(picture.size(), cv::Size(64, 64));
        // NORM_INF is the largest difference of any channel, so 0 means the two pictures are
        // identical.
        EXPECT_EQ(cv::norm(picture, generatePattern(5), cv::NORM_INF), 0.0);
    }
}

TEST(MarkerMake, APictureWithoutBorderGetsOneAndOneWithBorderIsKept) {
    // The bar keeps 5 pixels away from the edges, so the picture's own border is white.
    cv::Mat glyph(40, 40, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::rectangle(glyph, cv::Rect(5, 5, 10, 30), cv::Scalar(0, 0, 0), cv::FILLED);
    EXPECT_FALSE(hasDarkBorder(glyph));
    const cv::Mat bordered = addBorder(glyph, defaultBorderFraction);
    EXPECT_EQ(bordered.cols, 80);
    EXPECT_TRUE(hasDarkBorder(bordered));
    // The width grew from 40 to 80, so the border is 20 pixels on each side and (10, 10) lies in
    // it.
    EXPECT_EQ(bordered.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 0));
    // at() takes the row first: row 21, column 40 is row 1, column 20 of the glyph, which is
    // white.
    EXPECT_EQ(bordered.at<cv::Vec3b>(21, 40), cv::Vec3b(255, 255, 255));

    TempDir folder;
    cv::imwrite(folder.file("glyph.png"), glyph);
    std::string output;
    ASSERT_EQ(runMarkerTool(folder.path(), "make glyph.png out", output), 0) << output;
    const cv::Mat picture = cv::imread(folder.file("out.png"));
    // The command has to do the same as the two library steps, border first and then the
    // registered size.
    EXPECT_EQ(cv::norm(picture, registerPicture(bordered), cv::NORM_INF), 0.0);
    // A picture that already is a marker square stays as it is.
    ASSERT_EQ(runMarkerTool(folder.path(), "make out.png again", output), 0) << output;
    // If the border were not recognised, a second one would be added and the pattern would shrink
    // with each run.
    EXPECT_EQ(cv::norm(cv::imread(folder.file("again.png")), picture, cv::NORM_INF), 0.0);
}

TEST(MarkerCompare, ScoresAreTheTrackersCorrelation) {
    const cv::Mat a = decodePng(markerPng(0));
    const cv::Mat b = decodePng(markerPng(1));
    // Each score names its two pictures by their index in the list passed in, and the turn at
    // which they were compared. The score is worked out again with the tracker's own matchScore,
    // and the tolerance allows for rounding only.
    for (const PatternScore& s : comparePatterns({a, b})) {
        const cv::Mat& marker = s.marker == 0 ? a : b;
        const cv::Mat& other = s.other == 0 ? a : b;
        EXPECT_NEAR(s.score, matchScore(marker, turnPattern(other, s.turns)), 1e-9);
    }
}

TEST(MarkerCompare, WarnsAboutPairsAndTurnsThatAreTooAlike) {
    struct Case {
        const char* name;
        std::vector<int> markers; // markerPng seeds
        int exitCode;
        const char* warning;
    };
    // The exit code is 1 as soon as there is a warning. The last case has a single marker, which
    // is still compared with its own turns.
    const Case cases[] = {
        {"distinct", {0, 1}, 0, nullptr},
        {"the same twice", {0, 0}, 1, "one can be taken for the other"},
        {"alike under a turn", {2}, 1, "its corner order can be read wrongly"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        std::string names;
        for (std::size_t i = 0; i < c.markers.size(); ++i) {
            std::string name = "m";
            name += std::to_string(i);
            name += ".png";
            // The first enciphered as in a scene, the others plain: compare reads both.
            if (i == 0) {
                ASSERT_TRUE(writeEncipheredFile(folder.file(name), markerPng(c.markers[i])));
            } else {
                ASSERT_TRUE(writeTextFile(folder.file(name), markerPng(c.markers[i])));
            }
            // The leading space separates the names and also keeps the first one apart from the
            // word compare.
            names += " " + name;
        }
        std::string output;
        EXPECT_EQ(runMarkerTool(folder.path(), "compare" + names, output), c.exitCode) << c.name << "\n" << output;
        if (c.warning) {
            EXPECT_TRUE(contains(output, c.warning)) << c.name << "\n" << output;
        } else {
            EXPECT_FALSE(contains(output, "WARNING")) << c.name << "\n" << output;
        }
        // Holds in each case, because m0.png is the file written enciphered.
        EXPECT_TRUE(contains(output, "m0.png (enciphered)")) << output;
    }
}

} // namespace
} // namespace tessivo::test
