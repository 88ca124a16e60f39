#pragma once
// config.lua's runner: the settings file is a Lua chunk run in a state of its own; the globals it
// leaves are read back as plain values for app/config to turn into the run's settings.
#include "tracking/camera_geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace tessivo {

// What a settings chunk left in its globals; a key is absent when its global has another type.
struct ConfigFileValues {
    bool ran = false;                          // the file was there, compiled and ran
    std::optional<bool> windowed;              // `windowed`, a boolean
    std::vector<int> resolution;               // `resolution`, a table: its first two values in traversal
                                               // order, numbers truncated (saturating), others 0
    std::optional<int> screenX;                // `screenX`, a number or numeric string, truncated
    std::optional<int> screenY;                // `screenY`, the same
    std::optional<std::string> script;         // `script`, a string or number, whole
    std::optional<bool> drawUntextured;        // `drawUntextured`, a boolean
    std::optional<bool> stablePoses;           // `stablePoses`, a boolean
    std::optional<bool> refineMarkers;         // `refineMarkers`, a boolean
    std::optional<std::string> assetKeySuffix; // `assetKeySuffix`, a string
    // `cameraCalibration` when it was complete and valid; none: the default camera.
    std::optional<CameraCalibration> cameraCalibration;
    // Why `cameraCalibration` was refused ("fx must be a number above 0", ...); empty when it was
    // taken or absent.
    std::string cameraCalibrationProblem;
};

// Runs the chunk at path in a state without the standard libraries, unprotected: an error while it
// runs ends the process (message on stderr, exit status 1). Then opens the libraries (protected: a
// chunk may have set `string` or `table` to a non-table) and reads the keys. A missing,
// uncompilable or precompiled file gives values with ran false. With writeEventLog set,
// "INFO: read config.lua..." goes to the event log before the run and "OK\n\n" after the keys
// were read (then a warning line when `cameraCalibration` is refused), and a file that cannot be used is reported (standard error, box) with its name and
// line.
ConfigFileValues runConfigFile(const std::string& path, bool writeEventLog);

} // namespace tessivo
