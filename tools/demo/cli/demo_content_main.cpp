// tessivo-demo-content: writes the demo scene's generated content as plain files.
//   tessivo-demo-content pictures DIR   marker_a.png marker_b.png (64 x 64 patterns),
//                                       marker_a_print.png marker_b_print.png (80 mm at 300 dpi),
//                                       title.bmp logo.bmp
//   tessivo-demo-content models DIR     figure.x figure_skin.png crate.x crate_wood.png
//   tessivo-demo-content sounds DIR     boing.wav tick.wav music.wav
//   tessivo-demo-content clip DIR       frame_0000.png ... groundtruth.txt timeline.txt
#include "tools/demo/demo_clip.h"
#include "tools/demo/demo_models.h"
#include "tools/demo/demo_pictures.h"
#include "tools/demo/demo_sounds.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessivo::demo;

bool writeText(const std::string& path, const std::string& text) {
    // Binary mode because the sounds pass through here as well, and newline translation would
    // corrupt their bytes.
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes the buffer, so the test below also sees errors that appear only then, such
    // as a full disk.
    file.close();
    if (!file) {
        std::fprintf(stderr, "tessivo-demo-content: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writePicture(const std::string& path, const cv::Mat& picture) {
    // OpenCV picks the file format from the extension in the path.
    if (!cv::imwrite(path, picture)) {
        std::fprintf(stderr, "tessivo-demo-content: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writePictures(const std::string& dir) {
    // 80 mm at 300 dots per inch is 945 dots; 10 mm of white paper around it.
    constexpr int printSide = 945;
    // 10 mm at 300 dots per inch is 118.1 dots; with the margin on both sides the print comes to
    // 945 + 2 * 118 = 1181 dots.
    constexpr int printMargin = 118;
    bool ok = true;
    const char* names[2] = {"marker_a", "marker_b"};
    // The names array holds two entries, so demoMarkerCount must not go above 2 without adding to
    // it.
    for (int m = 0; m < demoMarkerCount; ++m) {
        const cv::Mat picture = makeDemoMarkerPicture(m);
        // The write stands before && ok so that it runs even after an earlier failure; one bad
        // file does not stop the others.
        ok = writePicture(dir + "/" + names[m] + ".png", picture) && ok;
        ok = writePicture(dir + "/" + names[m] + "_print.png",
                          makePrintableMarker(picture, printSide, printMargin)) &&
             ok;
    }
    ok = writePicture(dir + "/title.bmp", makeTitlePicture()) && ok;
    ok = writePicture(dir + "/logo.bmp", makeLogoPicture()) && ok;
    return ok;
}

bool writeModels(const std::string& dir) {
    // Follows the same pattern as the pictures: each file is attempted, and a single failure makes
    // the whole result false.
    bool ok = writeText(dir + "/figure.x", makeFigureXText());
    ok = writePicture(dir + "/" + figureTextureName, makeFigureTexture()) && ok;
    ok = writeText(dir + "/crate.x", makePropXText()) && ok;
    ok = writePicture(dir + "/" + propTextureName, makePropTexture()) && ok;
    return ok;
}

bool writeSounds(const std::string& dir) {
    // The rate given to makeWaveFile is the same for all three sounds.
    bool ok = writeText(dir + "/boing.wav", makeWaveFile(makeBoingSound(), demoSampleRate));
    ok = writeText(dir + "/tick.wav", makeWaveFile(makeTickSound(), demoSampleRate)) && ok;
    ok = writeText(dir + "/music.wav", makeWaveFile(makeMusicLoop(), demoSampleRate)) && ok;
    return ok;
}

bool writeClip(const std::string& dir) {
    // One slot for each frame, sized before the threads start. Each worker writes only the slots
    // of its own frames, so no lock is needed.
    std::vector<std::string> truth(clipFrameCount);
    std::vector<std::string> timeline(clipFrameCount);
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto work = [&]() {
        // Level 1 trades larger files for speed; PNG stays lossless at any level.
        const std::vector<int> pngFast = {cv::IMWRITE_PNG_COMPRESSION, 1};
        // The atomic counter hands each frame number to exactly one worker, so frames may finish
        // in any order.
        for (int f = next++; f < clipFrameCount; f = next++) {
            const ClipFrame frame = renderClipFrame(f);
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%04d.png", f);
            if (!cv::imwrite(dir + name, frame.scene.displayImage, pngFast)) {
                std::fprintf(stderr, "tessivo-demo-content: cannot write %s%s\n", dir.c_str(), name);
                // The worker carries on after a failed write, and the clip as a whole is reported
                // as failed at the end.
                ok = false;
            }
            truth[static_cast<std::size_t>(f)] = tessivo::scenegen::groundTruthText(frame.scene, f);
            timeline[static_cast<std::size_t>(f)] = timelineLine(frame, f);
        }
    };
    // The first frame builds the shared pictures before the workers start.
    renderClipFrame(0);
    // hardware_concurrency may return 0 when the number is unknown; the clamp then still gives one
    // worker, and never more than four.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(work);
    }
    // The workers hold references to the locals above, so all must be joined before those are read
    // or go out of scope.
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::string truthText;
    std::string timelineText;
    // Joins the lines in frame order, whatever order the workers finished in.
    for (int f = 0; f < clipFrameCount; ++f) {
        truthText += truth[static_cast<std::size_t>(f)];
        timelineText += timeline[static_cast<std::size_t>(f)];
    }
    return writeText(dir + "/groundtruth.txt", truthText) && writeText(dir + "/timeline.txt", timelineText) &&
           ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tessivo-demo-content pictures|models|sounds|clip DIR\n");
        return 2;
    }
    const std::string what = argv[1];
    const std::string dir = argv[2];
    std::error_code error;
    // The error is not examined here; a folder that could not be made shows up as failed writes,
    // and so as status 1.
    std::filesystem::create_directories(dir, error);
    bool ok = false;
    if (what == "pictures") {
        ok = writePictures(dir);
    } else if (what == "models") {
        ok = writeModels(dir);
    } else if (what == "sounds") {
        ok = writeSounds(dir);
    } else if (what == "clip") {
        ok = writeClip(dir);
    } else {
        std::fprintf(stderr, "tessivo-demo-content: unknown content %s\n", what.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
