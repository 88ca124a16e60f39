// tessivo-scene: check a scene folder, or pack a plain one into a runnable one.
#include "tools/scene/scene_check.h"
#include "tools/scene/scene_pack.h"

#include <cstdio>
#include <string>

namespace {

// Printed to stdout when help is asked for and to stderr when the command line is not understood,
// so it has to stay in step with the branches of main.
constexpr const char* usageText =
    "usage: tessivo-scene check SCENE\n"
    "       tessivo-scene pack SOURCE DEST\n"
    "\n"
    "check reads SCENE's config.lua and main script (deciphered), compiles it (errors with file\n"
    "and line), runs init and one main with a recording AR table, and looks at every file the\n"
    "script names: missing, plain (not enciphered), broken, models' textures and animation sets,\n"
    "markers without corners, marker pictures too alike. Exit status 0 when the scene is sound,\n"
    "1 with one line per problem otherwise.\n"
    "\n"
    "pack writes the runnable scene DEST from the plain folder SOURCE: ar.lua enciphered as the\n"
    "main script config.lua names (default ar.dat), every asset enciphered under its own name,\n"
    "config.lua, the camera clip and stretchRect's pictures copied as they are. SOURCE itself is\n"
    "never written.\n";

} // namespace

// Exit status 0 means success, 1 that check found problems or pack failed, and 2 that the command
// line fits no command.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "-h" || command == "--help") {
        std::fputs(usageText, stdout);
        return 0;
    }
    // argc counts the program and the command too, so check takes exactly one folder; with a
    // missing or extra argument it falls through to the usage text.
    if (command == "check" && argc == 3) {
        const tessivo::scene_tools::CheckReport report = tessivo::scene_tools::checkScene(argv[2]);
        for (const std::string& line : report.notes) {
            std::printf("%s\n", line.c_str());
        }
        if (report.problems.empty()) {
            std::printf("no problems found\n");
            return 0;
        }
        // The notes are already printed by now, so the problems come last, all on stdout.
        std::printf("%zu problem(s):\n", report.problems.size());
        for (const std::string& line : report.problems) {
            std::printf("problem: %s\n", line.c_str());
        }
        return 1;
    }
    if (command == "pack" && argc == 4) {
        const tessivo::scene_tools::PackResult result = tessivo::scene_tools::packScene(argv[2], argv[3]);
        for (const std::string& line : result.lines) {
            std::printf("%s\n", line.c_str());
        }
        // The lines are printed before this test, so a failed pack still shows how far it got;
        // only the error goes to stderr.
        if (!result.ok) {
            std::fprintf(stderr, "tessivo-scene: %s\n", result.error.c_str());
            return 1;
        }
        std::printf("packed into %s; check it with: tessivo-scene check %s\n", argv[3], argv[3]);
        return 0;
    }
    // Also reached without any argument, since command is then empty.
    std::fputs(usageText, stderr);
    return 2;
}
