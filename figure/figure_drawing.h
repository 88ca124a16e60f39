#pragma once
// How figures are drawn: the model layer's two draw operations are plugged in here, and the renderer
// asks the draw list's figures to draw themselves, in list order, as often as listed.
#include "figure/figure.h"
#include "platform/mesh/hresult.h"

namespace tessivo {

struct GfxDevice;
struct GfxEffect;

// The model layer's draw operations (null: that kind of drawing draws nothing and returns 0).
struct ModelDrawers {
    // Draws model with the fixed-function pipeline.
    HRESULT (*drawPlain)(CAllocateHierarchy& model, GfxDevice* device) = nullptr;
    // Draws model with the figure effect (its technique and matrices already set by the renderer).
    HRESULT (*drawWithEffect)(CAllocateHierarchy& model, GfxDevice* device, GfxEffect* effect) = nullptr;
};

// The draw operations in force; set once by whoever links model drawing in. Main thread only.
extern ModelDrawers modelDrawers;

// The current model of figure draws itself plainly; 0 when the figure has no current model.
HRESULT drawPlain(Figure& figure, GfxDevice* device);

// The current model of figure draws itself with effect; 0 when the figure has no current model.
HRESULT drawWithEffect(Figure& figure, GfxDevice* device, GfxEffect* effect);

// Render method 0: every figure in the draw list, in list order, draws itself plainly.
void drawListedFiguresPlain(GfxDevice* device);

// Both passes of render method 1 (inside drawScenePass, after the pass's matrices are set): every
// figure in the draw list, in list order, draws itself with effect.
void drawListedFiguresWithEffect(GfxDevice* device, GfxEffect* effect);

} // namespace tessivo
