#pragma once
// Whole-file reading and crash-safe whole-file writing for the asset tool.
#include <string>
#include <vector>

namespace tessivo::asset_tool {

// Reads the regular file at path into out. On failure returns false and puts a readable reason
// (with the system's error text) into error.
bool readWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error);

// Writes data to path through a temporary file in the same folder that is renamed over path once
// it is complete, so path holds either its old content or the new one, never a part. An existing
// file keeps its permission bits. On failure returns false, removes the temporary file and puts
// the reason into error.
bool writeWholeFileAtomically(const std::string& path, const std::vector<unsigned char>& data,
                              std::string& error);

} // namespace tessivo::asset_tool
