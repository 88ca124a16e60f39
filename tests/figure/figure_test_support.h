#pragma once
// Model files, Lua states and a fresh figure list for the figure tests.
#include <lua.hpp>

#include <filesystem>
#include <string>

namespace tessivo::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes bytes enciphered under the key of path's base name and the default suffix.
void writeAsset(const std::filesystem::path& path, const std::string& bytes);

// The plain bytes of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// A .X text: frame frameName holding an octahedron of radius 1 around (0, 0, 0) with one material,
// and inside it a frame "Arm" with no mesh. No animation.
std::string octahedronModelText(const std::string& frameName = "Body");

// A .X text with the frame "Body" and the animation sets "Walk", "Run", "Walk" (in that order),
// each moving "Body" along x over one second.
std::string animationText();

// Everything the event log wrote so far in this process; the log lives in a temporary folder that
// becomes the current directory on first use.
std::string eventLogText();

// Empties the figure list, the draw list, the tracking context's registry and detections and the
// camera model; clears the loading device flag. Tests start and end with it.
void resetFigureWorld();

// A state with the standard libraries and the AR table; closed with the object.
class CommandState {
public:
    CommandState();
    ~CommandState();
    CommandState(const CommandState&) = delete;
    CommandState& operator=(const CommandState&) = delete;
    lua_State* get() const { return state_; }
    // Runs code in a protected call; "" on success, else the error text.
    std::string run(const std::string& code);
    // Sets a global string.
    void setGlobal(const char* name, const std::string& value);

private:
    lua_State* state_;
};

} // namespace tessivo::test
