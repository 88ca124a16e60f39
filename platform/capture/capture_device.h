#pragma once
// The capture kit's picture record and the interface of one opened picture source (a webcam or a
// clip that stands in for one).
#include <cstdint>
#include <vector>

namespace tessivo {

// One camera picture: 8-bit blue, green, red per pixel, rows bottom-up (row 0 is the bottom of the
// picture), packed: stride = width * 3.
struct CapturePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

// An opened source. Sources are made by openWebcam / openClip and owned by the caller.
class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;

    // The picture to show at clockSeconds, the framework time counted since the source opened
    // (webcams ignore it and give their newest complete frame). Owned by the source, valid until the
    // next call or the source's destruction; never null for an opened source.
    virtual const CapturePicture* picture(double clockSeconds) = 0;

    // False while the source has stopped delivering (a webcam unplugged or asleep); the last
    // picture then stays. Clips always deliver.
    virtual bool delivering() const { return true; }
};

} // namespace tessivo
