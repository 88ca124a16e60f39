#pragma once
// The AR commands for figures: create, load, move, turn, query, animate, bind and collide. Each
// checks its Lua arguments, converts them and calls one figure operation (figure/).
#include <lua.hpp>

namespace tessivo {

// True while the framework has a device. loadModel, loadAnimation and loadTexture return at once,
// without a result, a message or an argument test, while it is false. Session start sets it,
// session end clears it.
extern bool figureDeviceAvailable;

// newFigure(name): creates a figure named name; returns its index.
int arNewFigure(lua_State* state);
// loadModel(f, path): adds a model to figure f; logs "WARNING: Failed to load <path>" on failure.
int arLoadModel(lua_State* state);
// loadAnimation(f, path): offers the file's animations to figure f's models without any; logs
// "WARNING:Failed to load <path>" on failure.
int arLoadAnimation(lua_State* state);
// loadTexture(f, path): adds a texture to figure f; logs "WARNING: Failed to load <path>" on failure.
int arLoadTexture(lua_State* state);
// setTexture(f, frame, texture): gives the frame's material 0 the figure's texture.
int arSetTexture(lua_State* state);
// setTexturePath(path): replaces the directory where model loading looks for material textures.
int arSetTexturePath(lua_State* state);
// move(f, x, y, z): moves figure f along its marker's axes.
int arMove(lua_State* state);
// rotateX(f, degrees), rotate(f, degrees), rotateZ(f, degrees): turns figure f in place about the
// marker's X, Y or Z axis. The angle is tested as a string; a non-numeric one reads as 0.
int arRotateX(lua_State* state);
int arRotate(lua_State* state);
int arRotateZ(lua_State* state);
// getOrigin, getFrontVector, getUpVector, getTransfer, getPosition (f): three numbers x, y, z.
int arGetOrigin(lua_State* state);
int arGetFrontVector(lua_State* state);
int arGetUpVector(lua_State* state);
int arGetTransfer(lua_State* state);
int arGetPosition(lua_State* state);
// setEquip(f, model): makes the model current. getEquip(f): the current model's index, -1 for none.
int arSetEquip(lua_State* state);
int arGetEquip(lua_State* state);
// setAnimation(f, name) loops, playAnimation(f, name) plays once the first set named name.
int arSetAnimation(lua_State* state);
int arPlayAnimation(lua_State* state);
// getAnimation(f): the current animation set's name, or nil.
int arGetAnimation(lua_State* state);
// getAnimTime(f): the current model's animation time in seconds.
int arGetAnimTime(lua_State* state);
// animate(f, seconds): advances figure f's animation.
int arAnimate(lua_State* state);
// bindFigure(f, m1, ...): binds figure f to its markers' best detections; the pose error or -1.
// Never raises.
int arBindFigure(lua_State* state);
// checkCollision(f1, frame1, f2, frame2): whether the frames' bounding spheres touch. Never raises.
int arCheckCollision(lua_State* state);

} // namespace tessivo
