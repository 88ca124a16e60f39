/*
 * Holds one process-wide copy of the settings and hands it out by reference.
 */
#include "app/config/config.h"

namespace tessivo {
namespace {
AppConfig currentConfig;
} // namespace

const AppConfig& runConfig() {
    return currentConfig;
}

void setRunConfig(const AppConfig& config) {
    currentConfig = config;
}

} // namespace tessivo
