#pragma once
// The scenes the frame benchmark runs the viewer in: a generated camera clip with two markers and
// 1 to 16 generated skinned figures bound to them, and an empty scene beside the demo's.
#include <filesystem>
#include <string>

namespace tessivo::framebench {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

// The generated figure every scene uses (of a size comparable to the DirectX SDK's tiny_4anim.x),
// described in one line: vertices, faces, bones, frames, animation sets, keys.
std::string figureDescription();

// A scene in folder: the clip, the two markers, `figures` figures (half on each marker; one alone
// stands on the first) drawn by render method `method`. False when a file cannot be written.
bool writeFigureScene(const std::filesystem::path& folder, int method, int figures);

// A scene in folder with the configuration and camera clip of the demo scene in demoFolder (and the
// camera line of its plain script demoScript), whose init and main do nothing.
bool writeEmptyScene(const std::filesystem::path& folder, const std::filesystem::path& demoFolder,
                     const std::filesystem::path& demoScript);

// A folder of links to every file of the demo scene, so that runs there write their log and dumps
// beside the links and leave the demo as it is.
bool linkDemoScene(const std::filesystem::path& folder, const std::filesystem::path& demoFolder);

} // namespace tessivo::framebench
