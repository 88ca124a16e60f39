#pragma once
// The AR command that stamps a bitmap file onto the window.
#include <lua.hpp>

namespace tessivo {

// stretchRect(file, x, y, width, height): while the framework has a window, reads the picture file
// straight from the file system (not enciphered) and queues it to be drawn stretched onto the
// rectangle (integers truncated toward zero) over the window's next presented picture. A file that
// cannot be read draws nothing and raises nothing. Safe on the init worker thread.
int arStretchRect(lua_State* state);

} // namespace tessivo
