/*
 * Keeps one process-wide switch for drawing untextured subsets and words the note about them for
 * one model. The note reads the switch while it is built, so set the switch first or the text will
 * not match what is drawn.
 */
#include "model/untextured_subsets.h"

#include <atomic>

namespace tessivo {
namespace {
std::atomic<bool> drawUntextured{false};
constexpr std::size_t namesShown = 3;
} // namespace

void setDrawUntexturedSubsets(bool draw) {
    drawUntextured.store(draw);
}

bool drawUntexturedSubsets() {
    return drawUntextured.load();
}

std::string untexturedSubsetsNote(const std::string& path, const UntexturedSubsets& found) {
    if (found.count() == 0) {
        return "";
    }
    std::string reasons;
    // A zero count adds nothing, so the comma goes only between reasons that are present.
    auto add = [&](std::size_t n, const std::string& why) {
        if (n == 0) {
            return;
        }
        reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + why;
    };
    add(found.withoutMaterial, "of a mesh without material");
    add(found.withoutTextureName, "whose material names no texture");
    std::string names;
    // Five failed textures list three names and then ", ...", while the count given below stays 5.
    for (std::size_t i = 0; i < found.unloadedTextures.size() && i < namesShown; ++i) {
        names += (i ? ", " : "") + found.unloadedTextures[i];
    }
    if (found.unloadedTextures.size() > namesShown) {
        names += ", ...";
    }
    // With no failed textures the count is 0 and add drops the text, empty brackets included.
    add(found.unloadedTextures.size(), "whose texture could not be loaded (" + names + ")");
    const std::string drawn = drawUntexturedSubsets() ? "drawn in their material colours (drawUntextured)"
                                                      : "not drawn (drawUntextured = true in config.lua "
                                                        "draws them in their material colours)";
    return "model " + path + ": " + std::to_string(found.count()) + " of " + std::to_string(found.subsets) +
           " subsets have no texture and are " + drawn + ": " + reasons;
}

} // namespace tessivo
