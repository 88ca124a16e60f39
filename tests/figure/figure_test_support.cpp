#include "tests/figure/figure_test_support.h"

#include "app/event_log/event_log.h"
#include "assets/asset_reader.h"
#include "figure/camera_model.h"
#include "figure/figure_list.h"
#include "model/texture_directory.h"
#include "script/ar_library.h"
#include "script/figure_commands.h"
#include "tracking/tracking_context.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace tessivo::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessivo-figure-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeAsset(const std::filesystem::path& path, const std::string& bytes) {
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    const auto key = assetKey(assetBaseName(path.string()), assetKeySuffix());
    rc4Apply(key.data(), key.size(), data.data(), data.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string octahedronModelText(const std::string& frameName) {
    return "xof 0303txt 0032\n"
           "Frame " +
           frameName +
           " {\n"
           " FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
           " Mesh Octahedron {\n"
           "  6;\n"
           "  1.0;0.0;0.0;, -1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;-1.0;0.0;, 0.0;0.0;1.0;, 0.0;0.0;-1.0;;\n"
           "  8;\n"
           "  3;0,2,4;, 3;2,1,4;, 3;1,3,4;, 3;3,0,4;, 3;2,0,5;, 3;1,2,5;, 3;3,1,5;, 3;0,3,5;;\n"
           "  MeshMaterialList { 1; 8; 0,0,0,0,0,0,0,0;;\n"
           "   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  }\n"
           " }\n"
           " Frame Arm {\n"
           "  FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
           " }\n"
           "}\n";
}

std::string animationText() {
    auto set = [](const std::string& name) {
        return "AnimationSet " + name +
               " {\n"
               " Animation {\n"
               "  { Body }\n"
               "  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 4800;3;1.0,0.0,0.0;;; }\n"
               " }\n"
               "}\n";
    };
    return "xof 0303txt 0032\n"
           "Frame Body {\n"
           " FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
           "}\n" +
           set("Walk") + set("Run") + set("Walk");
}

std::string eventLogText() {
    static const TempFolder* folder = [] {
        auto* made = new TempFolder(); // lives until exit: the log stays open in it
        std::filesystem::current_path(made->path());
        return made;
    }();
    flushLog();
    return readFile(folder->path() / "ar.log");
}

void resetFigureWorld() {
    destroyAllFigures();
    TrackingContext& context = trackingContext();
    clearRegistry(context.registry);
    freeDetectionTable(context.detection);
    context.detection.detectionCount = 0;
    context.poseErrorThreshold = defaultPoseErrorThreshold;
    cameraModel = CameraModel{};
    figureDeviceAvailable = false;
    setTextureDirectory(".");
}

CommandState::CommandState() : state_(luaL_newstate()) {
    luaL_openlibs(state_);
    registerArLibrary(state_);
    lua_pop(state_, 1);
}

CommandState::~CommandState() {
    lua_close(state_);
}

std::string CommandState::run(const std::string& code) {
    if (luaL_loadstring(state_, code.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
        std::string error = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return error;
    }
    return "";
}

void CommandState::setGlobal(const char* name, const std::string& value) {
    lua_pushlstring(state_, value.data(), value.size());
    lua_setglobal(state_, name);
}

} // namespace tessivo::test
