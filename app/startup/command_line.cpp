/*
 * Reads from the command line what the viewer must know before the framework starts: whether help
 * is wanted and which scene the first argument names. One pass looks for a help word anywhere,
 * then the first argument alone is classified. The outcome is only reported in the returned
 * record; printing, changing folder and ending the run are left to the caller.
 */
#include "app/startup/command_line.h"

#include <sys/stat.h>

#include <string_view>

namespace tessivo {

// One string joined from adjacent literals, so each line carries its own newline. A change to the
// switches or exit codes elsewhere has to be repeated here by hand.
const char* const viewerUsageText =
    "usage: tessivo [SCENE] [SWITCH ...]\n"
    "\n"
    "SCENE is the scene folder (config.lua, the main script and its assets). When the first\n"
    "argument is an existing folder it is the scene, whatever follows it; without it the current\n"
    "directory is the scene. ar.log is written to the directory current at start.\n"
    "\n"
    "Switches (names without case, values after a colon):\n"
    "  -windowed, -fullscreen        window or full screen instead of config.lua's windowed\n"
    "  -width:N, -height:N           window client size\n"
    "  -startx:N, -starty:N          window position\n"
    "  -adapter:N                    the display the window opens on\n"
    "  -forcevsync:0|1               present without / with waiting for vertical sync\n"
    "  -quitafterframe:N             end normally after N frames\n"
    "  -constantframetime:S          every frame advances the clock by S seconds\n"
    "  -noerrormsgboxes              message boxes go to standard error, the run goes on\n"
    "  -dumpframes:N1,N2,...:DIR     write the listed presented frames to DIR/frame-N.png\n"
    "  -resetafterframe:N1,N2,...    release and restore the video objects after those frames\n"
    "  -record:FILE                  write every presented frame to the video FILE (.avi: MJPG,\n"
    "                                .mp4: MPEG-4) at the run's frame rate\n"
    "  -trackingview                 draw the tracker's squares, ids, scores and pose errors over\n"
    "                                the picture (key T turns it on and off)\n"
    "  -trackinglog                  write the same per frame as text lines to standard error\n"
    "  -listcameras                  print the cameras found, one a line, and end\n"
    "  -h, --help                    print this text and end\n"
    "\n"
    "Keys: Esc ends the program, Alt+Enter switches window / full screen, T the tracking view.\n"
    "Exit status: 0 normal end, 1 Lua error outside a protected call, 2 no window or device, the\n"
    "scene could not start or the first argument is no folder, 3 the script's init failed.\n";

namespace {

bool isHelpWord(std::string_view arg) {
    return arg == "-h" || arg == "-help" || arg == "--help";
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// counts as no folder.
bool isFolder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && isHelpWord(argv[i])) {
            line.helpRequested = true;
        }
    }
    // A leading dash marks a switch, so a folder called -demo has to be given as ./-demo.
    if (argc < 2 || !argv[1] || argv[1][0] == '-') {
        return line;
    }
    line.scenePath = argv[1];
    // The path is kept in both cases, so the caller can name it in its message. An empty first
    // argument is no switch and no folder, hence notAFolder.
    line.scene = isFolder(argv[1]) ? SceneChoice::folder : SceneChoice::notAFolder;
    return line;
}

} // namespace tessivo
