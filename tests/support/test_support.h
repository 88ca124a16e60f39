#pragma once
// Helpers for end-to-end tests: run the real tessivo binary in a scene folder, read what it left
// behind (ar.log, dumped frames), make scene folders and enciphered files.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tessivo::test {

// How one run ended and what it printed.
struct RunResult {
    bool exited = false; // ended through exit (exitCode is valid)
    int exitCode = -1;
    bool signalled = false; // ended by a signal (signal is valid)
    int signal = 0;
    bool timedOut = false; // killed by us after the timeout
    std::string out;       // standard output
    std::string err;       // standard error
};

// A run in progress, from startTessivo.
struct RunningProcess {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};

// The path of the tessivo binary of this build tree.
std::string tessivoBinary();

// Starts tessivo with args (argv[1..]) in workingDirectory, standard output and error going to
// files. extraEnvironment entries are NAME=VALUE texts that replace or extend the inherited
// environment ("DISPLAY=" runs without a display). SDL_AUDIODRIVER is "dummy" unless given.
RunningProcess startTessivo(const std::string& workingDirectory, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnvironment = {});

// Waits for the process to end; after timeoutSeconds it is killed (SIGKILL) and timedOut is set.
RunResult waitTessivo(RunningProcess& process, double timeoutSeconds = 60.0);

// startTessivo followed by waitTessivo.
RunResult runTessivo(const std::string& workingDirectory, const std::vector<std::string>& args,
                     double timeoutSeconds = 60.0, const std::vector<std::string>& extraEnvironment = {});

// Waits until the file at path holds a line equal to line, or the process pid has ended, or
// timeoutSeconds have passed. True when the line was seen.
bool waitForLine(const std::string& path, const std::string& line, pid_t pid, double timeoutSeconds = 60.0);

// Resident memory of a running process in KiB (VmRSS of /proc/PID/status); -1 when unreadable.
long residentKiB(pid_t pid);

// Open file descriptors of a running process (entries of /proc/PID/fd); -1 when unreadable.
int openDescriptorCount(pid_t pid);

// An ASAN_OPTIONS=... environment entry that keeps the inherited options and turns off the
// quarantine of freed memory, so that resident memory of a sanitized run measures live memory.
std::string sanitizerOptionsWithoutQuarantine();

// A window of the X display: its title and client size.
struct WindowInfo {
    bool found = false;
    std::string title;
    int width = 0;
    int height = 0;
};

// Looks (for up to timeoutSeconds) for a top-level window named title that belongs to pid, through
// xwininfo and xprop.
WindowInfo findWindowOfProcess(pid_t pid, const std::string& title, double timeoutSeconds = 20.0);

// The whole content of a file; empty when it cannot be read.
std::string readTextFile(const std::string& path);

// The lines of ar.log in folder, without their line ends.
std::vector<std::string> readLogLines(const std::string& folder);

// Writes text to path (replacing it). Returns false on failure.
bool writeTextFile(const std::string& path, const std::string& text);

// Writes plain enciphered under the key of path's base name and suffix, as the asset reader reads it.
bool writeEncipheredFile(const std::string& path, const std::string& plain,
                         const std::string& suffix = "tsv");

// The main script of a scene that does nothing: init and main are empty.
inline constexpr const char* emptyMainScript = "function init() end\nfunction main() end\n";

// Writes folder/config.lua and the enciphered main script folder/ar.dat. Returns false on failure.
bool writeScene(const std::string& folder, const std::string& config,
                const std::string& script = emptyMainScript);

// Copies the scene that the build made in build/examples/NAME ("minimal", "demo") into folder.
void copyExampleScene(const std::string& name, const std::string& folder);

// Reads a PNG (or any picture OpenCV reads) as 8-bit BGR; empty when it cannot be read.
cv::Mat readPicture(const std::string& path);

// A fresh folder under the temporary directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder's absolute path.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// True when an X display is set for the tests.
bool displayAvailable();

// True when part occurs in text.
bool contains(const std::string& text, const std::string& part);

// How often part occurs in text (not overlapping).
std::size_t countOf(const std::string& text, const std::string& part);

// A scene folder with config.lua and the enciphered main script ar.dat, removed on destruction.
struct SceneDir {
    TempDir dir;
    SceneDir(const std::string& config, const std::string& script = emptyMainScript);
    // Runs tessivo in the folder with -noerrormsgboxes followed by args.
    RunResult run(std::vector<std::string> args, double timeoutSeconds = 60.0) const;
    // The lines of the folder's ar.log.
    std::vector<std::string> log() const { return readLogLines(dir.path()); }
};

// Index of the first line equal to text at or after from, or -1.
int findLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);

} // namespace tessivo::test

// Skips the current test when no X display is there (scripts/run-tests provides one through Xvfb).
#define TESSIVO_REQUIRE_DISPLAY()                                                                            \
    do {                                                                                                     \
        if (!::tessivo::test::displayAvailable()) {                                                          \
            GTEST_SKIP() << "needs an X display (DISPLAY is unset); run under xvfb-run";                     \
        }                                                                                                    \
    } while (0)
