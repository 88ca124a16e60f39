// tessivo-calibrate: measures a camera's geometry from views of a printed chessboard and prints the
// config.lua lines that give it to the viewer; also writes the board to print.
#include "platform/capture/clip_source.h"
#include "platform/capture/video_devices.h"
#include "platform/capture/webcam.h"
#include "tools/calibrate/calibration.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tessivo;
using namespace tessivo::calibrate;

void usage() {
    std::fprintf(stderr,
                 "usage: tessivo-calibrate board OUT.png [--pdf OUT.pdf] [--square-mm 25] [--dpi 300]\n"
                 "       tessivo-calibrate pictures DIR [--write FILE]\n"
                 "       tessivo-calibrate camera NAME [--views 20] [--width 640] [--height 480] [--no-preview]\n"
                 "                         [--write FILE]\n"
                 "Every command also takes --columns N --rows N: the board's inner corners (default 9 x 6).\n"
                 "board writes the printable board (PNG; PDF with --pdf, to print at 100 %%). pictures\n"
                 "calibrates from the board's pictures in DIR (PNG, JPEG, BMP, TIFF), camera from views\n"
                 "taken live from a webcam (its name as tessivo -listcameras prints it) or a clip\n"
                 "(\"clip:PATH\"), with a preview window (Esc ends early). The result goes to standard\n"
                 "output as config.lua lines, and with --write to FILE.\n");
}

// Options after the command's operand, as name -> value ("" for flags).
std::map<std::string, std::string> readOptions(int argc, char** argv, int first, bool& ok) {
    // A repeated option keeps its last value. Names are not checked against a list: an unknown one
    // is stored and simply never looked up.
    std::map<std::string, std::string> options;
    ok = true;
    for (int i = first; i < argc; ++i) {
        const std::string name = argv[i];
        // Tested before the general case because this flag has no value; otherwise it would
        // swallow the argument after it.
        if (name == "--no-preview") {
            options[name] = "";
        } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
            // Takes the next argument as the value whatever it looks like, and steps over it.
            options[name] = argv[++i];
        } else {
            // Reached by a stray word or by an option at the very end with no value. The loop goes
            // on, and main turns the flag into the usage text.
            ok = false;
        }
    }
    return options;
}

double number(const std::map<std::string, std::string>& options, const std::string& name, double fallback) {
    const auto found = options.find(name);
    // atof gives 0 for text that is not a number, so the callers' range checks also catch bad
    // input: "--dpi abc" becomes 0 and is refused by writeBoard.
    return found == options.end() ? fallback : std::atof(found->second.c_str());
}

// Prints the result and writes it to --write's file. Returns the exit status.
int report(const std::optional<CalibrationResult>& result, const std::map<std::string, std::string>& options) {
    if (!result) {
        std::fprintf(stderr, "tessivo-calibrate: calibration needs at least %d views of the whole board\n",
                     minimumViews);
        return 1;
    }
    // This line goes to standard output only; the file named by --write receives just the
    // configuration lines.
    std::printf("reprojection error: %.3f pixels (%d views)\n", result->reprojectionError, result->views);
    const std::string lines = configLines(*result);
    std::printf("%s", lines.c_str());
    if (const auto file = options.find("--write"); file != options.end()) {
        std::ofstream out(file->second);
        out << lines;
        if (!out) {
            std::fprintf(stderr, "tessivo-calibrate: cannot write %s\n", file->second.c_str());
            return 1;
        }
    }
    return 0;
}

int writeBoard(const std::string& path, const Chessboard& board, const std::map<std::string, std::string>& options) {
    const double squareMm = number(options, "--square-mm", 25.0);
    const int dpi = static_cast<int>(number(options, "--dpi", 300.0));
    // Written as a negated comparison so that a NaN is refused too. Status 2 stands for wrong
    // usage, 1 for work that failed.
    if (!(squareMm > 0.0) || dpi <= 0) {
        usage();
        return 2;
    }
    if (!cv::imwrite(path, chessboardPicture(board, squareMm, dpi))) {
        std::fprintf(stderr, "tessivo-calibrate: cannot write %s\n", path.c_str());
        return 1;
    }
    if (const auto pdf = options.find("--pdf"); pdf != options.end()) {
        // Binary mode matters because the PDF's table holds byte offsets, which newline
        // translation would shift.
        std::ofstream out(pdf->second, std::ios::binary);
        out << chessboardPdf(board, squareMm);
        if (!out) {
            std::fprintf(stderr, "tessivo-calibrate: cannot write %s\n", pdf->second.c_str());
            return 1;
        }
    }
    // Squares are one more than inner corners each way, so the default 9 x 6 board is reported as
    // 10 x 7.
    std::printf("board of %d x %d squares of %.1f mm written to %s\n", board.innerColumns + 1, board.innerRows + 1,
                squareMm, path.c_str());
    return 0;
}

