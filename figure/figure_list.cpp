/*
 * Keeps the session's figures and the frame's draw list, which refers to figures by index. Both
 * are therefore emptied together at session end.
 */
#include "figure/figure_list.h"

namespace tessivo {

// Held by pointer, so a Figure* from figureAt stays valid when the list grows and moves its
// elements.
std::vector<std::unique_ptr<Figure>> figureList;
std::vector<std::int32_t> drawList;

std::int32_t newFigure(std::string name) {
    figureList.push_back(std::make_unique<Figure>(std::move(name)));
    return figureCount() - 1;
}

std::int32_t figureCount() {
    return static_cast<std::int32_t>(figureList.size());
}

Figure* figureAt(std::int32_t index) {
    if (index < 0 || index >= figureCount()) {
        return nullptr;
    }
    return figureList[static_cast<std::size_t>(index)].get();
}

void clearDrawList() {
    drawList.clear();
}

void destroyAllFigures() {
    for (std::unique_ptr<Figure>& figure : figureList) {
        destroyFigure(*figure);
        figure.reset();
    }
    figureList.clear();
    drawList.clear();
}

} // namespace tessivo
