#pragma once
// Message boxes without owner window and with an OK button only.
// With boxes suppressed (-noerrormsgboxes) or without a display, the caption and the text go to
// standard error, one line each, and the call returns as if OK had been pressed.
#include <string>

namespace tessivo {

// Shows a modal box (or writes it to stderr) and returns when it is dismissed. Texts are UTF-8.
void showMessageBox(const std::string& caption, const std::string& text);

// Tells the user why the run cannot go on: one line "tessivo: " + text on standard error, and an
// "Error" box with text where boxes are shown.
void reportProblem(const std::string& text);

// Routes every later box to standard error instead of the screen.
void setMessageBoxesSuppressed(bool suppressed);

// True when boxes go to standard error.
bool messageBoxesSuppressed();

} // namespace tessivo
