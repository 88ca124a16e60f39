// The whole frame of the real viewer at 640 x 480 and its cost as ratios measured in one run: a
// generated camera clip with two markers and 1, 4 or 16 generated skinned figures, drawn by method
// 0 (plain) and method 1 (shadowed). Runs build/app/tessivo as a child process (needs an X display:
// run under xvfb-run). It reports, side by side:
// - the whole frame (method 0 and 1, four figures), from outside without instrumentation: the wall
//   time of shortFrames + extraFrames frames minus that of shortFrames frames, over extraFrames;
// - each phase's time, from runs with TESSIVO_FRAME_TIMING set (the viewer writes one line per frame
//   to its standard error stream), for every figure count and method;
// - ArUco detectMarkers (default parameters) on the same 640 x 480 frames, in this process;
// - the first presented frame of the demo scene (build/examples/demo) and of an empty scene with the
//   same configuration and clip, started the same way;
// - the instruction count of one frame's CPU phases under valgrind's callgrind, beside that of one
//   detectMarkers call, when valgrind is installed (stable on a busy machine).
// The last two lines are
//   summary frame_ratios cpu_outside_vs_tracking=A cpu_vs_aruco=B shadow_vs_plain=C
//       figures16_vs_4=D first_frame_vs_empty=E
//   summary frame_ms_method0=... frame_ms_method1=... first_frame_s=...
// A and B come from the instruction counts when callgrind ran, else from the phase times (the line
// before says which). C and D are drawing-phase ratios (D for method 0), E a first-frame ratio.
// Options: --scenes DIR writes the four-figure scenes (DIR/method0, DIR/method1) and stops, for
// running the viewer by hand; TESSIVO_FRAME_BENCH_VIEWER names another viewer build to measure.
#include "bench/frame/aruco_reference.h"
#include "bench/frame/frame_scenes.h"
#include "bench/frame/instruction_counts.h"
#include "bench/frame/viewer_runs.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tessivo::framebench;

constexpr int kShortFrames = 10;
constexpr int kExtraFrames = 100;
constexpr int kRepeats = 3;
constexpr int kCountedFrames = 12;
const int kFigureCounts[] = {1, 4, 16};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

fs::path sceneFolder(const fs::path& root, int method, int figures) {
    return root / ("method" + std::to_string(method) + "-figures" + std::to_string(figures));
}

double phase(const std::map<std::string, double>& phases, const char* name) {
    const auto found = phases.find(name);
    return found == phases.end() ? 0.0 : found->second;
}

// The viewer's phases outside tracking and drawing.
double outsidePhases(const std::map<std::string, double>& p) {
    return phase(p, "grab") + phase(p, "work") + phase(p, "texture") + phase(p, "main");
}

struct WholeFrame {
    double milliseconds = 0.0;
    bool ok = false;
};

WholeFrame wholeFrame(const fs::path& folder, int method) {
    std::vector<double> perFrame;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const ViewerRun shortRun = runViewer(folder, viewerRequest(kShortFrames));
        const ViewerRun longRun = runViewer(folder, viewerRequest(kShortFrames + kExtraFrames));
        if (shortRun.status != 0 || longRun.status != 0) {
            std::fprintf(stderr, "frame_bench: the viewer failed (%d, %d):\n%s\n", shortRun.status,
                         longRun.status, longRun.err.c_str());
            return {};
        }
        perFrame.push_back((longRun.wallSeconds - shortRun.wallSeconds) * 1000.0 / kExtraFrames);
        std::printf("method %d run %d: %d frames %.3f s, %d frames %.3f s -> %.2f ms/frame\n", method, repeat,
                    kShortFrames, shortRun.wallSeconds, kShortFrames + kExtraFrames, longRun.wallSeconds,
                    perFrame.back());
    }
    return {median(perFrame), true};
}

std::map<std::string, double> timedPhases(const fs::path& folder, int method, int figures) {
    ViewerRequest request = viewerRequest(kShortFrames + kExtraFrames, true);
    const ViewerRun timed = runViewer(folder, request);
    const std::map<std::string, double> phases = phaseMeans(timed.err, kShortFrames);
    double inFrame = 0.0;
    std::printf("method %d, %2d figures, ms per frame (mean of %d frames, GPU finished in render):", method,
                figures, kExtraFrames);
    for (const char* name : {"grab", "work", "texture", "tracking", "main", "render"}) {
        inFrame += phase(phases, name);
        std::printf(" %s=%.3f", name, phase(phases, name));
    }
    const double period = phase(phases, "period");
    std::printf(" | runFrame=%.3f present+events=%.3f period=%.3f\n", inFrame, period - inFrame, period);
    return phases;
}

