#pragma once
// Drawing of queued bitmap stamps onto the back buffer of the current GL context. Main thread only,
// with the window's GL 3.3 core context current. Every GL state these functions change is restored.
#include "platform/stamp/stamp_queue.h"

namespace tessivo {

// For a regular frame, right before it is presented: draws every queued stamp over the finished
// frame, stretched onto its rectangle, in queue order, then forgets them together with the
// loading-picture stamps (the next frame paints over all of them). Sizes are the back buffer's.
void drawPendingStamps(int backBufferWidth, int backBufferHeight);

// For the event pump while no frames are rendered (the script's init runs): when stamps were queued
// since the last call, clears the back buffer to black and draws every stamp queued since the last
// regular frame, so the picture does not depend on what the swap left in the back buffer; returns
// true, and the caller then presents. Returns false, drawing nothing, when nothing new was queued.
bool drawLoadingStamps(int backBufferWidth, int backBufferHeight);

// Number of stamps kept for the loading picture (drawn, not yet painted over by a regular frame).
std::size_t loadingStampCount();

// Deletes the GL objects of stamp drawing and discards every queued and kept stamp. Call with the
// context current before it is destroyed; the next draw makes new objects.
void releaseStampDrawing();

} // namespace tessivo
