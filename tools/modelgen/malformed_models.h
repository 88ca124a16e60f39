#pragma once
// Malformed .X files made from a small generated figure: bad indices, impossible counts, cut-off
// files and damaged MSZIP layers, each in the encodings where it can occur. A sound reader refuses
// every one of them with an error (and never reads outside its input).
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::modelgen {

struct MalformedModel {
    std::string name; // e.g. "face_index_oob.binary"
    std::string fault; // what is wrong, one line
    std::vector<std::uint8_t> bytes;
};

std::vector<MalformedModel> malformedModels();

} // namespace tessivo::modelgen
