#pragma once
// The run's settings, read once from "config.lua" before the window exists.
#include "tracking/camera_geometry.h"

#include <optional>
#include <string>

namespace tessivo {

// Settings of the run; read-only after start-up.
struct AppConfig {
    bool windowed = true;
    int captureWidth = 640;
    int captureHeight = 480;
    int windowWidth = 640;
    int windowHeight = 480;
    std::string scriptName;     // empty until config.lua has run; then "ar.dat" or `script`
    std::string assetKeySuffix; // `assetKeySuffix` when it was 3 printable ASCII characters, else empty
    bool stablePoses = true;    // `stablePoses`: binding keeps the nearer of two equally good mirror poses
    // `cameraCalibration` when it was complete and valid; none: the default camera.
    std::optional<CameraCalibration> cameraCalibration;
    // Why `cameraCalibration` was refused ("fx must be a number above 0", ...); empty when it was
    // taken or absent.
    std::string cameraCalibrationProblem;
    bool refineMarkers = true;  // `refineMarkers` (only a boolean changes it): sub-pixel marker detection
    bool drawUntextured = false; // `drawUntextured` (a boolean): draw subsets without texture in their colours
};

// The longest main-script name kept; longer `script` values are cut.
inline constexpr std::size_t maxScriptNameLength = 255;

// Reads the settings file at path into an AppConfig. The chunk runs in a Lua state without the
// standard libraries and unprotected: an error while it runs ends the process (message on stderr,
// exit status 1). A missing, uncompilable or precompiled file leaves every field at its default.
// With writeEventLog set, "INFO: read config.lua..." and "OK\n\n" go to the event log around the
// run, and a file that cannot be used is reported (standard error, box) with its name and line.
// A valid `assetKeySuffix` also becomes the process-wide asset key suffix. A refused
// `cameraCalibration` writes one warning line (after "OK\n\n" when writeEventLog is set).
AppConfig readConfig(const std::string& path, bool writeEventLog = false);

// Converts a Lua number to a 32-bit integer by truncation toward zero, saturating at the int range
// (NaN gives 0).
int truncateToInt(double value);

} // namespace tessivo

namespace tessivo {

// The settings of this run, as start-up read them (defaults before that).
const AppConfig& runConfig();

// Records the settings of this run; start-up calls it once.
void setRunConfig(const AppConfig& config);

} // namespace tessivo
