/*
 * Draws the demo's flat pictures in code: markers, a print sheet, a title card and a logo. A
 * marker is painted cell by cell from a character grid, and makePrintableMarker can then enlarge
 * it and surround it with paper. The title and the logo need no input and share one pair of
 * colours, swapped between background and accent.
 */
#include "tools/demo/demo_pictures.h"

#include <opencv2/imgproc.hpp>

#include <array>

namespace tessivo::demo {
namespace {

// Both glyph tables need this many rows and characters per row, as the drawing loops index them up
// to this bound.
constexpr int innerCells = markerGridCells - 2 * markerBorderCells;

// The glyphs inside the white square, '#' black, drawn in blocks of 2 x 2 cells so they stay bold
// when printed small. They were chosen so that the correlation of either with its own quarter turns
// and with every turn of the other stays near 0.36, well below the identification score.
constexpr std::array<const char*, innerCells> glyphA = {
    "..##....", //
    "..##....", //
    "....##..", //
    "....##..", //
    "..######", //
    "..######", //
    "########", //
    "########", //
};
constexpr std::array<const char*, innerCells> glyphB = {
    "....####", //
    "....####", //
    "..##....", //
    "..##....", //
    "####....", //
    "####....", //
    "########", //
    "########", //
};

} // namespace

// The canvas starts black and only cells without '#' turn white, so the border needs no drawing.
// An index out of range gives an empty picture, which cv::resize in makePrintableMarker would
// reject.
cv::Mat makeDemoMarkerPicture(int which) {
    if (which < 0 || which >= demoMarkerCount) {
        return {};
    }
    const auto& glyph = which == 0 ? glyphA : glyphB;
    // This is an integer division, so the cells fill the picture only if the grid count divides
    // 64.
    constexpr int cellPixels = 64 / markerGridCells;
    cv::Mat picture(64, 64, CV_8UC3, cv::Scalar::all(0));
    for (int y = 0; y < innerCells; ++y) {
        for (int x = 0; x < innerCells; ++x) {
            if (glyph[static_cast<std::size_t>(y)][x] != '#') {
                const cv::Rect cell((markerBorderCells + x) * cellPixels,
                                    (markerBorderCells + y) * cellPixels, cellPixels, cellPixels);
                picture(cell).setTo(cv::Scalar::all(255));
            }
        }
    }
    return picture;
}

// Nearest-neighbour scaling keeps the cell edges hard. A side of 400 with a margin of 50 gives a
// 500 pixel sheet; with no margin the grey outline would run over the marker itself.
cv::Mat makePrintableMarker(const cv::Mat& picture, int sidePixels, int marginPixels) {
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(sidePixels, sidePixels), 0, 0, cv::INTER_NEAREST);
    const int paperSide = sidePixels + 2 * marginPixels;
    cv::Mat sheet(paperSide, paperSide, CV_8UC3, cv::Scalar::all(255));
    scaled.copyTo(sheet(cv::Rect(marginPixels, marginPixels, sidePixels, sidePixels)));
    cv::rectangle(sheet, cv::Rect(0, 0, paperSide, paperSide), cv::Scalar::all(200), 1);
    return sheet;
}

cv::Mat makeTitlePicture() {
    cv::Mat title(120, 320, CV_8UC3, cv::Scalar(90, 40, 20));
    cv::rectangle(title, cv::Rect(4, 4, 312, 112), cv::Scalar(40, 170, 250), 3);
    cv::putText(title, "TESSIVO", cv::Point(52, 66), cv::FONT_HERSHEY_DUPLEX, 1.6, cv::Scalar(255, 255, 255),
                2, cv::LINE_AA);
    cv::putText(title, "augmented reality demo", cv::Point(62, 98), cv::FONT_HERSHEY_SIMPLEX, 0.6,
                cv::Scalar(40, 170, 250), 1, cv::LINE_AA);
    return title;
}

cv::Mat makeLogoPicture() {
    cv::Mat logo(48, 96, CV_8UC3, cv::Scalar(40, 170, 250));
    cv::rectangle(logo, cv::Rect(3, 3, 42, 42), cv::Scalar(90, 40, 20), cv::FILLED);
    cv::putText(logo, "T", cv::Point(12, 38), cv::FONT_HERSHEY_DUPLEX, 1.2, cv::Scalar(255, 255, 255), 2,
                cv::LINE_AA);
    cv::putText(logo, "AR", cv::Point(52, 32), cv::FONT_HERSHEY_SIMPLEX, 0.7, cv::Scalar(90, 40, 20), 2,
                cv::LINE_AA);
    return logo;
}

} // namespace tessivo::demo
