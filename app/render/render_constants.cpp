/*
 * Builds the view and projection matrices of the camera and the light, in the left-handed system
 * that both passes of a shadowed frame share.
 */
#include "app/render/render_constants.h"

namespace tessivo {

Mat4 cameraView() {
    return matrixLookAtLH(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f});
}

// The volume's size is given at the near plane, z = 1: 640 pixels at focal length 1000 make it
// 0.64 wide there.
Mat4 cameraProjection(float viewportWidth, float viewportHeight, float focalLength) {
    return matrixPerspectiveLH(viewportWidth / focalLength, viewportHeight / focalLength, 1.0f, 100000.0f);
}

Mat4 lightView(const RenderSettings& settings) {
    return matrixLookAtLH(settings.lightPosition, settings.lightDirection, Vec3{0.0f, 1.0f, 0.0f});
}

Mat4 lightProjection() {
    return matrixPerspectiveFovLH(1.5707964f, 1.0f, 0.01f, 10000.0f);
}

} // namespace tessivo
