#pragma once
// The collision check: do the bounding spheres of two named frames of two figures overlap?
#include <cstdint>
#include <string>

namespace tessivo {

// True when the spheres of frameA of figure a and frameB of figure b touch or overlap (centres in
// camera space, radii unscaled). False for a bad index, a figure without model, a frame the current
// model lacks, or a failed sphere computation.
bool checkCollision(std::int32_t a, const std::string& frameA, std::int32_t b, const std::string& frameB);

} // namespace tessivo
