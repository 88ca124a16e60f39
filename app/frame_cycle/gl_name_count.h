#pragma once
// A leak probe for long runs: with TESSIVO_GL_NAMES=N in the environment, every N-th frame prints
// how many names of each kind of GL object exist in the current context to standard error.

namespace tessivo {

// After framesDone frames: prints "gl-names frame=F textures=T buffers=B vertex-arrays=V
// framebuffers=FB renderbuffers=R programs=P shaders=S" when TESSIVO_GL_NAMES=N is set and
// framesDone is a multiple of N. Counts the names 1 ... 65535 that the GL reports as live objects.
void reportGlNamesIfAsked(int framesDone);

} // namespace tessivo
