#pragma once
// The texture directory shared by all models: where material textures are looked for, relative to
// the model file's directory unless absolute. Initially ".".
#include <string>

namespace tessivo {

// Longest texture directory accepted (bytes).
inline constexpr std::size_t maxTextureDirectoryLength = 259;

// Replaces the texture directory; false (and no change) for a text longer than the limit.
bool setTextureDirectory(const std::string& directory);

// The texture directory in force (a copy).
std::string textureDirectory();

} // namespace tessivo
