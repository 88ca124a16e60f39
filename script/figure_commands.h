#pragma once
// The AR commands for figures: create, load, move, turn, query, animate, bind and collide. Each
// checks its Lua arguments, converts them and calls one figure operation (figure/).
#include <lua.hpp>

namespace tessivo {

// True while the framework has a device. loadModel, loadAnimation and loadTexture return at once,
// without a result, a message or an argument test, while it is false. Session start sets it,
// session end clears it.
extern bool figureDeviceAvailable;

} // namespace tessivo

namespace tessivo::ar {

// newFigure(name): creates a figure named name; returns its index.
int newFigure(lua_State* state);
// loadModel(f, path): adds a model to figure f; logs "WARNING: Failed to load <path>" on failure.
int loadModel(lua_State* state);
// loadAnimation(f, path): offers the file's animations to figure f's models without any; logs
// "WARNING:Failed to load <path>" on failure.
int loadAnimation(lua_State* state);
// loadTexture(f, path): adds a texture to figure f; logs "WARNING: Failed to load <path>" on failure.
int loadTexture(lua_State* state);
// setTexture(f, frame, texture): gives the frame's material 0 the figure's texture.
int setTexture(lua_State* state);
// setTexturePath(path): replaces the directory where model loading looks for material textures.
int setTexturePath(lua_State* state);
// move(f, x, y, z): moves figure f along its marker's axes.
int move(lua_State* state);
// rotateX(f, degrees), rotate(f, degrees), rotateZ(f, degrees): turns figure f in place about the
// marker's X, Y or Z axis. The angle is tested as a string; a non-numeric one reads as 0.
int rotateX(lua_State* state);
int rotate(lua_State* state);
int rotateZ(lua_State* state);
// getOrigin, getFrontVector, getUpVector, getTransfer, getPosition (f): three numbers x, y, z.
int getOrigin(lua_State* state);
int getFrontVector(lua_State* state);
int getUpVector(lua_State* state);
int getTransfer(lua_State* state);
int getPosition(lua_State* state);
// setEquip(f, model): makes the model current. getEquip(f): the current model's index, -1 for none.
int setEquip(lua_State* state);
int getEquip(lua_State* state);
// setAnimation(f, name) loops, playAnimation(f, name) plays once the first set named name.
int setAnimation(lua_State* state);
int playAnimation(lua_State* state);
// getAnimation(f): the current animation set's name, or nil.
int getAnimation(lua_State* state);
// getAnimTime(f): the current model's animation time in seconds.
int getAnimTime(lua_State* state);
// animate(f, seconds): advances figure f's animation.
int animate(lua_State* state);
// bindFigure(f, m1, ...): binds figure f to its markers' best detections; the pose error or -1.
// Never raises.
int bindFigure(lua_State* state);
// checkCollision(f1, frame1, f2, frame2): whether the frames' bounding spheres touch. Never raises.
int checkCollision(lua_State* state);

} // namespace tessivo::ar
