#include "platform/image/image.h"

#include "platform/image/image_formats.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>

namespace tessivo {

bool decodeImage(const std::uint8_t* bytes, std::size_t length, DecodedImage& out) {
    out = DecodedImage{};
    if (!bytes || length == 0 || length > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    if (looksLikeDds(bytes, length)) {
        return decodeDds(bytes, length, out);
    }
    cv::Mat encoded(1, static_cast<int>(length), CV_8UC1, const_cast<std::uint8_t*>(bytes));
    cv::Mat decoded;
    try {
        decoded = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        decoded.release();
    }
    if (decoded.empty()) {
        // TGA has no signature: it is tried when OpenCV recognises nothing.
        return decodeTga(bytes, length, out);
    }
    if (decoded.depth() != CV_8U) {
        // 16-bit and float pictures: scale to 8 bits.
        const double scale = decoded.depth() == CV_16U ? 1.0 / 257.0 : (decoded.depth() == CV_32F ? 255.0 : 1.0);
        decoded.convertTo(decoded, CV_MAKETYPE(CV_8U, decoded.channels()), scale);
    }
    cv::Mat bgra;
    switch (decoded.channels()) {
    case 1: cv::cvtColor(decoded, bgra, cv::COLOR_GRAY2BGRA); break;
    case 3: cv::cvtColor(decoded, bgra, cv::COLOR_BGR2BGRA); break;
    case 4: bgra = decoded; break;
    default: return false;
    }
    out.width = bgra.cols;
    out.height = bgra.rows;
    out.bgra.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = bgra.ptr<std::uint8_t>(y);
        std::copy(row, row + out.width * 4, out.bgra.begin() + static_cast<std::ptrdiff_t>(y) * out.width * 4);
    }
    return true;
}

bool loadImageFile(const char* path, DecodedImage& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out = DecodedImage{};
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return decodeImage(bytes.data(), bytes.size(), out);
}

} // namespace tessivo
