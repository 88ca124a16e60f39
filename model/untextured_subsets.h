#pragma once
// Subsets whose material has no texture (a mesh without materials, a material that names no
// texture, a texture that could not be loaded) are not drawn. The config.lua key `drawUntextured`
// draws them instead, in their material's colours, as a 1 x 1 white texture would.
#include <cstddef>
#include <string>
#include <vector>

namespace tessivo {

// Whether untextured subsets are drawn (false until start-up sets it from config.lua).
void setDrawUntexturedSubsets(bool draw);
bool drawUntexturedSubsets();

// What one model's load found: how many subsets it has and why those without texture have none.
struct UntexturedSubsets {
    std::size_t subsets = 0;          // every material of every mesh (the grey default counts)
    std::size_t withoutMaterial = 0;  // meshes that name no material at all
    std::size_t withoutTextureName = 0;
    std::vector<std::string> unloadedTextures; // texture names that could not be loaded
    std::size_t count() const { return withoutMaterial + withoutTextureName + unloadedTextures.size(); }
};

// The one line for an author: how many subsets of the model at path are not drawn and why; empty
// when every subset has its texture.
std::string untexturedSubsetsNote(const std::string& path, const UntexturedSubsets& found);

} // namespace tessivo
