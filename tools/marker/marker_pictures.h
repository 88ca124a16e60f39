#pragma once
// Marker pictures as the registry sees them, from plain or enciphered files.
#include <opencv2/core.hpp>

#include <string>

namespace tessivo::marker_tools {

// The 64 x 64 pattern of the picture file at path: enciphered under its base name's key and suffix
// (as a scene holds it) or plain (as tessivo-marker make writes it). Empty when it is neither a
// picture nor an enciphered one; how it was read goes to `state` ("enciphered" or "plain").
cv::Mat readMarkerPattern(const std::string& path, const std::string& suffix, std::string& state);

} // namespace tessivo::marker_tools
