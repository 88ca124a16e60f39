/*
 * Holds one set of drawing objects for the session and moves it through creation, reset, loss and
 * release. Creation makes the device, sprite and perhaps the figure effect; the shadow targets
 * come only with restoreDrawingObjects. Loss drops what depends on the device state but keeps the
 * device, sprite and effect flagged as present, so that a later restore can revive them. The
 * accessors return null for whatever is not held, and callers must expect that.
 */
#include "app/lifecycle/drawing_objects.h"

#include "platform/event_log/event_log.h"
#include "model/effect/figure_effect.h"
#include "script/scene_settings.h"

#include <memory>

namespace tessivo {
namespace {

// The device, sprite and shadow targets are plain values that cannot be null, so each has a flag
// saying whether it must be released.
struct DrawingObjects {
    GfxDevice device;
    bool deviceLoaded = false;
    GfxSprite sprite;
    bool spriteLoaded = false;
    std::unique_ptr<GfxEffect> figureEffect;
    ShadowTargets shadowTargets;
    bool shadowTargetsMade = false;
    GfxTextureRef backgroundTexture; // the camera background, refilled every frame
};

DrawingObjects objects;

} // namespace

bool createDrawingObjects(const Device& device) {
    if (failed(loadDevice(objects.device, device.backBufferWidth, device.backBufferHeight))) {
        return false;
    }
    // Set before the sprite is tried, because the release on sprite failure unloads the device
    // only if this flag is set.
    objects.deviceLoaded = true;
    if (failed(loadSprite(objects.device, objects.sprite))) {
        releaseDrawingObjects();
        return false;
    }
    objects.spriteLoaded = true;
    const bool shaders20 = device.caps.vertexShaderMajor >= 2 && device.caps.pixelShaderMajor >= 2;
    if (!shaders20) {
        // A missing effect is not fatal: the session goes on without it, and figureEffectAvailable
        // tells the other code so.
        writeLog("WARNING: Not support vertex shader 2.0 and pixel shader 2.0\n");
    } else if (failed(createFigureEffect(objects.device, objects.figureEffect)) || !objects.figureEffect) {
        objects.figureEffect.reset();
        writeLog("WARNING: Failed to load shader file\n");
    }
    figureEffectAvailable = objects.figureEffect != nullptr;
    return true;
}

// The device goes last, after the objects built on it. Each flag is cleared with its object, so a
// second call, or one after a partial creation, skips what is already gone.
void releaseDrawingObjects() {
    objects.backgroundTexture.reset();
    if (objects.spriteLoaded) {
        unloadSprite(objects.sprite);
        objects.spriteLoaded = false;
    }
    objects.figureEffect.reset();
    figureEffectAvailable = false;
    if (objects.shadowTargetsMade) {
        releaseShadowTargets(objects.shadowTargets);
        objects.shadowTargetsMade = false;
    }
    if (objects.deviceLoaded) {
        unloadDevice(objects.device);
        objects.deviceLoaded = false;
    }
}

void restoreDrawingObjects(const Device& device) {
    if (!objects.deviceLoaded) {
        return;
    }
    resizeBackBuffer(objects.device, device.backBufferWidth, device.backBufferHeight);
    if (objects.figureEffect) {
        objects.figureEffect->onResetDevice();
    }
    if (objects.spriteLoaded) {
        spriteOnResetDevice(objects.sprite);
    }
    // Failure is recorded in the flag alone; sessionShadowTargets then returns null until a later
    // reset succeeds.
    objects.shadowTargetsMade = !failed(createShadowTargets(objects.shadowTargets));
}

void loseDrawingObjects() {
    objects.backgroundTexture.reset();
    if (objects.spriteLoaded) {
        spriteOnLostDevice(objects.sprite);
    }
    if (objects.figureEffect) {
        objects.figureEffect->onLostDevice();
    }
    if (objects.shadowTargetsMade) {
        releaseShadowTargets(objects.shadowTargets);
        objects.shadowTargetsMade = false;
    }
}

GfxDevice* sessionGfxDevice() {
    return objects.deviceLoaded ? &objects.device : nullptr;
}

GfxSprite* sessionSprite() {
    return objects.spriteLoaded ? &objects.sprite : nullptr;
}

GfxEffect* sessionFigureEffect() {
    return objects.figureEffect.get();
}

GfxTextureRef sessionBackgroundTexture(int width, int height) {
    if (!objects.deviceLoaded)
        return nullptr;
    // A reference to the stored handle, not a copy. If creation yields null, that null is stored
    // and the next call tries again.
    const GfxTextureRef& kept = objects.backgroundTexture;
    if (!kept || kept->width != width || kept->height != height)
        objects.backgroundTexture = createStreamedTexture(width, height);
    return objects.backgroundTexture;
}

const ShadowTargets* sessionShadowTargets() {
    return objects.shadowTargetsMade ? &objects.shadowTargets : nullptr;
}

} // namespace tessivo
