#pragma once
// Camera calibration from views of a printed chessboard: finding the board, OpenCV's
// calibrateCamera, the config.lua lines that give the viewer the result, and the printable board.
#include <opencv2/core.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tessivo::calibrate {

// The printed board: inner corners per row and per column (squares are one more each way).
struct Chessboard {
    int innerColumns = 9;
    int innerRows = 6;
};

// The board's inner corners in a picture (8-bit, 1 or 3 channels), refined to a fraction of a pixel,
// row by row; none when the whole board is not found.
std::optional<std::vector<cv::Point2f>> findChessboard(const cv::Mat& picture, const Chessboard& board);

// A camera's geometry in pixels of its pictures (OpenCV's convention), as config.lua's
// cameraCalibration takes it.
struct CalibrationResult {
    cv::Size pictureSize;
    int views = 0;
    double fx = 0, fy = 0, cx = 0, cy = 0;
    std::array<double, 5> distortion{}; // k1, k2, p1, p2, k3 (k3 kept at 0)
    double reprojectionError = 0;       // RMS over all corners, pixels
};

// The fewest views calibrate accepts.
inline constexpr int minimumViews = 3;

// Calibrates from the corners of views (each found by findChessboard in pictures of pictureSize).
// None with fewer than minimumViews views.
std::optional<CalibrationResult> calibrateFromViews(const std::vector<std::vector<cv::Point2f>>& views,
                                                    cv::Size pictureSize, const Chessboard& board);

// The config.lua lines for the result: a comment with the views and the error, `resolution` and
// `cameraCalibration`.
std::string configLines(const CalibrationResult& result);

// A printable board: squares of squareMillimetres at dotsPerInch with a white margin of one square,
// black first at the top-left. 8-bit, one channel.
cv::Mat chessboardPicture(const Chessboard& board, double squareMillimetres, int dotsPerInch);

// The same board as a one-page PDF whose squares measure squareMillimetres when printed at 100 %.
std::string chessboardPdf(const Chessboard& board, double squareMillimetres);

} // namespace tessivo::calibrate
