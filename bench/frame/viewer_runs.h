#pragma once
// Running the viewer (build/app/tessivo) in a scene folder as a child process, and reading the
// per-phase lines it writes with TESSIVO_FRAME_TIMING set.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessivo::framebench {

struct ViewerRun {
    double wallSeconds = 0.0;
    double firstFrameSeconds = -1.0; // from the start until frame 0's dump appeared (dumpFirst)
    int status = -1;
    std::string err; // its standard error stream
};

struct ViewerRequest {
    int frames = 1;
    bool timing = false;    // TESSIVO_FRAME_TIMING: one "frame-timing" line per frame
    bool dumpFirst = false; // dump frame 0 and record when it appears
    std::vector<std::string> wrapper; // a command the viewer runs under (e.g. valgrind and its options)
    std::vector<std::string> command; // another program and its arguments instead of the viewer
    std::map<std::string, std::string> environment;
};

// A request for `frames` frames, with the timing lines or the first frame's dump when asked.
ViewerRequest viewerRequest(int frames, bool timing = false, bool dumpFirst = false);

// The viewer binary: TESSIVO_FRAME_BENCH_VIEWER when set (to measure another build), else the
// one built beside this benchmark.
std::string viewerBinary();

// Runs the viewer (or request.command) with folder as its current directory.
ViewerRun runViewer(const std::filesystem::path& folder, const ViewerRequest& request);

// Mean milliseconds of every phase over the timing lines after the first `skip`, and "period", the
// mean time between successive frame starts.
std::map<std::string, double> phaseMeans(const std::string& err, int skip);

// Number of "frame-timing" lines.
int timedFrames(const std::string& err);

double median(std::vector<double> values);

// The whole file's bytes (empty when it cannot be read).
std::string readFile(const std::filesystem::path& path);

} // namespace tessivo::framebench
