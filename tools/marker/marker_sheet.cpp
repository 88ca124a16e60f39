/*
 * Makes marker squares, by bordering a picture or by drawing random cells, and lays a square out
 * as a printable page. A square goes two ways: registerPicture shrinks it to 64 x 64, and
 * printSheet scales it to its printed size, after which writeSheetPdf wraps the sheet in a PDF.
 * printSheet and writeSheetPdf must be given the same dotsPerInch, or the printed size is wrong.
 */
#include "tools/marker/marker_sheet.h"

#include "tools/marker/marker_compare.h"

#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

namespace tessivo::marker_tools {
namespace {

double meanGrey(const cv::Mat& grey, const cv::Rect& area) {
    return cv::mean(grey(area))[0];
}

} // namespace

bool hasDarkBorder(const cv::Mat& bgr) {
    // From 8 pixels up, an eighth of the side is at least one pixel and the inside is not empty.
    if (bgr.empty() || bgr.cols < 8 || bgr.rows < 8) {
        return false;
    }
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const int bx = std::max(1, bgr.cols / 8);
    const int by = std::max(1, bgr.rows / 8);
    const cv::Rect edges[] = {{0, 0, bgr.cols, by}, {0, bgr.rows - by, bgr.cols, by},
                              {0, 0, bx, bgr.rows}, {bgr.cols - bx, 0, bx, bgr.rows}};
    // Each edge is judged by itself, so one light edge is enough to refuse the picture.
    for (const cv::Rect& edge : edges) {
        if (meanGrey(grey, edge) >= 80.0) {
            return false;
        }
    }
    double inside = 0.0;
    // Looks for the brightest inner pixel, so a picture that is dark all over does not count as a
    // marker.
    cv::minMaxLoc(grey(cv::Rect(bx, by, bgr.cols - 2 * bx, bgr.rows - 2 * by)), nullptr, &inside);
    return inside >= 128.0;
}

cv::Mat addBorder(const cv::Mat& inner, double borderFraction) {
    const int innerSide = std::max(inner.cols, inner.rows);
    const int side = static_cast<int>(std::lround(innerSide / (1.0 - 2.0 * borderFraction)));
    const int border = (side - innerSide) / 2;
    cv::Mat square(side, side, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat white(innerSide, innerSide, CV_8UC3, cv::Scalar(255, 255, 255));
    // Copies into a view of white. inner must be CV_8UC3, or copyTo would allocate a new Mat and
    // leave white unchanged.
    inner.copyTo(white(cv::Rect((innerSide - inner.cols) / 2, (innerSide - inner.rows) / 2, inner.cols, inner.rows)));
    white.copyTo(square(cv::Rect(border, border, innerSide, innerSide)));
    return square;
}

// The same seed and unlike pictures give the same marker. Each attempt draws 36 numbers, one per
// cell, before it is judged, so a change to the drawing order or the tests below can change the
// marker a seed stands for.
cv::Mat generatePattern(unsigned seed, const std::vector<cv::Mat>& unlike) {
    constexpr double goodEnoughScore = 0.25;
    constexpr int cells = 6;    // per side, inside the border
    constexpr int cellSide = 8; // pixels: 8 of border, 6 x 8 of cells, 8 of border
    std::mt19937 random(seed);
    cv::Mat best;
    double bestScore = 2.0;
    for (int attempt = 0; attempt < 256; ++attempt) {
        cv::Mat pattern(64, 64, CV_8UC3, cv::Scalar(0, 0, 0));
        int white = 0;
        for (int row = 0; row < cells; ++row) {
            for (int col = 0; col < cells; ++col) {
                if (random() & 1u) {
                    ++white;
                    cv::rectangle(pattern, cv::Rect(8 + col * cellSide, 8 + row * cellSide, cellSide, cellSide),
                                  cv::Scalar(255, 255, 255), cv::FILLED);
                }
            }
        }
        // Keeps black and white in balance: at least 14 of the 36 cells have each colour.
        if (white < 14 || white > 22) {
            continue;
        }
        // The candidate goes last, so its index is unlike.size(). Scores among the unlike pictures
        // are skipped below, as they say nothing about it; with one unlike picture, 4 pair scores
        // and 3 own turns count.
        std::vector<cv::Mat> all = unlike;
        all.push_back(pattern);
        double worst = -1.0;
        for (const PatternScore& s : comparePatterns(all)) {
            if (s.marker == static_cast<int>(unlike.size()) || s.other == static_cast<int>(unlike.size())) {
                worst = std::max(worst, s.score);
            }
        }
        if (worst < bestScore) {
            bestScore = worst;
            // Shares pixels with pattern, which is harmless because the next attempt constructs a
            // new Mat.
            best = pattern;
        }
        // The first one clearly unlike its turns and the others: each seed gives its own pattern.
        if (worst < goodEnoughScore) {
            break;
        }
    }
    return best;
}

cv::Mat registerPicture(const cv::Mat& square) {
    cv::Mat out;
    cv::resize(square, out, cv::Size(64, 64), 0, 0, cv::INTER_NEAREST);
    return out;
}

// 80 mm at 300 dpi is 944.9, rounded to 945 pixels.
int millimetresToPixels(double millimetres, int dotsPerInch) {
    return static_cast<int>(std::lround(millimetres / 25.4 * dotsPerInch));
}

cv::Mat printSheet(const cv::Mat& square, const SheetOptions& options) {
    const int side = millimetresToPixels(options.sideMillimetres, options.dotsPerInch);
    const int margin = millimetresToPixels(options.marginMillimetres, options.dotsPerInch);
    const int labelHeight = millimetresToPixels(8.0, options.dotsPerInch);
    // With the default options the sheet is 945 + 2 * 118 = 1181 wide and 94 higher for the label,
    // 1275.
    cv::Mat sheet(side + 2 * margin + labelHeight, side + 2 * margin, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::Mat scaled;
    cv::resize(square, scaled, cv::Size(side, side), 0, 0, cv::INTER_NEAREST);
    scaled.copyTo(sheet(cv::Rect(margin, margin, side, side)));

    // Cut marks: short lines in the margin continuing each edge of the square, 1 mm away from it.
    const int gap = millimetresToPixels(1.0, options.dotsPerInch);
    // At 300 dpi and a 10 mm margin this is 118 - 2 * 12 = 94, so a mark also ends 12 pixels
    // before the paper's edge. A narrow margin still gives one pixel.
    const int length = std::max(1, margin - 2 * gap);
    const int thickness = std::max(1, millimetresToPixels(0.2, options.dotsPerInch));
    const cv::Scalar black(0, 0, 0);
    for (const int x : {margin, margin + side - 1}) {
        cv::line(sheet, {x, margin - gap}, {x, margin - gap - length}, black, thickness);
        cv::line(sheet, {x, margin + side + gap}, {x, margin + side + gap + length}, black, thickness);
    }
    for (const int y : {margin, margin + side - 1}) {
        cv::line(sheet, {margin - gap, y}, {margin - gap - length, y}, black, thickness);
        cv::line(sheet, {margin + side + gap, y}, {margin + side + gap + length, y}, black, thickness);
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s  %.0f mm  print at 100 %%, cut on the marks", options.label.c_str(),
                  options.sideMillimetres);
    // Text grows with the resolution, so its printed size stays the same: scale 1 at 300 dpi, 2 at
    // 600.
    const double scale = options.dotsPerInch / 300.0;
    cv::putText(sheet, text, {margin, margin + side + margin + labelHeight / 2}, cv::FONT_HERSHEY_SIMPLEX,
                scale, black, std::max(1, static_cast<int>(2 * scale)));
    return sheet;
}

// Builds the whole file in memory, because the cross-reference table needs the byte offset of
// every object, and writes it in one go.
bool writeSheetPdf(const std::string& path, const cv::Mat& sheet, int dotsPerInch, std::string& error) {
    cv::Mat rgb;
    cv::cvtColor(sheet, rgb, cv::COLOR_BGR2RGB);
    // compress reads the rows as one run of bytes, so there may be no gaps between them.
    if (!rgb.isContinuous()) {
        rgb = rgb.clone();
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.total() * 3));
    std::vector<unsigned char> packed(packedSize);
    // packedSize goes in as the buffer's capacity and comes back as the bytes used; packed keeps
    // its full length, so later code must go by packedSize.
    if (compress(packed.data(), &packedSize, rgb.data, static_cast<uLong>(rgb.total() * 3)) != Z_OK) {
        error = "cannot compress the picture";
        return false;
    }
    const double widthPoints = sheet.cols * 72.0 / dotsPerInch;
    const double heightPoints = sheet.rows * 72.0 / dotsPerInch;
    char content[128];
    // A PDF image fills a unit square, so this matrix stretches it over the page.
    std::snprintf(content, sizeof content, "q %.3f 0 0 %.3f 0 0 cm /Im0 Do Q\n", widthPoints, heightPoints);

    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    // Numbers objects in call order and notes where each starts. The references in the bodies are
    // fixed, so the order must stay catalog, pages, page, image, content.
    const auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    char text[512];
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::snprintf(text, sizeof text,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.3f %.3f] /Resources << /XObject << /Im0 4 0 R >> >> "
                  "/Contents 5 0 R >>",
                  widthPoints, heightPoints);
    object(text);
    std::snprintf(text, sizeof text,
                  "<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 /Filter /FlateDecode /Length %lu >>\nstream\n",
                  sheet.cols, sheet.rows, static_cast<unsigned long>(packedSize));
    // The explicit length keeps zero bytes in the compressed data, which would end a C string.
    object(std::string(text) + std::string(reinterpret_cast<const char*>(packed.data()), packedSize) + "\nendstream");
    object("<< /Length " + std::to_string(std::string(content).size()) + " >>\nstream\n" + content + "endstream");
    const std::size_t xref = pdf.size();
    // The extra entry is the free object 0. Each entry must be exactly 20 bytes long, hence the
    // space before the newline.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::snprintf(text, sizeof text, "%010zu 00000 n \n", offset);
        pdf += text;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream out(path, std::ios::binary);
    out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    // Also catches a file that could not be opened, since writing to a failed stream leaves it
    // failed.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace tessivo::marker_tools
