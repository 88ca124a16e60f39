/*
 * Builds the bytes of a small scene in memory and writes them to a folder, plain or enciphered.
 * goodSceneFiles collects the text, picture and sound builders' results in a map from file name to
 * content, which a test may alter before writeRunnableScene writes it out. The entries refer to
 * each other by name: the script loads marker.png, model.x and boing.wav, and the model names
 * skin.png, so a renamed key needs the matching text changed too.
 */
#include "tests/scene_tools/scene_fixture.h"

#include "tests/support/test_support.h"
#include "tools/marker/marker_sheet.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace tessivo::test {
namespace {

std::string encode(const cv::Mat& picture) {
    std::vector<unsigned char> bytes;
    cv::imencode(".png", picture, bytes);
    return {bytes.begin(), bytes.end()};
}

} // namespace

// The raw string is closed and reopened around texture and lastTick. texture goes in unescaped, so
// a caller who wants doubled backslashes in the model text must pass them doubled.
std::string modelText(const std::string& texture, unsigned lastTick, unsigned ticksPerSecond) {
    std::string text = "xof 0303txt 0032\n";
    if (ticksPerSecond) {
        text += "AnimTicksPerSecond { " + std::to_string(ticksPerSecond) + "; }\n";
    }
    text += R"(Frame Body {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh Quad {
    4; -10;0;0;, 10;0;0;, 10;20;0;, -10;20;0;;
    2; 3;0,1,2;, 3;0,2,3;;
    MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }
    MeshTextureCoords { 4; 0;1;, 1;1;, 1;0;, 0;0;; }
    MeshMaterialList { 1; 2; 0, 0;;
      Material { 1;1;1;1;; 10; 0;0;0;; 0;0;0;;
        TextureFilename { ")" + texture + R"("; }
      }
    }
  }
}
AnimationSet Wave {
  Animation { { Body }
    AnimationKey { 2; 2; 0; 3; 0,0,0;;, )" + std::to_string(lastTick) + R"(; 3; 0,5,0;;; }
  }
}
)";
    return text;
}

std::string markerPng(int seed) {
    if (seed == 0) {
        return encode(marker_tools::generatePattern(1));
    }
    if (seed == 1) {
        // The pattern of seed 0 is generated again and handed over as the one to differ from, so
        // the two markers can be used together.
        return encode(marker_tools::generatePattern(2, {marker_tools::generatePattern(1)}));
    }
    cv::Mat picture(64, 64, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::circle(picture, {32, 32}, 12, cv::Scalar(255, 255, 255), cv::FILLED); // alike under every turn
    return encode(picture);
}

std::string texturePng(int alpha) {
    // OpenCV orders the channels blue, green, red, alpha, so the PNG holds red 220, green 160,
    // blue 40.
    cv::Mat picture(16, 16, CV_8UC4, cv::Scalar(40, 160, 220, alpha));
    return encode(picture);
}

std::string wavBytes() {
    const unsigned char header[44] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                      16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0,
                                      'd', 'a', 't', 'a', 8, 0, 0, 0};
    // The length is passed explicitly because the header holds zero bytes, at which a plain C
    // string would end.
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    // Samples of 8-bit WAV data are unsigned, so silence is the middle value 0x80, not 0.
    bytes += std::string(8, '\x80');
    return bytes;
}

SceneFiles goodSceneFiles() {
    SceneFiles files;
    files["config.lua"] = "resolution = {320, 240}\n";
    files["ar.lua"] = R"(camera = "clip:view.png"
local marker
local figure
function init()
  marker = AR.loadMarker("marker.png")
  AR.setMarkerVertex(marker, 0, -40, 40, 0)
  AR.setMarkerVertex(marker, 1, -40, -40, 0)
  AR.setMarkerVertex(marker, 2, 40, -40, 0)
  AR.setMarkerVertex(marker, 3, 40, 40, 0)
  figure = AR.newFigure("f")
  AR.loadModel(figure, "model.x")
  AR.setAnimation(figure, "Wave")
end
function main()
  AR.animate(figure, elapsedTime)
  if AR.bindFigure(figure, marker) >= 0 and AR.checkCollision(figure, "Body", figure, "Body") then
    AR.playSound(1, "boing.wav")
  end
end
)";
    files["marker.png"] = markerPng(0);
    files["model.x"] = modelText("skin.png", 9600, 4800);
    files["skin.png"] = texturePng(255);
    files["boing.wav"] = wavBytes();
    files["view.png"] = texturePng(255); // the camera clip, read plain
    return files;
}

bool writeRunnableScene(const std::string& folder, const SceneFiles& files,
                        const std::initializer_list<std::string>& plainNames) {
    for (const auto& [name, bytes] : files) {
        const bool plain = name == "config.lua" || name == "view.png" || std::find(plainNames.begin(), plainNames.end(), name) != plainNames.end();
        // Listing ar.lua in plainNames keeps both its name and its text; otherwise it becomes
        // ar.dat.
        const std::string target = name == "ar.lua" && !plain ? "ar.dat" : name;
        // The first failed write ends the loop, and files written before it stay in the folder.
        if (!(plain ? writeTextFile(folder + "/" + target, bytes) : writeEncipheredFile(folder + "/" + target, bytes))) {
            return false;
        }
    }
    return true;
}

} // namespace tessivo::test
