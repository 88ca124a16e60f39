#pragma once
// Switches of the marker detection, set from config.lua through the tracking context.

namespace tessivo {

struct DetectionOptions {
    // True: the candidate search also looks for small and soft squares, and every candidate's corners
    // are refined to a fraction of a pixel on the full-resolution grey picture before identification.
    // False: the fixed three-level search with integer contour corners, exactly.
    bool refineMarkers = true;
};

} // namespace tessivo
