#pragma once
// All figures of a session in creation order (a figure's index is its position) and the frame's
// draw list: the figure indices that binding accepted or held, in that order.
#include "figure/figure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivo {

// The session's figures; only appended to, emptied by destroyAllFigures. Owns the figures.
extern std::vector<std::unique_ptr<Figure>> figureList;

// Figure indices to draw in this frame, in acceptance order; an index repeats when its figure was
// bound more than once. Emptied by the frame cycle before the script's main.
extern std::vector<std::int32_t> drawList;

// Creates a figure named name, appends it and returns its index (the number of figures - 1).
std::int32_t newFigure(std::string name);

// Number of figures in the list.
std::int32_t figureCount();

// The figure at index, or null when 0 <= index < figureCount() does not hold (not owned by caller).
Figure* figureAt(std::int32_t index);

// Empties the draw list (the frame cycle calls it before main).
void clearDrawList();

// Session end: destroys every figure in list order (models before textures), empties the figure
// list and the draw list, so the next session numbers figures from 0 again.
void destroyAllFigures();

} // namespace tessivo
