#pragma once
// Small hand-written text .X files, each showing one case a reader must get right or refuse: global
// material references, zero-weight skins, out-of-range indices, over-long names, loose meshes,
// unnamed frames, frame references, quads, Windows texture paths, partial animations, duplicate
// names, a cut-off file, a huge claimed count, commas inside numbers, and a probe of the rotation
// and matrix key conventions. The tests name them "crafted/NAME".
#include <string>
#include <vector>

namespace tessivo::modelgen {

struct CraftedModel {
    std::string name; // e.g. "S_quad.x"
    std::string text;
};

std::vector<CraftedModel> craftedModels();

} // namespace tessivo::modelgen
