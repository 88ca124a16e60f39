#pragma once
// The event log "ar.log": fixed texts appended without time stamps. Every write reaches the disk
// at once, so a run that is killed or hangs leaves its log complete up to that point.
#include <string_view>

namespace tessivo {

// Appends text to "ar.log", opening (and truncating) it in the current directory when no stream is
// open. keepOpen false closes the file after the write. Returns 0, or -1 when the file cannot be
// created: the first such failure of the run shows a "Warning" box; the text of every failed write
// goes to standard error instead, so nothing of the log is lost.
int writeLog(const char* text, bool keepOpen = true);

// The same for a text that may hold zero bytes; each one is written as the two characters "\0",
// so the line stays whole and readable.
int writeLogText(std::string_view text, bool keepOpen = true);

// Pushes buffered lines to the disk; called on every abnormal end of the process.
void flushLog();

} // namespace tessivo
