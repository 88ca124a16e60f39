#include "figure/figure_drawing.h"

#include "figure/figure_list.h"

namespace tessivo {

ModelDrawers modelDrawers;

namespace {

CAllocateHierarchy* drawableModel(Figure& figure) {
    if (figure.currentModel < 0 || figure.currentModel >= figure.modelCount ||
        static_cast<std::size_t>(figure.currentModel) >= figure.models.size()) {
        return nullptr;
    }
    return figure.models[static_cast<std::size_t>(figure.currentModel)].get();
}

} // namespace

HRESULT drawPlain(Figure& figure, GfxDevice* device) {
    CAllocateHierarchy* model = drawableModel(figure);
    if (!model || !modelDrawers.drawPlain) {
        return S_OK;
    }
    return modelDrawers.drawPlain(*model, device);
}

HRESULT drawWithEffect(Figure& figure, GfxDevice* device, GfxEffect* effect) {
    CAllocateHierarchy* model = drawableModel(figure);
    if (!model || !modelDrawers.drawWithEffect) {
        return S_OK;
    }
    return modelDrawers.drawWithEffect(*model, device, effect);
}

void drawListedFiguresPlain(GfxDevice* device) {
    for (const std::int32_t index : drawList) {
        if (Figure* figure = figureAt(index)) {
            drawPlain(*figure, device);
        }
    }
}

void drawListedFiguresWithEffect(GfxDevice* device, GfxEffect* effect) {
    for (const std::int32_t index : drawList) {
        if (Figure* figure = figureAt(index)) {
            drawWithEffect(*figure, device, effect);
        }
    }
}

} // namespace tessivo
