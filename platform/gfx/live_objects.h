#pragma once
// Counting the GL objects alive in the current context, for leak probes of long runs.

namespace tessivo {

// How many of the names 1 ... 65535 of each kind the GL reports as live objects.
struct LiveGlObjects {
    int textures = 0;
    int buffers = 0;
    int vertexArrays = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int programs = 0;
    int shaders = 0;
};

// Counts them in the current context (about half a million glIs* calls: for probes, not frames).
LiveGlObjects countLiveGlObjects();

// Waits until the GL has finished every command given so far (glFinish), so that a timing around
// drawing charges the drawing to itself rather than to the next present.
void finishGlCommands();

} // namespace tessivo