int calibratePictures(const std::string& folder, const Chessboard& board,
                      const std::map<std::string, std::string>& options) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With an error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and the test after the loop reports it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        // The extension is lowered so that .PNG and .Jpg match as well. The lambda takes unsigned
        // char because tolower is undefined for negative values.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && (extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
                                        extension == ".bmp" || extension == ".tif" || extension == ".tiff")) {
            files.push_back(entry.path());
        }
    }
    if (error) {
        std::fprintf(stderr, "tessivo-calibrate: cannot read the folder %s\n", folder.c_str());
        return 1;
    }
    // A directory is listed in no particular order. Sorting makes the messages, and the picture
    // that sets the common size, the same on each run.
    std::sort(files.begin(), files.end());
    std::vector<std::vector<cv::Point2f>> views;
    cv::Size size;
    for (const auto& file : files) {
        // Reading as greyscale yields one 8-bit channel, a form findChessboard accepts without
        // converting.
        const cv::Mat picture = cv::imread(file.string(), cv::IMREAD_GRAYSCALE);
        if (picture.empty()) {
            std::printf("%s: not a picture\n", file.filename().c_str());
            continue;
        }
        // One calibration can only cover pictures of one size. The size is set by the first
        // picture in which the board was found, not by the first one read: a 640 x 480 picture
        // without a board does not exclude 1280 x 720 ones after it.
        if (size.area() > 0 && picture.size() != size) {
            std::printf("%s: %d x %d, not the size of the first picture; left out\n", file.filename().c_str(),
                        picture.cols, picture.rows);
            continue;
        }
        const std::optional<std::vector<cv::Point2f>> corners = findChessboard(picture, board);
        std::printf("%s: %s\n", file.filename().c_str(), corners ? "board found" : "no board");
        if (corners) {
            size = picture.size();
            views.push_back(*corners);
        }
    }
    // A folder with no usable pictures arrives here with no views and an empty size, which
    // calibrateFromViews answers with no result and report turns into status 1.
    return report(calibrateFromViews(views, size, board), options);
}

// Mean distance between corresponding corners of two views.
double meanShift(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
    double sum = 0.0;
    // Corners are paired by index, which works because both lists come from the same board in the
    // same order. If each corner moved by (3, 4) pixels, the result is 5.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        sum += cv::norm(a[i] - b[i]);
    }
    return a.empty() ? 0.0 : sum / static_cast<double>(a.size());
}

