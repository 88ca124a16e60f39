#pragma once
// The program's start-up: event log, working directory, config.lua, window, device, main loop.

namespace tessivo {

// Runs the viewer with the process's arguments and returns the process exit code.
int runApplication(int argc, char** argv);

// The longest working-directory path accepted, in bytes without the terminating zero.
inline constexpr unsigned long maxWorkingDirectoryBytes = 258;

} // namespace tessivo
