/*
 * Produces the files and script lines that a figure scene needs and turns what the viewer leaves
 * behind, dumped frames and printed lines, back into pictures and numbers. dumpFramesSwitch and
 * readDumpedFrames belong together: they need the same folder and frame numbers, with the viewer's
 * run in between. The quad's texture is pure green so that greenPixels can pick the figure out of
 * a grey background.
 */
#include "tests/e2e/figure_scene_support.h"

#include "tests/support/test_support.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <sstream>

namespace tessivo::test {

std::string pngBytes(const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns a
    // string.
    EXPECT_TRUE(cv::imencode(".png", picture, bytes));
    return std::string(bytes.begin(), bytes.end());
}

std::string dumpFramesSwitch(const std::vector<int>& frames, const std::string& folder) {
    std::string list;
    for (int frame : frames) {
        // The comma goes before every number but the first: frames 5 and 17 give "5,17".
        if (!list.empty()) {
            list += ',';
        }
        list += std::to_string(frame);
    }
    return "-dumpframes:" + list + ":" + folder;
}

std::vector<cv::Mat> readDumpedFrames(const std::string& folder, const std::vector<int>& frames) {
    std::vector<cv::Mat> pictures;
    for (int frame : frames) {
        pictures.push_back(readPicture(folder + "/frame-" + std::to_string(frame) + ".png"));
    }
    return pictures;
}

std::string registerMarkerLines(const std::string& file, double half) {
    std::string lines = "  marker = AR.loadMarker('" + file + "')\n";
    const double corners[4][2] = {{-half, half}, {-half, -half}, {half, -half}, {half, half}};
    for (int k = 0; k < 4; ++k) {
        lines += "  AR.setMarkerVertex(marker, " + std::to_string(k) + ", " + std::to_string(corners[k][0]) + ", " +
                 std::to_string(corners[k][1]) + ", 0)\n";
    }
    return lines;
}

void writeGreenQuadFigure(const std::string& folder, double half) {
    char text[1024];
    // The eight values at the end fill the four x;y pairs in the corner order of
    // registerMarkerLines. Faces 0,1,2 and 0,2,3 share the diagonal from top-left to bottom-right.
    // Text beyond the buffer would be cut off, so a longer model needs a larger one.
    std::snprintf(text, sizeof text,
                  "xof 0303txt 0032\n"
                  "Frame Body {\n"
                  " FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
                  " Mesh Quad {\n"
                  "  4; %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;, %g;%g;0.0;;\n"
                  "  2; 3;0,1,2;, 3;0,2,3;;\n"
                  "  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
                  "  MeshTextureCoords { 4; 0;0;, 0;1;, 1;1;, 1;0;; }\n"
                  "  MeshMaterialList { 1; 2; 0,0;;\n"
                  "   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
                  "    TextureFilename { \"green.png\"; }\n"
                  "   }\n"
                  "  }\n"
                  " }\n"
                  "}\n",
                  -half, half, -half, -half, half, -half, half, half);
    EXPECT_TRUE(writeEncipheredFile(folder + "/quad.x", text));
    EXPECT_TRUE(writeEncipheredFile(folder + "/green.png", pngBytes(cv::Mat(16, 16, CV_8UC3, cv::Scalar(0, 255, 0)))));
}

cv::Mat greenPixels(const cv::Mat& frame) {
    cv::Mat mask;
    // Grey cannot pass: its channels are equal, and green must reach 120 while blue and red stay
    // at 90 or below.
    cv::inRange(frame, cv::Scalar(0, 120, 0), cv::Scalar(90, 255, 90), mask);
    return mask;
}

std::vector<PrintedBind> readPrintedBinds(const std::string& out) {
    std::vector<PrintedBind> binds;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        PrintedBind bind;
        // All four numbers must parse, so a line with the error alone is skipped. A negative error
        // is kept, which leaves one entry per printed frame and lets callers index by frame
        // number.
        if (words >> word >> bind.error >> bind.origin[0] >> bind.origin[1] >> bind.origin[2] && word == "bind") {
            binds.push_back(bind);
        }
    }
    return binds;
}

} // namespace tessivo::test
