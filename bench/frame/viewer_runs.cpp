/*
 * Starts the viewer or another command as a child process, times it from outside and reads its
 * timing lines. runViewer builds the arguments, forks, redirects the child's output and polls
 * until it ends; the error stream, kept in stderr.txt in the scene folder, comes back as text in
 * the result. phaseMeans and timedFrames then work on that text alone.
 */
#include "bench/frame/viewer_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessivo::framebench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

} // namespace

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ViewerRequest viewerRequest(int frames, bool timing, bool dumpFirst) {
    ViewerRequest request;
    request.frames = frames;
    request.timing = timing;
    request.dumpFirst = dumpFirst;
    return request;
}

std::string viewerBinary() {
    const char* other = std::getenv("TESSIVO_FRAME_BENCH_VIEWER");
    // A variable that is set but empty counts as unset.
    return other && *other ? other : TESSIVO_BINARY;
}

ViewerRun runViewer(const fs::path& folder, const ViewerRequest& request) {
    const fs::path errPath = folder / "stderr.txt";
    const fs::path firstPicture = folder / "frame-0.png";
    // The picture's existence is the signal for the first frame, so one left by an earlier run
    // must be gone before the clock starts.
    fs::remove(firstPicture);
    std::vector<std::string> args = request.wrapper;
    // A custom command brings all its own arguments: neither the frame limit nor the dump option
    // is added to it.
    if (!request.command.empty()) {
        args.insert(args.end(), request.command.begin(), request.command.end());
    } else {
        for (const std::string& a : {viewerBinary(), std::string("-noerrormsgboxes"),
                                     std::string("-constantframetime:0.04"),
                                     "-quitafterframe:" + std::to_string(request.frames)}) {
            args.push_back(a);
        }
    }
    if (request.dumpFirst && request.command.empty()) {
        args.push_back("-dumpframes:0:" + folder.string());
    }
    ViewerRun run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child opens errPath after this change of directory, so folder should be an absolute
        // path.
        if (chdir(folder.c_str()) != 0) {
            // _exit ends the child without running the exit handlers or flushing the stream
            // buffers it inherited from the benchmark. 127 is also what a shell reports for a
            // command it can't find.
            _exit(127);
        }
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (request.timing) {
            setenv("TESSIVO_FRAME_TIMING", "1", 1);
        } else {
            // Without this, a variable inherited from the caller's environment would turn timing
            // on in runs that didn't ask for it.
            unsetenv("TESSIVO_FRAME_TIMING");
        }
        // Applied last, so a request can override the settings made above.
        for (const auto& [name, value] : request.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        // execvp wants a null-terminated array of writable strings; the pointers refer into args,
        // which must not change after this.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (true) {
        // The picture is looked for after the wait call, even when the child has just ended, so a
        // dump written right before the exit is still noticed.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (request.dumpFirst && run.firstFrameSeconds < 0 && fs::exists(firstPicture)) {
            run.firstFrameSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (done == pid) {
            break;
        }
        // The sleep limits the precision of both times: about 0.2 ms when waiting for the first
        // picture, 2 ms otherwise, where fewer wake-ups disturb the run less.
        std::this_thread::sleep_for(std::chrono::microseconds(request.dumpFirst ? 200 : 2000));
    }
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A child ended by a signal has no exit code and is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errPath);
    return run;
}

std::map<std::string, double> phaseMeans(const std::string& err, int skip) {
    std::map<std::string, double> sums;
    std::istringstream lines(err);
    std::string line;
    int frame = 0;
    int counted = 0;
    double previousAt = -1.0;
    double periods = 0.0;
    int periodCount = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("frame-timing ", 0) != 0) {
            continue;
        }
        // 13 is the length of "frame-timing " with its space; what follows are name=value fields.
        std::istringstream fields(line.substr(13));
        std::string field;
        std::map<std::string, double> values;
        while (fields >> field) {
            const std::size_t eq = field.find('=');
            values[field.substr(0, eq)] = std::atof(field.c_str() + eq + 1);
        }
        if (frame++ >= skip) {
            for (const auto& [name, value] : values) {
                if (name != "at") {
                    sums[name] += value;
                }
            }
            ++counted;
            // Skipped frames still update previousAt, so the first counted frame has a period too.
            // With skip = 1 and "at" values of 0, 0.04 and 0.08 seconds, both periods are 40 ms;
            // with skip = 0 the first frame has no predecessor and adds none.
            if (previousAt >= 0.0) {
                periods += (values["at"] - previousAt) * 1000.0;
                ++periodCount;
            }
        }
        previousAt = values["at"];
    }
    for (auto& [name, sum] : sums) {
        // The divisor is the number of counted frames, so a phase absent from some lines counts as
        // 0 there.
        sum /= std::max(counted, 1);
    }
    sums["period"] = periodCount > 0 ? periods / periodCount : 0.0;
    return sums;
}

int timedFrames(const std::string& err) {
    std::istringstream lines(err);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.rfind("frame-timing ", 0) == 0 ? 1 : 0;
    }
    return count;
}

double median(std::vector<double> values) {
    // Sorts its own copy, leaving the caller's order alone. For an even count the upper middle
    // value is taken: 1, 2, 3, 4 gives 3.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace tessivo::framebench
