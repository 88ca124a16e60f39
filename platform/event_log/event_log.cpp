#include "platform/event_log/event_log.h"

#include "platform/message_box/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tessivo {
namespace {
std::FILE* logStream = nullptr;
bool creationFailureShown = false; // the box comes once per run, not once per lost line

// exit() flushes stdio streams itself; this also covers ends through std::quick_exit.
void flushAtExit() { flushLog(); }

std::string withVisibleZeros(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

int writeLogText(std::string_view text, bool keepOpen) {
    const std::string shown = text.find('\0') == std::string_view::npos ? std::string(text) : withVisibleZeros(text);
    if (!logStream) {
        logStream = std::fopen("ar.log", "w");
        if (!logStream) {
            if (!creationFailureShown) {
                creationFailureShown = true;
                showMessageBox("Warning", "ログファイルの作成に失敗しました");
            }
            std::fwrite(shown.data(), 1, shown.size(), stderr);
            std::fflush(stderr);
            return -1;
        }
        static const bool registered = [] {
            std::atexit(flushAtExit);
            std::at_quick_exit(flushAtExit);
            return true;
        }();
        (void)registered;
    }
    std::fwrite(shown.data(), 1, shown.size(), logStream);
    // At once: a run that hangs in the script or is killed must still leave its log behind.
    std::fflush(logStream);
    if (!keepOpen) {
        std::fclose(logStream);
        logStream = nullptr;
    }
    return 0;
}

int writeLog(const char* text, bool keepOpen) {
    return writeLogText(std::string_view(text, std::strlen(text)), keepOpen);
}

void flushLog() {
    if (logStream) {
        std::fflush(logStream);
    }
}

} // namespace tessivo
