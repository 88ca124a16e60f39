/*
 * Looks up both figures, gets the bounding sphere of each named frame in camera space, and
 * compares squared distances, so no square root is needed. A failure on either side counts as no
 * collision.
 */
#include "figure/collision.h"

#include "figure/figure_list.h"

namespace tessivo {

bool checkCollision(std::int32_t a, const std::string& frameA, std::int32_t b, const std::string& frameB) {
    const Figure* figureA = figureAt(a);
    const Figure* figureB = figureAt(b);
    if (!figureA || !figureB) {
        return false;
    }
    Vec3 centreA, centreB;
    float radiusA = 0.0f, radiusB = 0.0f;
    const HRESULT resultA = frameBoundingSphere(*figureA, frameA, centreA, radiusA);
    const HRESULT resultB = frameBoundingSphere(*figureB, frameB, centreB, radiusB);
    if (failed(resultA) || failed(resultB)) {
        return false;
    }
    const float dx = centreA.x - centreB.x;
    const float dy = centreA.y - centreB.y;
    const float dz = centreA.z - centreB.z;
    // Radii 2 and 3 give a squared reach of 25; centres (3, 4, 0) apart give 9 + 16 = 25 too,
    // which still collides.
    const float squaredDistance = dx * dx + dy * dy + dz * dz;
    const float reach = radiusA + radiusB;
    const double squaredReach = static_cast<double>(reach) * static_cast<double>(reach);
    // Touching spheres collide; a centre or radius that is not a number touches nothing.
    return static_cast<double>(squaredDistance) <= squaredReach;
}

} // namespace tessivo
