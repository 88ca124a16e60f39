#pragma once
// Switches of the marker detection, set from config.lua through the tracking context.

namespace tessivo {

struct DetectionOptions {
    // True: the candidate search also looks for small and soft squares, and every candidate's corners
    // are refined to a fraction of a pixel on the full-resolution grey picture before identification.
    // False: the fixed three-level search with integer contour corners, exactly.
    bool refineMarkers = true;
    // True: a marker's accepted corners are held only while every corner also stays within
    // stillCornerRadius of them, so a slow turn is followed instead of frozen until the corners have
    // moved 20 pixels in all. False: the 20-pixel rule alone.
    bool stablePoses = true;
};

// How far (pixels) a corner may wander by sensor noise while its marker counts as still.
inline constexpr float stillCornerRadius = 0.25f;

} // namespace tessivo
