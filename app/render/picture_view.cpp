/*
 * Fits the camera picture into the viewport and builds the projection that makes figures line up
 * with it. A caller first gets a rectangle from placePicture, then hands the same rectangle to
 * pictureProjection, so picture and figures share one scale and one offset. Both are pure
 * calculations on their arguments and touch no device state.
 */
#include "app/render/picture_view.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

PictureRect placePicture(int pictureWidth, int pictureHeight, int viewportWidth, int viewportHeight,
                         bool keepAspect) {
    PictureRect rect{0, 0, viewportWidth, viewportHeight};
    if (!keepAspect || pictureWidth <= 0 || pictureHeight <= 0 || viewportWidth <= 0 || viewportHeight <= 0) {
        return rect;
    }
    // The smaller ratio wins, so neither side overflows: 640 x 480 on 1280 x 720 gives min(2, 1.5)
    // = 1.5, hence 960 x 720 at left 160, top 0.
    const double scale = std::min(static_cast<double>(viewportWidth) / pictureWidth,
                                  static_cast<double>(viewportHeight) / pictureHeight);
    // The clamp keeps a very thin picture at least one pixel wide and stops rounding from passing
    // the viewport's edge.
    rect.width = std::clamp(static_cast<int>(std::lround(pictureWidth * scale)), 1, viewportWidth);
    rect.height = std::clamp(static_cast<int>(std::lround(pictureHeight * scale)), 1, viewportHeight);
    rect.left = (viewportWidth - rect.width) / 2;
    rect.top = (viewportHeight - rect.height) / 2;
    return rect;
}

Mat4 pictureProjection(const PictureCamera& camera, const PictureRect& rect, float viewportWidth,
                       float viewportHeight) {
    const float width = static_cast<float>(camera.width);
    const float height = static_cast<float>(camera.height);
    // The picture's own projection: its pixel (cx + fx x / z, cy + fy y / z) spans -1 ... 1.
    Mat4 projection = matrixPerspectiveLH(width / camera.fx, height / camera.fy, 1.0f, 100000.0f);
    // These terms are multiplied by z and later divided by w = z, so they shift the image by a
    // constant; a centred cx gives 0.
    projection.m[2][0] = 2.0f * camera.cx / width - 1.0f;
    projection.m[2][1] = 2.0f * camera.cy / height - 1.0f;
    // Then the picture's -1 ... 1 onto its rectangle of the viewport (y up in clip space).
    const float scaleX = static_cast<float>(rect.width) / viewportWidth;
    const float scaleY = static_cast<float>(rect.height) / viewportHeight;
    // A rectangle at left 0, 640 wide on 1280, gives scale 0.5 and shift -0.5, so -1 ... 1 becomes
    // -1 ... 0.
    const float shiftX = (2.0f * static_cast<float>(rect.left) + static_cast<float>(rect.width)) / viewportWidth - 1.0f;
    const float shiftY =
        1.0f - (2.0f * static_cast<float>(rect.top) + static_cast<float>(rect.height)) / viewportHeight;
    // The shift is weighted by the w column because the division by w comes later; added
    // unweighted, it would shrink with distance.
    for (int row = 0; row < 4; ++row) {
        projection.m[row][0] = scaleX * projection.m[row][0] + shiftX * projection.m[row][3];
        projection.m[row][1] = scaleY * projection.m[row][1] + shiftY * projection.m[row][3];
    }
    return projection;
}

} // namespace tessivo
