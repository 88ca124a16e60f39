#include "platform/event_log/event_log.h"

#include "platform/message_box/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessivo {
namespace {
std::FILE* logStream = nullptr;

// exit() flushes stdio streams itself; this also covers ends through std::quick_exit.
void flushAtExit() { flushLog(); }
} // namespace

int writeLog(const char* text, bool keepOpen) {
    if (!logStream) {
        logStream = std::fopen("ar.log", "w");
        if (!logStream) {
            showMessageBox("Warning", "ログファイルの作成に失敗しました");
            return -1;
        }
        static const bool registered = [] {
            std::atexit(flushAtExit);
            std::at_quick_exit(flushAtExit);
            return true;
        }();
        (void)registered;
    }
    std::fwrite(text, 1, std::strlen(text), logStream);
    if (!keepOpen) {
        std::fclose(logStream);
        logStream = nullptr;
    }
    return 0;
}

void flushLog() {
    if (logStream) {
        std::fflush(logStream);
    }
}

} // namespace tessivo
