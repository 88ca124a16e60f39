#pragma once
// How figures are drawn: a figure's current model draws itself, and the renderer takes the draw
// list's figures in list order, as often as listed.
#include "figure/figure.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "model/mesh/hresult.h"

#include <vector>

namespace tessivo {

// The current model of figure draws itself with the fixed-function path (device transforms set by
// the renderer); 0 when the figure has no current model.
HRESULT drawPlain(Figure& figure, GfxDevice& device);

// The current model of figure draws itself with effect (technique and pass parameters set by the
// renderer); 0 when the figure has no current model.
HRESULT drawWithEffect(Figure& figure, GfxDevice& device, GfxEffect& effect);

// The figures of the draw list in list order, an entry per listing (pointers into the figure
// list, valid until teardown; indices that name no figure are left out).
std::vector<Figure*> listedFigures();

} // namespace tessivo
