/*
 * Copies the script's light and render-method arguments into the shared renderSettings. Types are
 * tested before anything is written, so a wrong one leaves the old setting.
 */
#include "script/scene_commands.h"

#include "script/ar_library.h"
#include "script/scene_settings.h"

namespace tessivo {
namespace {
// Tests and reads the three coordinates x, y, z of arguments 1..3.
LightVector lightVectorArguments(lua_State* state) {
    requireNumberArguments(state, 1, 3);
    return {floatArgument(state, 1), floatArgument(state, 2), floatArgument(state, 3)};
}
} // namespace

int arSetLightPosition(lua_State* state) {
    renderSettings.lightPosition = lightVectorArguments(state);
    return 0;
}

int arSetLightDirection(lua_State* state) {
    renderSettings.lightDirection = lightVectorArguments(state);
    return 0;
}

int arSetRenderMethod(lua_State* state) {
    // Tested ahead of the effect flag, so a wrong type raises even without the effect.
    requireNumberArguments(state, 1, 1);
    if (figureEffectAvailable) {
        renderSettings.renderMethod = int32Argument(state, 1);
    }
    return 0;
}

} // namespace tessivo
