/*
 * Turns the draw list into figures and lets a figure's current model draw itself, plainly or with
 * an effect. A figure without a current model counts as drawn successfully.
 */
#include "figure/figure_drawing.h"

#include "figure/figure_list.h"

namespace tessivo {
namespace {

CAllocateHierarchy* drawableModel(Figure& figure) {
    if (figure.currentModel < 0 || figure.currentModel >= figure.modelCount ||
        static_cast<std::size_t>(figure.currentModel) >= figure.models.size()) {
        return nullptr;
    }
    return figure.models[static_cast<std::size_t>(figure.currentModel)].get();
}

} // namespace

HRESULT drawPlain(Figure& figure, GfxDevice& device) {
    CAllocateHierarchy* model = drawableModel(figure);
    return model ? model->drawPlainModel(device) : S_OK;
}

HRESULT drawWithEffect(Figure& figure, GfxDevice& device, GfxEffect& effect) {
    CAllocateHierarchy* model = drawableModel(figure);
    return model ? model->drawModelWithEffect(device, effect) : S_OK;
}

// With three figures, a draw list of 2, 0, 2 gives three pointers, figure 2 first and last; an
// index of 7 would be skipped without leaving a gap.
std::vector<Figure*> listedFigures() {
    std::vector<Figure*> figures;
    figures.reserve(drawList.size());
    for (const std::int32_t index : drawList) {
        if (Figure* figure = figureAt(index)) {
            figures.push_back(figure);
        }
    }
    return figures;
}

} // namespace tessivo