// Median seconds from the start of the process until its frame 0 was dumped; negative on failure.
double firstFrame(const fs::path& folder, const char* label) {
    std::vector<double> seconds;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const ViewerRun first = runViewer(folder, viewerRequest(1, false, true));
        if (first.firstFrameSeconds < 0) {
            std::fprintf(stderr, "frame_bench: %s: no first frame was written:\n%s\n", label, first.err.c_str());
            return -1.0;
        }
        seconds.push_back(first.firstFrameSeconds);
        std::printf("%s first frame run %d: %.3f s (process %.3f s)\n", label, repeat, first.firstFrameSeconds,
                    first.wallSeconds);
    }
    return median(seconds);
}

struct Counts {
    bool ok = false;
    double outside = 0.0;  // per frame: grab, work image, background, script (with figure updates)
    double tracking = 0.0; // per frame
    double aruco = 0.0;    // per detectMarkers call
};

// Instructions of the viewer's CPU phases per frame (scene of four figures, background-only method,
// so that drawing does not slow valgrind down; the CPU phases are the same) and of detectMarkers.
Counts countInstructions(const fs::path& root, const char* self) {
    Counts counts;
    const fs::path folder = sceneFolder(root, 2, 4);
    ViewerRequest request = viewerRequest(kCountedFrames, true);
    request.wrapper = callgrindWrapper(root / "viewer.callgrind");
    request.environment = countingEnvironment();
    const ViewerRun viewer = runViewer(folder, request);
    const int frames = timedFrames(viewer.err);
    const std::vector<std::string> outsideNames = {
        "tessivo::grabSessionFrame(",      "tessivo::makeWorkImage(", "tessivo::makeBackgroundPicture(",
        "tessivo::packBackgroundPixels(",
        "tessivo::createTexture(",         "tessivo::fillBgrx(",      "tessivo::updateStreamedTexture(",
        "tessivo::callMain(",              "tessivo::runIntervalTimer(",
        "tessivo::advanceSessionCamera("};
    std::vector<std::string> names = outsideNames;
    names.push_back("tessivo::trackMarkers(cv::Mat const&)");
    names.push_back("tessivo::runFrame(");
    const std::map<std::string, double> viewerCounts = inclusiveCounts(root / "viewer.callgrind", names);

    ViewerRequest arucoRequest;
    arucoRequest.wrapper = callgrindWrapper(root / "aruco.callgrind");
    arucoRequest.environment = countingEnvironment();
    arucoRequest.command = {self, "--aruco-once", (folder / "clip").string()};
    const ViewerRun aruco = runViewer(folder, arucoRequest);
    const std::map<std::string, double> arucoCounts =
        inclusiveCounts(root / "aruco.callgrind", {"cv::aruco::detectMarkers("});
    const int arucoFrames = static_cast<int>(loadClip(folder / "clip").size());
    if (viewer.status != 0 || frames <= 0 || aruco.status != 0 || arucoFrames == 0) {
        std::fprintf(stderr, "frame_bench: the callgrind runs failed (%d, %d):\n%s\n", viewer.status, aruco.status,
                     viewer.err.substr(0, 2000).c_str());
        return counts;
    }
    std::printf("callgrind instructions per frame (%d frames, OpenCV on one thread):", frames);
    for (const std::string& name : names) {
        const double value = viewerCounts.at(name) / frames;
        if (value > 0.0) {
            std::printf(" %s=%.0f", name.substr(9, name.find('(') - 9).c_str(), value);
        }
        if (std::find(outsideNames.begin(), outsideNames.end(), name) != outsideNames.end()) {
            counts.outside += value;
        }
    }
    counts.tracking = viewerCounts.at("tessivo::trackMarkers(cv::Mat const&)") / frames;
    counts.aruco = arucoCounts.at("cv::aruco::detectMarkers(") / arucoFrames;
    std::printf("\ncallgrind instructions: cpu_outside_tracking=%.0f tracking=%.0f cpu_total=%.0f "
                "aruco_detectMarkers=%.0f (mean of %d frames)\n",
                counts.outside, counts.tracking, counts.outside + counts.tracking, counts.aruco, arucoFrames);
    counts.ok = counts.tracking > 0.0 && counts.aruco > 0.0;
    return counts;
}

