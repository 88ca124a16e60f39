#pragma once
// Skinned, animated test figures of any size: a tube of rings around a tree of bones, weighted to
// the nearest bones, with several animation sets of rotation, scale and position keys, materials
// with textures (TGA, and DDS when asked). Sizes are chosen by the caller, so tests can use small
// figures and benchmarks figures as large as real ones.
#include "tools/modelgen/x_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::modelgen {

struct FigureSpec {
    std::uint32_t vertices = 600;    // at least this many (whole rings are added)
    std::uint32_t bones = 12;        // frames the skin follows, in a tree under the root frame
    std::uint32_t influences = 3;    // most bones that weight one vertex (1 .. bones)
    std::uint32_t animationSets = 3; // named "Set0", "Set1", ...
    std::uint32_t keys = 9;          // rotation and position keys per animation
    bool partialLastSet = false;     // the last set drives only every other bone
    std::uint32_t materials = 2;     // face bands, each with its own material
    bool ddsTexture = false;         // the first material's texture is a DDS file
    std::uint32_t ticksPerSecond = 4800;
    std::uint32_t ticksPerKey = 480;
    std::string prefix = "gen"; // texture files are PREFIX_skinN.tga / PREFIX_skin0.dds
};

// What was made: the model and the files its materials name.
struct GeneratedFigure {
    XModelRecord model;
    struct TextureFile {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<TextureFile> textures;
};

GeneratedFigure generateFigure(const FigureSpec& spec);

// The figure's size in one line, e.g. "612 vertices, 1152 faces, 12 bones, 3 sets x 9 keys".
std::string describeFigure(const XModelRecord& model);

// The counts describeFigure prints.
struct FigureCounts {
    std::size_t vertices = 0, faces = 0, bones = 0, frames = 0, animationSets = 0, keys = 0;
};
FigureCounts countFigure(const XModelRecord& model);

} // namespace tessivo::modelgen
