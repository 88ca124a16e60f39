/*
 * Puts generated models on disk and turns an encoding's name back into its settings. The writers
 * all go through writeBytes and stop at the first failure, with its path in the error text and the
 * files already written left in place. Folders aren't created, so the target must exist.
 */
#include "tools/modelgen/model_files.h"

#include "tools/modelgen/crafted_models.h"
#include "tools/modelgen/malformed_models.h"
#include "tools/modelgen/x_model.h"

#include <filesystem>
#include <fstream>

namespace tessivo::modelgen {

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a disk that fills up at the end,
    // not just a failed open or write.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool writeFigure(const GeneratedFigure& figure, const std::string& path, const XEncoding& encoding,
                 std::string& error) {
    if (!writeBytes(path, encodeModel(figure.model, encoding), error)) {
        return false;
    }
    // For a bare file name this is empty, and the textures land in the current folder beside the
    // model.
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    for (const GeneratedFigure::TextureFile& texture : figure.textures) {
        if (!writeBytes((dir / texture.name).string(), texture.bytes, error)) {
            return false;
        }
    }
    return true;
}

bool writeMalformedModels(const std::string& dir, std::string& error) {
    for (const MalformedModel& model : malformedModels()) {
        if (!writeBytes(dir + "/" + model.name + ".x", model.bytes, error)) {
            return false;
        }
    }
    return true;
}

bool writeCraftedModels(const std::string& dir, std::string& error) {
    for (const CraftedModel& model : craftedModels()) {
        // Crafted names already end in ".x", so nothing is added. The text is written as bytes,
        // which keeps its line ends as they are.
        if (!writeBytes(dir + "/" + model.name, std::vector<std::uint8_t>(model.text.begin(), model.text.end()),
                        error)) {
            return false;
        }
    }
    return true;
}

// Accepts exactly the names encodingName gives, case included. On false, encoding keeps its old
// value.
bool parseEncodingName(const std::string& name, XEncoding& encoding) {
    for (const XEncoding& candidate : allEncodings()) {
        if (encodingName(candidate) == name) {
            encoding = candidate;
            return true;
        }
    }
    return false;
}

} // namespace tessivo::modelgen
