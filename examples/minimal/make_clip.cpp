// Writes the minimal scene's stand-in camera clip: a numbered PNG sequence of a slowly moving
// picture, so the scene shows motion without a webcam.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>

// Writes the frames as 0000.png, 0001.png and so on into DIR, which must exist already. The first
// failed write ends the run with code 1 and leaves the earlier frames there.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make-clip DIR WIDTH HEIGHT FRAMES\n");
        return 1;
    }
    const std::string folder = argv[1];
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int frames = std::atoi(argv[4]);
    // atoi turns text that is no number into 0, so this test refuses that as well.
    if (width < 16 || height < 16 || frames < 1) {
        std::fprintf(stderr, "make-clip: bad size or frame count\n");
        return 1;
    }
    for (int n = 0; n < frames; ++n) {
        // The frames span one full turn without repeating its start: 4 frames sit at 0, 90, 180
        // and 270 degrees, so the clip loops without a doubled picture.
        const double phase = 2.0 * 3.14159265358979 * n / frames;
        cv::Mat picture(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y) {
            // Runs from 60 in the top row to at most 139, within a byte.
            const auto shade = static_cast<unsigned char>(60 + 80 * y / height);
            picture.row(y).setTo(cv::Scalar(shade, shade / 2, 30));
        }
        const cv::Point centre(static_cast<int>(width / 2 + width / 3 * std::cos(phase)),
                               static_cast<int>(height / 2 + height / 3 * std::sin(phase)));
        cv::circle(picture, centre, height / 8, cv::Scalar(40, 200, 255), cv::FILLED, cv::LINE_AA);
        cv::putText(picture, "Tessivo", cv::Point(width / 20, height / 8), cv::FONT_HERSHEY_SIMPLEX,
                    height / 400.0, cv::Scalar(255, 255, 255), 2, cv::LINE_AA);
        char name[64];
        std::snprintf(name, sizeof name, "/%04d.png", n);
        if (!cv::imwrite(folder + name, picture)) {
            std::fprintf(stderr, "make-clip: cannot write %s%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
