#pragma once
// Where the tests find the built demo scene, and how they read its enciphered files.
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::demo_testing {

// The scene folder the build assembles (build/examples/demo).
std::string sceneDir();

// Path of a file of the scene.
std::string scenePath(const std::string& name);

// The deciphered content of an enciphered scene asset; empty when it cannot be read.
std::vector<std::uint8_t> readSceneAsset(const std::string& name);

// The plain content of a scene file (not enciphered); empty when it cannot be read.
std::string readPlainFile(const std::string& path);

} // namespace tessivo::demo_testing
