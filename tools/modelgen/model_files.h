#pragma once
// Writing generated models to disk: a figure with the textures it names, and the malformed set.
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/x_tokens.h"

#include <string>
#include <vector>

namespace tessivo::modelgen {

// Writes bytes to path; false (with the reason in error) when it cannot.
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

// Writes the figure to path in the encoding, and its textures into the same folder.
bool writeFigure(const GeneratedFigure& figure, const std::string& path, const XEncoding& encoding,
                 std::string& error);

// Writes every malformed model as DIR/NAME.x.
bool writeMalformedModels(const std::string& dir, std::string& error);

// Writes every crafted model as DIR/NAME.
bool writeCraftedModels(const std::string& dir, std::string& error);

// Parses "text", "binary", "tzip" or "bzip", with "64" appended for 64-bit floats.
bool parseEncodingName(const std::string& name, XEncoding& encoding);

} // namespace tessivo::modelgen
