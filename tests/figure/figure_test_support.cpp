/*
 * Generates the model and animation texts the figure tests load, reads back the event log and
 * returns the shared figure state to its starting point. The texts are built in code, so the
 * expected numbers in the tests follow directly from the vertices and keys written here. The reset
 * covers figures, tracking data, camera, device flag and texture directory, but not the log.
 */
#include "tests/figure/figure_test_support.h"

#include "platform/event_log/event_log.h"
#include "figure/camera_model.h"
#include "figure/figure_list.h"
#include "model/texture_directory.h"
#include "script/figure_commands.h"
#include "tracking/tracking_context.h"

namespace tessivo::test {

// The six vertices lie at distance 1 on the axes, which gives the bounding radius of 1 that the
// collision tests count on. Arm has an identity transform, so its combined matrix equals its
// parent's.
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
    // No tick rate is written, so the 4800 ticks last one second.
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
    // The initializer runs once, on the first call. It changes the directory of the whole process,
    // so relative paths used later resolve against this folder.
    static const TempFolder* folder = [] {
        auto* made = new TempFolder(); // lives until exit: the log stays open in it
        std::filesystem::current_path(made->path());
        return made;
    }();
    flushLog();
    return readTextFile(folder->path() / "ar.log");
}

void resetFigureWorld() {
    destroyAllFigures();
    TrackingContext& context = trackingContext();
    clearRegistry(context.registry);
    freeDetectionTable(context.detection);
    context.detection.detectionCount = 0;
    context.poseErrorThreshold = defaultPoseErrorThreshold;
    cameraModel = PictureCamera{};
    // Tests that load through script commands must set this flag again after each reset.
    figureDeviceAvailable = false;
    setTextureDirectory(".");
}

} // namespace tessivo::test
