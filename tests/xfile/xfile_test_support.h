#pragma once
// Helpers shared by the .X reader tests: reading the shared model files and walking frame trees.
#include "model/xfile/xfile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessivo::xfile::testing {

// The bytes of a model file named as under shared/testdata/models, from the assimp-testmodels
// package or the shared folder (empty when neither has it).
std::vector<std::uint8_t> readModelFile(const std::string& relativePath);

// Names under "generated/" ("generated/figure.bzip", "generated/small.text64", ...) are generated
// figures in the encoding the suffix names.
// Parses such a file; returns the result code, the reason in error.
std::int32_t parseModelFile(const std::string& relativePath, XScene& scene, std::string& error);

// Parses text held in a string (header included).
std::int32_t parseText(const std::string& text, XScene& scene, std::string& error);

// Calls visit for every frame depth-first, parents before children, in file order.
void forEachFrame(const XScene& scene, const std::function<void(const XFrame&)>& visit);

// The first frame of that name in a depth-first walk, or null.
const XFrame* findFrame(const XScene& scene, const std::string& name);

// Every mesh of the file: those of the frames depth-first, then the top-level ones.
std::vector<const XMesh*> allMeshes(const XScene& scene);

} // namespace tessivo::xfile::testing

namespace tessivo::xfile::testing {

// Checks the promises the records make to the loader: every index inside its array, per-face and
// per-vertex lists of the right lengths, key value counts that fit their key type.
void expectConsistentRecords(const XScene& scene);

} // namespace tessivo::xfile::testing
