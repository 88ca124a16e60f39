/*
 * Shows a text in an SDL box or writes it to standard error. The suppression flag and the display
 * variables are tested anew for each message, so a change counts from the next one.
 */
#include "platform/message_box/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tessivo {
namespace {
std::atomic<bool> suppressedFlag{false};

bool displayAvailable() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty text counts as unset.
    return (display && *display) || (wayland && *wayland);
}
} // namespace

void setMessageBoxesSuppressed(bool suppressed) { suppressedFlag = suppressed; }

bool messageBoxesSuppressed() { return suppressedFlag || !displayAvailable(); }

void showMessageBox(const std::string& caption, const std::string& text) {
    // When SDL fails to show the box, the text still reaches standard error.
    if (!messageBoxesSuppressed() &&
        SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), nullptr) == 0) {
        return;
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void reportProblem(const std::string& text) {
    // Written before the box, which blocks until dismissed.
    std::fprintf(stderr, "tessivo: %s\n", text.c_str());
    std::fflush(stderr);
    if (!messageBoxesSuppressed()) {
        SDL_ShowSimpleMessageBox(0, "Error", text.c_str(), nullptr);
    }
}

} // namespace tessivo
