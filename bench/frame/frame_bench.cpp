// The whole frame of the real viewer at 640 x 480: camera copy, work image, background texture,
// tracking with two registered markers, the script's main binding and animating four skinned
// figures, and their rendering in method 0 and method 1; and the time from the start of the process
// to its first presented frame. Runs build/app/tessivo in a generated scene (needs an X display:
// run under xvfb-run).
//
// Frame time is measured from outside, without any instrumentation: the wall time of a run of
// shortFrames + extraFrames frames minus that of a run of shortFrames frames, divided by extraFrames
// (start-up, loading and teardown cancel out). Where the time goes comes from a third run with
// TESSIVO_FRAME_TIMING set, whose per-phase lines the viewer writes to its standard error stream.
#include "assets/asset_reader.h"
#include "tools/scenegen/scene_generator.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kClipFrames = 25;
constexpr int kShortFrames = 10;
constexpr int kExtraFrames = 100;
constexpr int kRepeats = 3;
const char* const kModel = TESSIVO_SHARED_DIR "/testdata/models/dxsdk/tiny_4anim.x";
const char* const kModelTexture = TESSIVO_SHARED_DIR "/testdata/models/dxsdk/Tiny/Tiny_skin.dds";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeEnciphered(const fs::path& path, const std::string& plain) {
    std::vector<unsigned char> data(plain.begin(), plain.end());
    const auto key = tessivo::assetKey(tessivo::assetBaseName(path.string()), tessivo::assetKeySuffix());
    tessivo::rc4Apply(key.data(), key.size(), data.data(), data.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::string pngBytes(const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    cv::imencode(".png", picture, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The camera clip: two markers side by side, swaying a little from frame to frame.
void writeClip(const fs::path& folder, const cv::Mat& first, const cv::Mat& second) {
    fs::create_directories(folder);
    const cv::Mat background = tessivo::scenegen::makeTexturedBackground(kWidth, kHeight, 5);
    for (int n = 0; n < kClipFrames; ++n) {
        const double phase = 2.0 * 3.14159265358979 * n / kClipFrames;
        tessivo::scenegen::SceneSpec spec;
        spec.background = background;
        spec.supersampling = 2;
        spec.effects.noiseSigma = 2.0;
        tessivo::scenegen::SceneMarker left;
        left.picture = first;
        left.side = 80.0f;
        left.pose = tessivo::scenegen::poseFromAngles(25 + 5 * std::sin(phase), 10, 5, -130, -40, 700);
        tessivo::scenegen::SceneMarker right = left;
        right.picture = second;
        right.pose = tessivo::scenegen::poseFromAngles(25, -10 + 5 * std::cos(phase), -5, 130, -40, 700);
        spec.markers = {left, right};
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.png", n);
        cv::imwrite(folder.string() + name, tessivo::scenegen::renderScene(spec).displayImage);
    }
}

// Two markers, two figures on each, all animated every frame. The vertices give the printed side of
// 80 as 300 model units, so that the model (some 250 units tall) stands about a marker high.
std::string mainScript(int method) {
    std::string script = "camera = 'clip:clip/%04d.png@25'\n"
                         "function init()\n"
                         "  markers = { AR.loadMarker('left.png'), AR.loadMarker('right.png') }\n"
                         "  for _, m in ipairs(markers) do\n"
                         "    AR.setMarkerVertex(m, 0, -150, 150, 0)\n"
                         "    AR.setMarkerVertex(m, 1, -150, -150, 0)\n"
                         "    AR.setMarkerVertex(m, 2, 150, -150, 0)\n"
                         "    AR.setMarkerVertex(m, 3, 150, 150, 0)\n"
                         "  end\n"
                         "  figures = {}\n"
                         "  for k = 1, 4 do\n"
                         "    figures[k] = AR.newFigure('tiny' .. k)\n"
                         "    AR.loadModel(figures[k], 'tiny.x')\n"
                         "    AR.rotateX(figures[k], -90)\n"
                         "    AR.move(figures[k], (k % 2 == 0) and 90 or -90, 0, 0)\n"
                         "    AR.setAnimation(figures[k], (k % 2 == 0) and 'Walk' or 'Jog')\n"
                         "  end\n"
                         "  AR.setRenderMethod(" +
                         std::to_string(method) +
                         ")\n"
                         "  AR.setLightPosition(0, 1000, 1000)\n"
                         "  AR.setLightDirection(0, -150, 2625)\n"
                         "end\n"
                         "function main()\n"
                         "  for k = 1, 4 do\n"
                         "    AR.animate(figures[k], elapsedTime)\n"
                         "    AR.bindFigure(figures[k], markers[(k <= 2) and 1 or 2])\n"
                         "  end\n"
                         "end\n";
    return script;
}

bool makeScene(const fs::path& folder, int method) {
    fs::create_directories(folder / "tiny");
    const cv::Mat first = tessivo::scenegen::makeTestMarkerPicture(1);
    const cv::Mat second = tessivo::scenegen::makeTestMarkerPicture(2);
    writeClip(folder / "clip", first, second);
    std::ofstream(folder / "config.lua") << "resolution = {640, 480}\n";
    const std::string model = readFile(kModel);
    const std::string texture = readFile(kModelTexture);
    if (model.empty() || texture.empty()) {
        std::fprintf(stderr, "frame_bench: cannot read %s or %s\n", kModel, kModelTexture);
        return false;
    }
    return writeEnciphered(folder / "ar.dat", mainScript(method)) &&
           writeEnciphered(folder / "left.png", pngBytes(first)) &&
           writeEnciphered(folder / "right.png", pngBytes(second)) &&
           writeEnciphered(folder / "tiny.x", model) &&
           writeEnciphered(folder / "tiny" / "Tiny_skin.dds", texture);
}

struct Run {
    double wallSeconds = 0.0;
    double firstFrameSeconds = -1.0; // when a dump of frame 0 was asked for
    int status = -1;
    std::string err;
};

// Runs the viewer in folder for `frames` frames. With dumpFirst, frame 0 is written as a picture
// and the time until that file appears is recorded.
Run runViewer(const fs::path& folder, int frames, bool timing, bool dumpFirst) {
    const fs::path errPath = folder / "stderr.txt";
    const fs::path firstPicture = folder / "frame-0.png";
    fs::remove(firstPicture);
    std::vector<std::string> args = {TESSIVO_BINARY, "-noerrormsgboxes", "-constantframetime:0.04",
                                     "-quitafterframe:" + std::to_string(frames)};
    if (dumpFirst) {
        args.push_back("-dumpframes:0:" + folder.string());
    }
    Run run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (timing) {
            setenv("TESSIVO_FRAME_TIMING", "1", 1);
        } else {
            unsetenv("TESSIVO_FRAME_TIMING");
        }
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (dumpFirst && run.firstFrameSeconds < 0 && fs::exists(firstPicture)) {
            run.firstFrameSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (done == pid) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(dumpFirst ? 200 : 2000));
    }
    run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errPath);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Mean of every phase over the timing lines after the first kShortFrames, and the mean period
// between successive frame starts.
std::map<std::string, double> phaseMeans(const std::string& err) {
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
        std::istringstream fields(line.substr(13));
        std::string field;
        std::map<std::string, double> values;
        while (fields >> field) {
            const std::size_t eq = field.find('=');
            values[field.substr(0, eq)] = std::atof(field.c_str() + eq + 1);
        }
        if (frame++ >= kShortFrames) {
            for (const auto& [name, value] : values) {
                if (name != "at") {
                    sums[name] += value;
                }
            }
            ++counted;
            if (previousAt >= 0.0) {
                periods += (values["at"] - previousAt) * 1000.0;
                ++periodCount;
            }
        }
        previousAt = values["at"];
    }
    for (auto& [name, sum] : sums) {
        sum /= std::max(counted, 1);
    }
    sums["period"] = periodCount > 0 ? periods / periodCount : 0.0;
    return sums;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scenes") {
        // Only the scenes, for running the viewer by hand (e.g. comparing dumped frames).
        for (int method = 0; method < 2; ++method) {
            if (!makeScene(fs::path(argv[2]) / ("method" + std::to_string(method)), method)) {
                return 1;
            }
        }
        return 0;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "frame_bench: needs an X display; run it under xvfb-run\n");
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("tessivo-frame-bench-" + std::to_string(getpid()));
    double frameMs[2] = {0.0, 0.0};
    std::vector<double> firstFrames;
    for (int method = 0; method < 2; ++method) {
        const fs::path folder = root / ("method" + std::to_string(method));
        if (!makeScene(folder, method)) {
            return 1;
        }
        std::vector<double> perFrame;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            const Run shortRun = runViewer(folder, kShortFrames, false, false);
            const Run longRun = runViewer(folder, kShortFrames + kExtraFrames, false, false);
            if (shortRun.status != 0 || longRun.status != 0) {
                std::fprintf(stderr, "frame_bench: the viewer failed (%d, %d):\n%s\n", shortRun.status,
                             longRun.status, longRun.err.c_str());
                return 1;
            }
            perFrame.push_back((longRun.wallSeconds - shortRun.wallSeconds) * 1000.0 / kExtraFrames);
            std::printf("method %d run %d: %d frames %.3f s, %d frames %.3f s -> %.2f ms/frame\n", method,
                        repeat, kShortFrames, shortRun.wallSeconds, kShortFrames + kExtraFrames,
                        longRun.wallSeconds, perFrame.back());
        }
        frameMs[method] = median(perFrame);

        const Run timed = runViewer(folder, kShortFrames + kExtraFrames, true, false);
        const std::map<std::string, double> phases = phaseMeans(timed.err);
        double inFrame = 0.0;
        std::printf(
            "method %d where the time goes (ms per frame, mean of %d frames, GPU finished in render):",
            method, kExtraFrames);
        for (const char* name : {"grab", "work", "texture", "tracking", "main", "render"}) {
            const auto found = phases.find(name);
            const double value = found == phases.end() ? 0.0 : found->second;
            inFrame += value;
            std::printf(" %s=%.3f", name, value);
        }
        const double period = phases.at("period");
        std::printf(" | runFrame=%.3f present+events=%.3f period=%.3f\n", inFrame, period - inFrame, period);

        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            const Run first = runViewer(folder, 1, false, true);
            if (first.firstFrameSeconds < 0) {
                std::fprintf(stderr, "frame_bench: no first frame was written:\n%s\n", first.err.c_str());
                return 1;
            }
            firstFrames.push_back(first.firstFrameSeconds);
            std::printf("method %d first frame run %d: %.3f s (process %.3f s)\n", method, repeat,
                        first.firstFrameSeconds, first.wallSeconds);
        }
    }
    fs::remove_all(root);
    std::printf("summary frame_ms_method0=%.2f frame_ms_method1=%.2f first_frame_s=%.3f\n", frameMs[0],
                frameMs[1], median(firstFrames));
    return 0;
}
