#pragma once
// The GPU form of a CPU mesh: GfxVertex records (blend indices 0..3: combinations bind matrices by
// place), faces sorted by attribute, and the attribute table. Built in CPU memory on any thread.
#include "platform/gfx/mesh.h"
#include "model/mesh/mesh.h"

#include <memory>

namespace tessivo {

// A new GfxMesh holding mesh's vertices and faces (the caller owns it).
std::unique_ptr<GfxMesh> makeGfxMesh(const Mesh& mesh);

} // namespace tessivo
