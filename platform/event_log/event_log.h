#pragma once
// The event log "ar.log": fixed texts appended without time stamps, left to stdio buffering.

namespace tessivo {

// Appends text to "ar.log", opening (and truncating) it in the current directory when no stream is
// open. keepOpen false closes the file after the write. Returns 0, or -1 when the file cannot be
// created (a "Warning" box is shown and the text is lost).
int writeLog(const char* text, bool keepOpen = true);

// Pushes buffered lines to the disk; called on every abnormal end of the process.
void flushLog();

} // namespace tessivo
