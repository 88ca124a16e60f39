#pragma once
// Clips written by the capture tests: every frame a known picture.
#include "platform/capture/capture_device.h"
#include "tests/support/temp_folder.h"

#include <opencv2/core.hpp>

#include <filesystem>
#include <string>

namespace tessivo::test {

// Frame i of a test clip: flat grey at level 30 * i + 20 (distinct after lossy coding).
cv::Mat numberedFrame(int index, int width, int height);

// Writes frames 0..count-1 as pattern (printf-style, e.g. "f%03d.png") in folder, numbered from first.
void writeNumberedSequence(const std::filesystem::path& folder, const std::string& pattern, int count,
                           int width, int height, int first = 0);

// Writes an MJPG .avi of count numbered frames at framesPerSecond; false when no writer is available.
bool writeNumberedVideo(const std::filesystem::path& file, int count, double framesPerSecond, int width,
                        int height);

// The frame number a picture shows (nearest grey level), or -1 for a picture that is no numbered frame.
int frameNumberOf(const CapturePicture& picture);

// The blue, green, red bytes at column x of buffer row `row` (row 0 is the bottom of the picture).
cv::Vec3b pixelAt(const CapturePicture& picture, int x, int row);

} // namespace tessivo::test
