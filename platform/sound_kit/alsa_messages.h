#pragma once
// ALSA's library prints its own error lines ("ALSA lib confmisc.c:855:(parse_card) cannot find card
// '0'") on standard error while SDL probes for a sound device, even when SDL then falls back and
// the viewer runs silently as it should. They tell a user nothing they can act on.

namespace tessivo {

// Installs a handler that drops ALSA's library messages, when libasound is there (SDL loads the
// same library later and shares its handler). Harmless without ALSA. Call before SDL's audio starts.
void silenceAlsaLibraryMessages();

} // namespace tessivo
