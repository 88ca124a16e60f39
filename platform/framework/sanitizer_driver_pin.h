#pragma once
// Sanitized builds only: keeps the GL driver that a context loaded mapped until the process ends.
// Mesa unloads its software driver when the last context goes; what the driver never freed is then
// reported at exit against an address no module owns, so the leak checker's suppression of that
// driver cannot match it. Release builds do nothing.

namespace tessivo {

// Call after the first GL context was made current.
void keepGlDriverLoadedForLeakCheck();

} // namespace tessivo
