/*
 * Makes clips whose frames carry their number as a gray level, and reads that number back from a
 * captured picture. Writer and reader share the formula 30 * index + 20, so change both together.
 */
#include "tests/capture/clip_fixtures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <cstdio>
#include <vector>


namespace tessivo::test {

cv::Mat numberedFrame(int index, int width, int height) {
    // Index 8 asks for 260, is stored as 255 and still reads as 8, but so would 9. Use indices 0
    // to 8.
    const int level = 30 * index + 20;
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(level, level, level));
}

void writeNumberedSequence(const std::filesystem::path& folder, const std::string& pattern, int count,
                           int width, int height, int first) {
    for (int i = 0; i < count; ++i) {
        char name[256];
        // first shifts only the file name; the number shown in the pictures starts at 0
        // regardless.
        std::snprintf(name, sizeof name, pattern.c_str(), first + i);
        cv::imwrite((folder / name).string(), numberedFrame(i, width, height));
    }
}

bool writeNumberedVideo(const std::filesystem::path& file, int count, double framesPerSecond, int width,
                        int height) {
    // Motion JPEG is lossy, hence the tolerance in frameNumberOf. The file is completed when
    // writer is destroyed on return.
    cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                           framesPerSecond, cv::Size(width, height));
    if (!writer.isOpened()) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        writer.write(numberedFrame(i, width, height));
    }
    return true;
}

int frameNumberOf(const CapturePicture& picture) {
    if (picture.bgr.empty()) {
        return -1;
    }
    const int level = picture.bgr[picture.bgr.size() / 2];
    const int number = static_cast<int>(std::lround((level - 20) / 30.0));
    // 83 rounds to 2 and is 3 away from 80, so it counts; 95 rounds to 3 but is 15 away from 110,
    // giving -1.
    return std::abs(level - (30 * number + 20)) <= 6 ? number : -1;
}

cv::Vec3b pixelAt(const CapturePicture& picture, int x, int row) {
    // row counts in buffer order, where row 0 is the bottom of the picture.
    const std::size_t offset = (static_cast<std::size_t>(row) * picture.width + x) * 3;
    return {picture.bgr[offset], picture.bgr[offset + 1], picture.bgr[offset + 2]};
}

} // namespace tessivo::test
