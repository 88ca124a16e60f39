#pragma once
// A small complete scene generated for the tool tests: one marker, one textured, animated model,
// one sound, written plain or enciphered, with a main script that uses them all.
#include <map>
#include <string>

namespace tessivo::test {

// The plain files of the scene by name ("ar.lua" is the main script's source).
using SceneFiles = std::map<std::string, std::string>;

// A good scene: config.lua, ar.lua, marker.png, model.x (material texture skin.png, an animation
// set "Wave" of 2 s at 4800 ticks a second), skin.png, boing.wav (played only on a collision), view.png (the camera clip, plain).
SceneFiles goodSceneFiles();

// A .X text model whose one material names texture, with the given animation keys' last tick and
// AnimTicksPerSecond (0: none in the file).
std::string modelText(const std::string& texture, unsigned lastTick, unsigned ticksPerSecond);

// PNG bytes of a 64 x 64 marker: 0 and 1 tessivo-marker's generated patterns of seeds 1 and 2
// (the second made unlike the first),
// 2 a white disc on black (alike under every quarter turn).
std::string markerPng(int seed);

// PNG bytes of a 16 x 16 picture with the given alpha everywhere.
std::string texturePng(int alpha);

// A short valid WAV (8-bit mono silence).
std::string wavBytes();

// Writes files into folder: config.lua, view.png and plainNames as they are, ar.lua enciphered as
// ar.dat, every other file enciphered under its own name, except names in plainNames.
bool writeRunnableScene(const std::string& folder, const SceneFiles& files,
                        const std::initializer_list<std::string>& plainNames = {});

} // namespace tessivo::test
