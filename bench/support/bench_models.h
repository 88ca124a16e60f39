#pragma once
// The generated .X figures the benchmarks use, so that every benchmark runs from the clone alone.
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/x_model.h"

#include <cstdint>
#include <vector>

namespace tessivo::benchmodels {

// A figure of the size of the DirectX SDK's tiny_4anim.x: 4884 vertices (whole rings: 4896), 35
// bones, 4 influences, 4 animation sets of 40 keys, one textured material.
modelgen::FigureSpec tinySizedSpec();

// Several MB in binary: 20000 vertices, 40 bones, 2 sets of 600 matrix keys per bone (48000).
modelgen::FigureSpec largeSpec();

// Every animation's rotation and position keys as one matrix key per time (rotation, then the
// position as translation; the generated scale keys are 1).
void useMatrixKeys(modelgen::XModelRecord& model);

// The model with no material naming a texture (model loading, textures aside).
modelgen::XModelRecord withoutTextures(modelgen::XModelRecord model);

// The large figure as loading benchmarks use it: matrix keys, no textures.
modelgen::XModelRecord largeMatrixKeyModel();

// The file bytes of model in an encoding named "text", "binary", "tzip" or "bzip"; empty for
// another name.
std::vector<std::uint8_t> encodeNamed(const modelgen::XModelRecord& model, const char* encoding);

} // namespace tessivo::benchmodels
