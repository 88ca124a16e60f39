#pragma once
// The demo's pictures: its two marker designs (black border a quarter of the side wide on every
// edge, an asymmetric glyph inside), their printable sheets, and the plain title and logo bitmaps.
#include <opencv2/core.hpp>

namespace tessivo::demo {

// Number of demo markers.
inline constexpr int demoMarkerCount = 2;
// Grid cells along a marker's side; the border is borderCells wide on every edge.
inline constexpr int markerGridCells = 16;
inline constexpr int markerBorderCells = 4;

// Marker picture `which` (0 or 1) as a 64 x 64 CV_8UC3 picture, row 0 = top as printed: black
// border, white inner square, black glyph. Any other index gives an empty Mat.
cv::Mat makeDemoMarkerPicture(int which);

// A printable sheet of one marker: the picture scaled by nearest neighbour to sidePixels, centred on
// white paper with marginPixels on every edge, and a thin grey cutting frame at the paper's edge.
cv::Mat makePrintableMarker(const cv::Mat& picture, int sidePixels, int marginPixels);

// The title picture shown during start-up (CV_8UC3, 320 x 120).
cv::Mat makeTitlePicture();

// The small logo for a corner of the window (CV_8UC3, 96 x 48).
cv::Mat makeLogoPicture();

} // namespace tessivo::demo
