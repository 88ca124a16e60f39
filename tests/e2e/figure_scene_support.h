#pragma once
// Pieces of the scenes that bind a figure to a marker of a generated clip and read where the viewer
// drew it: marker and figure files, the probe script's lines, frame dumps.
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace tessivo::test {

// The PNG file bytes of a picture.
std::string pngBytes(const cv::Mat& picture);

// The -dumpframes switch that writes frames into folder.
std::string dumpFramesSwitch(const std::vector<int>& frames, const std::string& folder);

// The pictures the viewer dumped for frames into folder, in that order (empty where missing).
std::vector<cv::Mat> readDumpedFrames(const std::string& folder, const std::vector<int>& frames);

// Lua lines for init: `marker` = the marker picture file, its corners at (-half, half), (-half,
// -half), (half, -half), (half, half) on z = 0 (top-left, bottom-left, bottom-right, top-right).
std::string registerMarkerLines(const std::string& file, double half);

// Writes into folder, enciphered, "quad.x" (a flat quad from -half to half on the marker's plane,
// textured) and its texture "green.png" (plain green).
void writeGreenQuadFigure(const std::string& folder, double half);

// The pixels of the green texture (lit, or darkened in shadow).
cv::Mat greenPixels(const cv::Mat& frame);

// The main of a probe script: binds `figure` to `marker` and prints "bind E X Y Z" (the pose error
// and the figure's origin) every frame.
inline constexpr const char* printingBindMain =
    "function main()\n"
    "  local e = AR.bindFigure(figure, marker)\n"
    "  local x, y, z = AR.getOrigin(figure)\n"
    "  io.write(string.format('bind %.6f %.5f %.5f %.5f\\n', e, x, y, z))\n"
    "end\n";

// One frame's line of printingBindMain.
struct PrintedBind {
    double error = -1.0;
    cv::Vec3d origin;
    bool operator==(const PrintedBind&) const = default;
};

// The "bind" lines of a run's standard output, in order.
std::vector<PrintedBind> readPrintedBinds(const std::string& out);

} // namespace tessivo::test
