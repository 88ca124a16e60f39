#pragma once
// Marker pictures and printable sheets: the square with its black border, the 64 x 64 picture a
// script registers, a page with the square at an exact printed size and cut marks, as PNG and PDF.
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace tessivo::marker_tools {

// The border width, as a fraction of the square's side, that make adds around a picture without one.
inline constexpr double defaultBorderFraction = 0.25;

struct SheetOptions {
    double sideMillimetres = 80.0;   // printed side of the whole square, border included
    int dotsPerInch = 300;
    double marginMillimetres = 10.0; // white paper around the square, where the cut marks go
    std::string label;               // printed under the square
};

// True when the picture's outer eighth on every edge is dark (mean grey below 80 of 255) and the
// inside holds something light: a picture that is already a whole marker square.
bool hasDarkBorder(const cv::Mat& bgr);

// The picture (CV_8UC3) scaled into the white inside of a black square whose border is
// borderFraction of the side on each edge. Output side: max(width, height) / (1 - 2 fraction).
cv::Mat addBorder(const cv::Mat& inner, double borderFraction);

// A new 64 x 64 marker: 6 x 6 black and white cells inside a black border an eighth of the side,
// the first of seed's candidates that scores below 0.25 against its own quarter turns and every
// turn of the unlike patterns (else the one that scores least).
cv::Mat generatePattern(unsigned seed, const std::vector<cv::Mat>& unlike = {});

// The 64 x 64 picture to register: the square scaled by nearest neighbour, as the registry does.
cv::Mat registerPicture(const cv::Mat& square);

// A white page holding the square at sideMillimetres (nearest-neighbour scaling, so edges stay
// sharp), margins, cut marks at the four corners and the label.
cv::Mat printSheet(const cv::Mat& square, const SheetOptions& options);

// Pixels of a length in millimetres at dpi.
int millimetresToPixels(double millimetres, int dotsPerInch);

// Writes the sheet as a one-page PDF whose page is the sheet at dpi (so it prints at true size
// with scaling off). Returns false with a reason in error.
bool writeSheetPdf(const std::string& path, const cv::Mat& sheet, int dotsPerInch, std::string& error);

} // namespace tessivo::marker_tools
