#pragma once
// Clips that stand in for a camera: a video file, a still image or an image sequence, looping at
// the clip's own frame rate and following the framework's clock rather than the wall clock.
#include "platform/capture/capture_device.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tessivo {

// The camera-name prefix that selects a clip: "clip:PATH" or "clip:PATH@RATE".
inline constexpr const char* clipNamePrefix = "clip:";

// Frame rate of image sequences and stills when the name gives none.
inline constexpr double defaultClipFramesPerSecond = 30.0;

// Clips whose decoded frames fit in this many bytes are decoded whole at open; longer ones are read
// frame by frame as the clock asks for them.
inline constexpr std::size_t defaultClipMemoryLimit = 256u * 1024u * 1024u;

// What a clip camera name asks for.
struct ClipRequest {
    std::string path;             // a file, or a sequence pattern with one %d conversion (%04d ...)
    double framesPerSecond = 0.0; // from "@RATE"; 0: the clip's own rate
};

// Parses "clip:PATH[@RATE]" (RATE a positive decimal number after the last '@'); none when the
// name does not start with "clip:" or the path is empty.
std::optional<ClipRequest> parseClipName(const std::string& cameraName);

// The frame of a clip shown at clockSeconds: floor(clockSeconds * framesPerSecond) with a margin of
// a hundredth of a frame for the rounding of 32-bit frame times.
long long clipFrameIndexAt(double clockSeconds, double framesPerSecond);

// Expands a sequence pattern for one index; none when the pattern has no single %d conversion
// (flags 0 and a width allowed; %% is a literal percent sign).
std::optional<std::string> sequenceFramePath(const std::string& pattern, long long index);

// Opens a clip. Every picture has the size of the clip's first frame. Returns null when the path
// names no readable video, picture or sequence. A file that disappears or shrinks while a streamed
// clip plays leaves the last picture showing.
std::unique_ptr<CaptureDevice> openClip(const ClipRequest& request,
                                        std::size_t memoryLimitBytes = defaultClipMemoryLimit);

} // namespace tessivo
