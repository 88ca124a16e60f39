/*
 * Plays the demo scene once in the viewer and turns what the run leaves behind into data the tests
 * can compare with the clip's true poses. The run works on a temporary copy of the scene whose
 * script carries an added probe; the probe's printed lines come back as binds, beside the log,
 * dumped pictures and sound. The ground truth is read separately from the built scene's own clip
 * folder, so it needs no run. Both results are kept in function statics, so the tests of one
 * process share them, a failed run included.
 */
#include "tests/acceptance/demo_run.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace tessivo::test {

// Frames the tests look at: both markers in view with the walker resting or walking out, marker 0
// back in view after the hand, marker 0 out of view, and both again while the walker rests.
const std::vector<int> demoDumpedFrames = {5, 20, 60, 100, 150, 165, 175, 185, 205, 220};
// Long enough for the second touch of the creatures (around frame 310) and its sound.
const int demoFrameCount = 330;

std::string demoFolder() {
    return std::string(TESSIVO_BINARY_DIR) + "/examples/demo";
}
std::string demoPlainFolder() {
    return std::string(TESSIVO_BINARY_DIR) + "/examples/demo-plain";
}

namespace {

// Appended to the demo's main script for the run: it records, after every main, each figure's
// bindFigure result and origin on standard output. It changes nothing the demo does.
constexpr const char* bindProbe = R"(
do
  local bind = AR.bindFigure
  local results = {}
  AR.bindFigure = function(figure, ...)
    local e = bind(figure, ...)
    results[#results + 1] = {figure, e}
    return e
  end
  local demoMain = main
  local frame = 0
  function main()
    results = {}
    demoMain()
    for _, r in ipairs(results) do
      local x, y, z = AR.getOrigin(r[1])
      print(string.format("bound %d %d %.6f %.5f %.5f %.5f", frame, r[1], r[2], x, y, z))
    end
    frame = frame + 1
  end
end
)";

// A file that cannot be opened gives an empty string, which runDemo takes as failure for the
// script.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Picks the probe's lines out of everything the viewer printed: a line counts only if its first
// word is "bound" and all six numbers parse. "bound 12 0 0.5 1 2 3" becomes frame 12, figure 0,
// pose error 0.5, origin (1, 2, 3).
std::vector<BoundFigure> readBinds(const std::string& out) {
    std::vector<BoundFigure> binds;
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        std::istringstream line(text);
        std::string word;
        BoundFigure b;
        if (line >> word >> b.frame >> b.figure >> b.poseError >> b.origin[0] >> b.origin[1] >> b.origin[2] &&
            word == "bound") {
            binds.push_back(b);
        }
    }
    return binds;
}

// Takes the bytes as 16-bit samples in the machine's own byte order; an odd byte at the end is
// dropped, as its read fails.
std::vector<std::int16_t> readSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) {
        samples.push_back(s);
    }
    return samples;
}

DemoRun runDemo() {
    DemoRun run;
    // The viewer writes ar.log and the dumps into its folder: a copy keeps runs apart.
    static TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(demoFolder())) {
        if (entry.path().filename() != "CMakeFiles") {
            std::filesystem::copy(entry.path(), dir.file(entry.path().filename().string()),
                                  std::filesystem::copy_options::recursive);
        }
    }
    const std::string script = readText(std::string(TESSIVO_SOURCE_DIR) + "/examples/demo/ar.lua");
    // The probe has to follow the script, since it wraps the global main that the script defines.
    // Writing after the copy loop makes this the ar.dat that the viewer finds in the folder.
    if (script.empty() || !writeEncipheredFile(dir.file("ar.dat"), script + bindProbe)) {
        run.result.err = "cannot write the probed demo script";
        return run;
    }
    // Joins the frame numbers with commas, giving "5,20,60" and so on up to "220".
    std::string dumps;
    for (int frame : demoDumpedFrames) {
        if (!dumps.empty()) {
            dumps += ',';
        }
        dumps += std::to_string(frame);
    }
    const std::string audioPath = dir.file("audio.raw");
    run.result = runTessivo(dir.path(),
                            {"-noerrormsgboxes", "-quitafterframe:" + std::to_string(demoFrameCount),
                             "-constantframetime:0.0333333", "-dumpframes:" + dumps + ":" + dir.path()},
                            150.0, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioPath});
    run.binds = readBinds(run.result.out);
    run.log = readLogLines(dir.path());
    // Each listed frame gets an entry, so that the tests' frames.at(frame) finds its key.
    for (int frame : demoDumpedFrames) {
        run.frames[frame] = readPicture(dir.file("frame-" + std::to_string(frame) + ".png"));
    }
    run.audio = readSamples(audioPath);
    return run;
}

// Skips words up to "rotation", then reads nine numbers row by row, a label and three numbers.
// Without that word the later reads fail too and the pose stays all zero.
TruthPose readPose(std::istringstream& line) {
    TruthPose pose;
    std::string word;
    while (line >> word && word != "rotation") {
    }
    for (int i = 0; i < 9; ++i) {
        line >> pose.rotation.val[i];
    }
    line >> word; // "translation"
    for (int i = 0; i < 3; ++i) {
        line >> pose.translation[i];
    }
    return pose;
}

std::vector<ClipTruth> readClipTruth() {
    std::vector<ClipTruth> truth;
    std::ifstream poses(demoFolder() + "/clip/groundtruth.txt");
    std::string text;
    while (std::getline(poses, text)) {
        std::istringstream line(text);
        std::string word;
        int index = 0;
        line >> word >> index;
        if (word == "frame") {
            // Marker lines go to the last entry, so they must follow their own frame line and
            // frames must ascend: a lower index would cut off entries already read.
            truth.resize(static_cast<std::size_t>(index) + 1);
        } else if (word == "marker" && !truth.empty() && index >= 0 && index < 2) {
            truth.back().poses[static_cast<std::size_t>(index)] = readPose(line);
        }
    }
    // Read second, because it only fills in frames that the pose file has created; other indices
    // are ignored.
    std::ifstream timeline(demoFolder() + "/clip/timeline.txt");
    while (std::getline(timeline, text)) {
        std::istringstream line(text);
        std::string word, name0, name1;
        int index = -1;
        ClipTruth entry;
        line >> word >> index >> name0 >> entry.views[0] >> name1 >> entry.views[1];
        if (word == "frame" && index >= 0 && static_cast<std::size_t>(index) < truth.size()) {
            truth[static_cast<std::size_t>(index)].views = entry.views;
        }
    }
    return truth;
}

} // namespace

const DemoRun& demoRun() {
    static const DemoRun run = runDemo();
    return run;
}

const std::vector<ClipTruth>& clipTruth() {
    static const std::vector<ClipTruth> truth = readClipTruth();
    return truth;
}

} // namespace tessivo::test