int calibrateCamera(const std::string& name, const Chessboard& board, const std::map<std::string, std::string>& options) {
    // Asking for fewer views than calibration accepts is raised to the minimum, so "--views 1"
    // collects 3.
    const int wanted = std::max(minimumViews, static_cast<int>(number(options, "--views", 20)));
    const int width = static_cast<int>(number(options, "--width", 640));
    const int height = static_cast<int>(number(options, "--height", 480));
    // The window needs an X display; without the DISPLAY variable the program runs as if
    // --no-preview had been given.
    const bool preview = options.count("--no-preview") == 0 && std::getenv("DISPLAY") != nullptr;
    std::unique_ptr<CaptureDevice> camera;
    const std::optional<ClipRequest> clip = parseClipName(name);
    if (clip) {
        camera = openClip(*clip);
    } else {
        for (const VideoDeviceInfo& device : listVideoCaptureDevices()) {
            // Several devices can carry the same name, so the search goes on until one of them
            // also opens. The width and height apply to webcams only, not to clips.
            if (device.cardName == name && (camera = openWebcam(device.index, device.cardName, width, height))) {
                break;
            }
        }
    }
    if (!camera) {
        std::fprintf(stderr, "tessivo-calibrate: cannot open the camera %s\n", name.c_str());
        return 1;
    }
    // A clip plays at 30 frames a second of its own clock, a webcam at its own pace; a clip is
    // watched for at most this many frames.
    constexpr double frameSeconds = 1.0 / 30.0;
    // At 30 frames a second this is 100 seconds of clip. A webcam has no such limit and runs until
    // enough views are taken or a key ends it.
    constexpr int clipFrameLimit = 3000;
    constexpr double pauseSeconds = 0.5;   // between two views taken
    constexpr double movedPixels = 15.0; // the board must move this much between two views
    std::vector<std::vector<cv::Point2f>> views;
    cv::Size size;
    double clock = 0.0;
    // Far in the past, so the first view never has to wait for the pause.
    double lastTaken = -1e9;
    const auto started = std::chrono::steady_clock::now();
    for (int frameCount = 0; static_cast<int>(views.size()) < wanted; ++frameCount) {
        if (clip && frameCount >= clipFrameLimit) {
            break;
        }
        const CapturePicture* picture = camera->picture(clock);
        // Wraps the capture buffer without copying. The const_cast is there only because cv::Mat
        // takes a non-const pointer; the flip below reads from it and writes to a separate
        // picture, so the overlay never touches the buffer.
        cv::Mat stored(picture->height, picture->width, CV_8UC3, const_cast<std::uint8_t*>(picture->bgr.data()));
        cv::Mat shown;
        cv::flip(stored, shown, 0); // the kit's rows run bottom-up
        // A clip is timed by its own clock, so the views chosen do not depend on how fast this
        // machine processes frames.
        const double now =
            clip ? clock : std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::optional<std::vector<cv::Point2f>> corners = findChessboard(shown, board);
        // A view is taken only if the picture size matches the earlier views, the pause has passed
        // (about 15 frames of a clip) and the board has moved far enough since the last view
        // taken. Near-identical views would add little to the calibration.
        if (corners && (size.area() == 0 || shown.size() == size) && now - lastTaken >= pauseSeconds &&
            (views.empty() || meanShift(*corners, views.back()) >= movedPixels)) {
            views.push_back(*corners);
            size = shown.size();
            lastTaken = now;
            std::printf("view %zu of %d taken\n", views.size(), wanted);
            std::fflush(stdout);
        }
        // Drawing comes after the corner search because it paints on the same picture that was
        // searched.
        if (preview) {
            if (corners) {
                cv::drawChessboardCorners(shown, cv::Size(board.innerColumns, board.innerRows), *corners, true);
            }
            const std::string count = "views " + std::to_string(views.size()) + " / " + std::to_string(wanted);
            cv::putText(shown, count, cv::Point(10, 30), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(0, 255, 255), 2);
            cv::imshow("tessivo-calibrate", shown);
            // Besides reading the keyboard, waitKey lets the window repaint; without it the
            // preview would stay blank.
            const int key = cv::waitKey(1);
            // 27 is Esc. Leaving early still calibrates from the views taken so far, which fails
            // only if they are too few or OpenCV cannot solve them.
            if (key == 27 || key == 'q') {
                break;
            }
        }
        clock += frameSeconds;
    }
    if (preview) {
        cv::destroyAllWindows();
    }
    return report(calibrateFromViews(views, size, board), options);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        usage();
        return 2;
    }
    const std::string command = argv[1];
    const std::string operand = argv[2];
    bool ok = true;
    const std::map<std::string, std::string> options = readOptions(argc, argv, 3, ok);
    Chessboard board;
    board.innerColumns = static_cast<int>(number(options, "--columns", board.innerColumns));
    board.innerRows = static_cast<int>(number(options, "--rows", board.innerRows));
    // From 2 to 64 inner corners are allowed each way. A value that is not a number has been read
    // as 0, so it ends here too.
    if (!ok || board.innerColumns < 2 || board.innerRows < 2 || board.innerColumns > 64 || board.innerRows > 64) {
        usage();
        return 2;
    }
    if (command == "board") {
        return writeBoard(operand, board, options);
    }
    if (command == "pictures") {
        return calibratePictures(operand, board, options);
    }
    if (command == "camera") {
        return calibrateCamera(operand, board, options);
    }
    // Reached only when the command word matched none of the three above.
    usage();
    return 2;
}
