#pragma once
// The viewer's own reading of its command line: the help request and the scene folder. The
// framework reads the switches itself (platform/framework).
#include <string>

namespace tessivo {

// Where the scene is, as the first argument says.
enum class SceneChoice {
    currentDirectory, // no first argument, or it is a switch
    folder,           // the first argument is an existing folder
    notAFolder,       // the first argument is neither a switch nor an existing folder
};

struct CommandLine {
    bool helpRequested = false; // -h, -help or --help anywhere
    SceneChoice scene = SceneChoice::currentDirectory;
    std::string scenePath; // the first argument, for folder and notAFolder
};

// Reads argv[1..argc-1].
CommandLine readCommandLine(int argc, const char* const* argv);

// The usage text that --help prints: the scene argument, the switches, the keys.
extern const char* const viewerUsageText;

} // namespace tessivo
