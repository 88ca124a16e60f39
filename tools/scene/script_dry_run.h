#pragma once
// Runs a main script's chunk, its init and one main in a Lua state whose AR table only records
// the calls, so that the scene tools learn which assets and markers the script uses, including
// names that the script builds at run time.
#include <string>
#include <vector>

namespace tessivo::scene_tools {

// One call of an AR command, its arguments as text (strings as they are, numbers as %.14g,
// other values as their type name).
struct ArCall {
    std::string command;
    std::vector<std::string> args;
};

struct DryRun {
    bool compiled = false;
    std::string compileError; // Lua's message, "NAME:LINE: ..."
    std::string chunkError;   // an error while the chunk itself ran
    bool hasInit = false;
    bool hasMain = false;
    std::string initError; // traceback of a failed init
    std::string mainError; // traceback of a failed first main
    bool hasCamera = false;
    std::string camera;
    std::vector<ArCall> calls;               // in call order, init's then main's
    std::vector<std::string> unknownCommands; // AR.x that the viewer does not have, once each
};

// The 36 commands of the viewer's AR table.
bool isArCommand(const std::string& name);

// Compiles source as the chunk named chunkName ("ar.dat" gives messages "ar.dat:3: ...") and, when
// that works, runs it, init and main once (elapsedTime 0, no marker in view), each stopped after
// about 50 million instructions.
DryRun dryRunScript(const std::string& source, const std::string& chunkName);

} // namespace tessivo::scene_tools
