/*
 * Turns sightings of a chessboard into camera intrinsics, and draws the board that has to be
 * printed for it. Corner lists found in single pictures are collected by the caller and solved
 * together, and the result is then formatted as configuration text. Finding and solving share one
 * corner order, row by row, so that the n-th image point belongs to the n-th board point. The
 * raster and PDF boards use the same layout, with one square more than the inner corners each way
 * and a white margin one square wide. No state is kept between calls, and failure comes back as an
 * empty optional.
 */
#include "tools/calibrate/calibration.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace tessivo::calibrate {

std::optional<std::vector<cv::Point2f>> findChessboard(const cv::Mat& picture, const Chessboard& board) {
    // OpenCV's chessboard search accepts only 8-bit pictures, so other depths are turned away here
    // instead of raising an exception.
    if (picture.empty() || picture.depth() != CV_8U) {
        return std::nullopt;
    }
    cv::Mat grey;
    if (picture.channels() == 3) {
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    } else if (picture.channels() == 1) {
        // Assigning a cv::Mat shares the pixels, so nothing is copied; grey is only read from here
        // on.
        grey = picture;
    } else {
        return std::nullopt;
    }
    std::vector<cv::Point2f> corners;
    const cv::Size pattern(board.innerColumns, board.innerRows);
    // The fast check gives up early on pictures without a board, which matters when this runs on
    // each frame of a live camera.
    if (!cv::findChessboardCorners(grey, pattern, corners,
                                   cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE |
                                       cv::CALIB_CB_FAST_CHECK)) {
        return std::nullopt;
    }
    // The search window reaches 5 pixels to each side of a corner (11 x 11), and (-1, -1) means no
    // dead zone in its middle. Refinement stops after 40 rounds or once a corner moves less than
    // 0.001 pixel.
    cv::cornerSubPix(grey, corners, cv::Size(5, 5), cv::Size(-1, -1),
                     cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 40, 0.001));
    return corners;
}

std::optional<CalibrationResult> calibrateFromViews(const std::vector<std::vector<cv::Point2f>>& views,
                                                    cv::Size pictureSize, const Chessboard& board) {
    if (static_cast<int>(views.size()) < minimumViews || pictureSize.area() <= 0) {
        return std::nullopt;
    }
    // The board in its own units (one square = 1): the focal lengths do not depend on them.
    std::vector<cv::Point3f> boardPoints;
    // Columns run fastest, matching the order of the found corners. A 9 x 6 board gives 54 points
    // from (0, 0, 0) to (8, 5, 0), all in the plane z = 0.
    for (int row = 0; row < board.innerRows; ++row) {
        for (int column = 0; column < board.innerColumns; ++column) {
            boardPoints.emplace_back(static_cast<float>(column), static_cast<float>(row), 0.0f);
        }
    }
    // OpenCV wants one list of board points for each view, so the same list is repeated.
    const std::vector<std::vector<cv::Point3f>> objectPoints(views.size(), boardPoints);
    cv::Mat matrix, distortion;
    std::vector<cv::Mat> rotations, translations;
    CalibrationResult result;
    try {
        // With k3 fixed and no initial guess supplied, k3 stays at 0. The rotations and
        // translations of the views are required outputs but are not used further.
        result.reprojectionError = cv::calibrateCamera(objectPoints, views, pictureSize, matrix, distortion,
                                                       rotations, translations, cv::CALIB_FIX_K3);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    result.pictureSize = pictureSize;
    result.views = static_cast<int>(views.size());
    result.fx = matrix.at<double>(0, 0);
    result.fy = matrix.at<double>(1, 1);
    result.cx = matrix.at<double>(0, 2);
    result.cy = matrix.at<double>(1, 2);
    // Copies at most five coefficients; if OpenCV returns fewer, the rest keep their initial 0.
    for (int i = 0; i < 5 && i < static_cast<int>(distortion.total()); ++i) {
        result.distortion[static_cast<std::size_t>(i)] = distortion.at<double>(i);
    }
    return result;
}

std::string configLines(const CalibrationResult& r) {
    char text[512];
    // The leading two dashes make the first line a Lua comment, so the whole text can be pasted
    // into the configuration. snprintf cuts the text at the buffer's size and never writes past
    // it.
    std::snprintf(text, sizeof text,
                  "-- tessivo-calibrate: %d views of %d x %d, reprojection error %.3f pixels\n"
                  "resolution = {%d, %d}\n"
                  "cameraCalibration = {fx = %.3f, fy = %.3f, cx = %.3f, cy = %.3f,\n"
                  "                     distortion = {%.6f, %.6f, %.6f, %.6f, %.6f}}\n",
                  r.views, r.pictureSize.width, r.pictureSize.height, r.reprojectionError, r.pictureSize.width,
                  r.pictureSize.height, r.fx, r.fy, r.cx, r.cy, r.distortion[0], r.distortion[1], r.distortion[2],
                  r.distortion[3], r.distortion[4]);
    return text;
}

cv::Mat chessboardPicture(const Chessboard& board, double squareMillimetres, int dotsPerInch) {
    // Rounded to whole pixels so that all squares are equal: 25 mm at 300 dpi is 295.28, hence
    // 295. Very small requests are raised to 4 pixels.
    const int square = std::max(4, static_cast<int>(std::lround(squareMillimetres * dotsPerInch / 25.4)));
    const int columns = board.innerColumns + 1;
    const int rows = board.innerRows + 1;
    // The two extra squares each way are the white margin. The default board has 10 x 7 squares,
    // so at 295 pixels the picture is 3540 x 2655.
    cv::Mat picture((rows + 2) * square, (columns + 2) * square, CV_8UC1, cv::Scalar(255));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if ((row + column) % 2 == 0) {
                picture(cv::Rect((column + 1) * square, (row + 1) * square, square, square)).setTo(0);
            }
        }
    }
    return picture;
}

std::string chessboardPdf(const Chessboard& board, double squareMillimetres) {
    // Not rounded to dots as in the picture: 25 mm is 70.866 points, and the page of the default
    // board is 850.394 x 637.795 points.
    const double square = squareMillimetres * 72.0 / 25.4; // points
    const int columns = board.innerColumns + 1;
    const int rows = board.innerRows + 1;
    const double width = (columns + 2) * square;
    const double height = (rows + 2) * square;
    std::ostringstream content;
    content.setf(std::ios::fixed);
    content.precision(3);
    // Sets the fill colour to black; the rectangles below only add to one path, which a single f
    // operator fills at the end.
    content << "0 g\n";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if ((row + column) % 2 == 0) {
                // PDF's y runs upward from the bottom of the page.
                content << (column + 1) * square << ' ' << height - (row + 2) * square << ' ' << square << ' '
                        << square << " re\n";
            }
        }
    }
    content << "f\n";
    const std::string stream = content.str();
    std::ostringstream media;
    media.setf(std::ios::fixed);
    media.precision(3);
    media << "[0 0 " << width << ' ' << height << ']';
    // Object i is written with number i + 1, and the references (2 0 R, 3 0 R, 4 0 R) rely on
    // that, so the order must not change.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + media.str() + " /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        // The cross-reference table needs each object's byte position, so it is taken just before
        // the object is appended.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = pdf.size();
    // Entry 0 is the head of the free list that the format requires, hence a count one above the
    // number of objects.
    pdf += "xref\n0 " + std::to_string(std::size(objects) + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes, so the space before the newline has to stay.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(std::size(objects) + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

} // namespace tessivo::calibrate