bool writeScenes(const fs::path& root) {
    for (int method = 0; method < 2; ++method) {
        for (int figures : kFigureCounts) {
            if (!writeFigureScene(sceneFolder(root, method, figures), method, figures)) {
                return false;
            }
        }
    }
    return writeFigureScene(sceneFolder(root, 2, 4), 2, 4) && linkDemoScene(root / "demo", TESSIVO_DEMO_DIR) &&
           writeEmptyScene(root / "empty", TESSIVO_DEMO_DIR, TESSIVO_DEMO_SCRIPT);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scenes") {
        for (int method = 0; method < 2; ++method) {
            if (!writeFigureScene(fs::path(argv[2]) / ("method" + std::to_string(method)), method, 4)) {
                return 1;
            }
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--aruco-once") {
        if (const char* threads = std::getenv("TESSIVO_CV_THREADS")) {
            cv::setNumThreads(std::atoi(threads));
        }
        return runArucoOnce(loadClip(argv[2])) >= 0 ? 0 : 1;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "frame_bench: needs an X display; run it under xvfb-run\n");
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("tessivo-frame-bench-" + std::to_string(getpid()));
    if (!writeScenes(root)) {
        std::fprintf(stderr, "frame_bench: cannot write the scenes in %s\n", root.c_str());
        return 1;
    }
    std::printf("viewer %s\nload average at start %s\nfigure: %s\n", viewerBinary().c_str(),
                loadAverage().c_str(), figureDescription().c_str());

    double frameMs[2] = {0.0, 0.0};
    for (int method = 0; method < 2; ++method) {
        const WholeFrame whole = wholeFrame(sceneFolder(root, method, 4), method);
        if (!whole.ok) {
            return 1;
        }
        frameMs[method] = whole.milliseconds;
    }
    std::map<int, std::map<std::string, double>> phases[2];
    for (int method = 0; method < 2; ++method) {
        for (int figures : kFigureCounts) {
            phases[method][figures] = timedPhases(sceneFolder(root, method, figures), method, figures);
        }
    }
    const double arucoMs = arucoMilliseconds(loadClip(sceneFolder(root, 0, 4) / "clip"), 4);
    std::printf("aruco detectMarkers (default parameters, 6x6_250) on the same frames: %.3f ms\n", arucoMs);

    std::vector<double> firstFrames;
    for (int method = 0; method < 2; ++method) {
        const std::string label = "method " + std::to_string(method);
        const double seconds = firstFrame(sceneFolder(root, method, 4), label.c_str());
        if (seconds < 0) {
            return 1;
        }
        firstFrames.push_back(seconds);
    }
    const double demoFirst = firstFrame(root / "demo", "demo");
    const double emptyFirst = firstFrame(root / "empty", "empty scene");
    if (demoFirst < 0 || emptyFirst < 0) {
        return 1;
    }

    const std::map<std::string, double>& plain4 = phases[0][4];
    const double timeA = outsidePhases(plain4) / phase(plain4, "tracking");
    const double timeB = (outsidePhases(plain4) + phase(plain4, "tracking")) / arucoMs;
    const double shadowVsPlain = phase(phases[1][4], "render") / phase(plain4, "render");
    const double figures16vs4 = phase(phases[0][16], "render") / phase(plain4, "render");
    std::printf("by time (method 0, four figures): cpu_outside_tracking=%.3f ms tracking=%.3f ms "
                "aruco=%.3f ms -> cpu_outside_vs_tracking=%.3f cpu_vs_aruco=%.3f\n",
                outsidePhases(plain4), phase(plain4, "tracking"), arucoMs, timeA, timeB);
    std::printf("drawing: method1/method0 at 1, 4, 16 figures = %.2f %.2f %.2f; 16 vs 4 figures: "
                "method 0 %.2f, method 1 %.2f\n",
                phase(phases[1][1], "render") / phase(phases[0][1], "render"), shadowVsPlain,
                phase(phases[1][16], "render") / phase(phases[0][16], "render"), figures16vs4,
                phase(phases[1][16], "render") / phase(phases[1][4], "render"));
    std::printf("first frame: demo %.3f s, empty scene %.3f s\n", demoFirst, emptyFirst);

    double ratioA = timeA;
    double ratioB = timeB;
    if (callgrindAvailable()) {
        // The child runs in a scene folder: name this program by its absolute path.
        const Counts counts = countInstructions(root, fs::canonical("/proc/self/exe").c_str());
        if (counts.ok) {
            ratioA = counts.outside / counts.tracking;
            ratioB = (counts.outside + counts.tracking) / counts.aruco;
            std::printf("cpu ratios below: callgrind instruction counts\n");
        } else {
            std::printf("cpu ratios below: phase times (the callgrind runs failed)\n");
        }
    } else {
        std::printf("cpu ratios below: phase times (valgrind is not installed)\n");
    }
    std::printf("load average at end %s\n", loadAverage().c_str());
    fs::remove_all(root);
    std::printf("summary frame_ratios cpu_outside_vs_tracking=%.3f cpu_vs_aruco=%.3f shadow_vs_plain=%.3f "
                "figures16_vs_4=%.3f first_frame_vs_empty=%.3f\n",
                ratioA, ratioB, shadowVsPlain, figures16vs4, demoFirst / emptyFirst);
    std::printf("summary frame_ms_method0=%.2f frame_ms_method1=%.2f first_frame_s=%.3f\n", frameMs[0],
                frameMs[1], median(firstFrames));
    return 0;
}
