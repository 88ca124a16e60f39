#include "app/config/config.h"

#include "assets/asset_reader.h"
#include "script/config_file.h"

namespace tessivo {

AppConfig readConfig(const std::string& path, bool writeEventLog) {
    AppConfig config;
    const ConfigFileValues values = runConfigFile(path, writeEventLog);
    if (!values.ran) {
        return config;
    }
    if (values.windowed) {
        config.windowed = *values.windowed;
    }
    if (values.resolution.size() > 0) {
        config.captureWidth = values.resolution[0];
    }
    if (values.resolution.size() > 1) {
        config.captureHeight = values.resolution[1];
    }
    config.windowWidth = values.screenX.value_or(config.captureWidth);
    config.windowHeight = values.screenY.value_or(config.captureHeight);
    config.scriptName = "ar.dat";
    if (values.script) {
        config.scriptName = values.script->substr(0, maxScriptNameLength);
    }
    config.drawUntextured = values.drawUntextured.value_or(config.drawUntextured);
    config.stablePoses = values.stablePoses.value_or(config.stablePoses);
    config.refineMarkers = values.refineMarkers.value_or(config.refineMarkers);
    if (values.assetKeySuffix && setAssetKeySuffix(*values.assetKeySuffix)) {
        config.assetKeySuffix = *values.assetKeySuffix;
    }
    config.cameraCalibration = values.cameraCalibration;
    config.cameraCalibrationProblem = values.cameraCalibrationProblem;
    return config;
}

} // namespace tessivo
