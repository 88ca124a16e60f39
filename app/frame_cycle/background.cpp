/*
 * Turns a camera frame, whose rows run bottom-up, into the picture behind the scene.
 * backgroundSource picks the route: a frame that covers the viewport without maps passes through
 * makeWorkImage unflipped, anything else is flipped and placed on black by composeBackground. Maps
 * must first be fitted by updateUndistortionMaps to the rectangle's size.
 */
#include "app/frame_cycle/background.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace tessivo {

cv::Mat wrapCameraFrame(const std::uint8_t* pixels, int width, int height) {
    // The cast only satisfies cv::Mat's constructor. The result shares the camera's memory, so it
    // must not outlive that buffer.
    return cv::Mat(height, width, CV_8UC3, const_cast<std::uint8_t*>(pixels));
}

cv::Mat makeWorkImage(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight) {
    if (cameraFrame.cols == viewportWidth && cameraFrame.rows == viewportHeight) {
        return cameraFrame;
    }
    cv::Mat work;
    cv::resize(cameraFrame, work, cv::Size(viewportWidth, viewportHeight), 0, 0, cv::INTER_CUBIC);
    return work;
}

cv::Mat makeBackgroundPicture(const cv::Mat& workImage) {
    cv::Mat flipped;
    cv::flip(workImage, flipped, 0);
    return flipped;
}

namespace {

bool sameCamera(const PictureCamera& a, const PictureCamera& b) {
    // Exact comparison is enough: the values are stored copies, and a needless rebuild costs only
    // time.
    return a.width == b.width && a.height == b.height && a.fx == b.fx && a.fy == b.fy && a.cx == b.cx &&
           a.cy == b.cy && a.distortion == b.distortion;
}

} // namespace

void updateUndistortionMaps(UndistortionMaps& maps, const PictureCamera& camera, int width, int height) {
    if (!maps.mapX.empty() && maps.width == width && maps.height == height && sameCamera(maps.camera, camera)) {
        return;
    }
    // OpenCV's camera works on the stored picture (top row first).
    const double storedCy = static_cast<double>(camera.height - 1) - camera.cy;
    // camera.cy counts rows from the bottom, hence the mirrored value: with height 480, a cy of
    // 200 becomes 479 - 200 = 279.
    const cv::Matx33d matrix(camera.fx, 0, camera.cx, 0, camera.fy, storedCy, 0, 0, 1);
    // The ideal picture scaled onto the rectangle, pixel centres onto pixel centres.
    const double sx = static_cast<double>(width) / camera.width;
    const double sy = static_cast<double>(height) / camera.height;
    // Pixel centres lie at whole numbers, so the half is added before scaling and taken off after.
    // From width 640 to 1280, cx 319.5 becomes 320 * 2 - 0.5 = 639.5, again the middle.
    const cv::Matx33d target(camera.fx * sx, 0, (camera.cx + 0.5) * sx - 0.5, 0, camera.fy * sy,
                             (storedCy + 0.5) * sy - 0.5, 0, 0, 1);
    cv::initUndistortRectifyMap(matrix, camera.distortion, cv::noArray(), target, cv::Size(width, height), CV_32FC1,
                                maps.mapX, maps.mapY);
    maps.camera = camera;
    maps.width = width;
    maps.height = height;
}

cv::Mat composeBackground(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight, const PictureRect& rect,
                          const UndistortionMaps* maps) {
    const bool fills = rect.left == 0 && rect.top == 0 && rect.width == viewportWidth && rect.height == viewportHeight;
    if (fills && !maps) {
        const bool sameSize = cameraFrame.cols == viewportWidth && cameraFrame.rows == viewportHeight;
        return makeBackgroundPicture(sameSize ? cameraFrame : makeWorkImage(cameraFrame, viewportWidth, viewportHeight));
    }
    cv::Mat background(viewportHeight, viewportWidth, CV_8UC3, cv::Scalar::all(0));
    const cv::Rect inside = cv::Rect(rect.left, rect.top, rect.width, rect.height) &
                            cv::Rect(0, 0, viewportWidth, viewportHeight);
    // The intersection is smaller than rect when any part lies outside. Going on would give remap
    // or flip a target of the wrong size; they would allocate a new one and leave background
    // black.
    if (inside.width != rect.width || inside.height != rect.height) {
        return background; // a rectangle off the viewport shows nothing
    }
    // Shares background's pixels, so both branches below write straight into it as long as size
    // and type match.
    cv::Mat target = background(inside);
    if (maps) {
        cv::Mat stored;
        // The maps expect the top row first, so the flip has to come before the remap.
        cv::flip(cameraFrame, stored, 0);
        cv::remap(stored, target, maps->mapX, maps->mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    } else {
        cv::flip(makeWorkImage(cameraFrame, rect.width, rect.height), target, 0);
    }
    return background;
}

BackgroundSource backgroundSource(const cv::Mat& cameraFrame, int viewportWidth, int viewportHeight,
                                  const PictureRect& rect, const UndistortionMaps* maps) {
    const bool fills = rect.left == 0 && rect.top == 0 && rect.width == viewportWidth && rect.height == viewportHeight;
    if (fills && !maps) {
        return {makeWorkImage(cameraFrame, viewportWidth, viewportHeight), true};
    }
    return {composeBackground(cameraFrame, viewportWidth, viewportHeight, rect, maps), false};
}

void packBackgroundPixels(const cv::Mat& picture, cv::Mat& rgbx) {
    // The conversion swaps red and blue and fills the fourth byte with 255.
    cv::cvtColor(picture, rgbx, cv::COLOR_BGR2RGBA);
}

} // namespace tessivo
