/*
 * Carries script calls over to figure operations. Commands that raise test the argument types
 * first, then convert numbers, look the figure up by index, and only after that build strings and
 * call the operation. Families that differ only in the operation share one helper, which takes
 * that operation as a function pointer. Results travel back as values pushed on the Lua stack, and
 * the returned int tells Lua how many there are. Binding and collision stand apart: they use tests
 * that do not raise and answer -1 or false for unusable arguments.
 */
#include "script/figure_commands.h"

#include "platform/event_log/event_log.h"
#include "figure/binding.h"
#include "figure/collision.h"
#include "figure/figure_list.h"
#include "model/texture_directory.h"
#include "script/ar_library.h"

#include <string>
#include <vector>

namespace tessivo {

bool figureDeviceAvailable = false;

namespace {

// Argument `index` (already tested) as a byte string, embedded zeros kept.
std::string textArgument(lua_State* state, int index) {
    std::size_t length = 0;
    // The pointer belongs to Lua, so the bytes are copied out while the value is still on the
    // stack. The length comes from Lua too, because a scan for the first zero would cut the text
    // short.
    const char* text = lua_tolstring(state, index, &length);
    return std::string(text, length);
}

// Figure f after all type tests; raises "bad argument(illegal figure index)" when there is none.
// Raises before any C++ object of the caller exists.
Figure& figureArgument(lua_State* state, int index) {
    Figure* figure = figureAt(int32Argument(state, index));
    if (!figure) {
        // Control leaves here, so the dereference below is reached only with a figure.
        raiseCommandError(state, figureIndexErrorWords);
    }
    return *figure;
}

// The returned 3 is the result count, so a command can hand it straight back to Lua.
int pushVector(lua_State* state, Vec3 v) {
    lua_pushnumber(state, v.x);
    lua_pushnumber(state, v.y);
    lua_pushnumber(state, v.z);
    return 3;
}

// The loaders: device test, (f: number, path: string), then the load; a failure writes the line
// prefix + path + "\n" to the event log.
int loadInto(lua_State* state, bool (*load)(Figure&, const std::string&), const char* prefix) {
    if (!figureDeviceAvailable) {
        return 0;
    }
    // The two numbers are the first and last positions tested, here argument 1 alone.
    requireNumberArguments(state, 1, 1);
    requireStringArgument(state, 2);
    // Looked up before path is built: a Lua error can leave by longjmp, which would skip the
    // string's destructor.
    Figure& figure = figureArgument(state, 1);
    const std::string path = textArgument(state, 2);
    if (!load(figure, path)) {
        const std::string line = prefix + path + "\n";
        writeLogText(line, true);
    }
    // No result on success or failure, so the script cannot tell them apart; only the log line
    // shows a failed load.
    return 0;
}

// Turns figure f by an angle given in degrees: the text "90" reads as 90 and reaches turn as about
// 1.5708 radians.
int rotateBy(lua_State* state, void (*turn)(Figure&, float)) {
    requireNumberArguments(state, 1, 1);
    requireStringArgument(state, 2);
    const float angle = degreesToRadians(lua_tonumber(state, 2)); // a non-numeric text reads as 0
    Figure& figure = figureArgument(state, 1);
    turn(figure, angle);
    return 0;
}

// The lookup and the query both finish before the first push, so an illegal index raises with no
// partial result on the stack.
int queryVector(lua_State* state, Vec3 (*query)(const Figure&)) {
    requireNumberArguments(state, 1, 1);
    return pushVector(state, query(figureArgument(state, 1)));
}

// The name is a temporary that lives until select returns, and it is built only once the figure is
// known to exist.
int selectAnimation(lua_State* state, void (*select)(Figure&, const std::string&)) {
    requireNumberArguments(state, 1, 1);
    requireStringArgument(state, 2);
    Figure& figure = figureArgument(state, 1);
    select(figure, textArgument(state, 2));
    return 0;
}

} // namespace

int arNewFigure(lua_State* state) {
    requireStringArgument(state, 1);
    const std::int32_t index = tessivo::newFigure(textArgument(state, 1));
    lua_pushnumber(state, index);
    return 1;
}

int arLoadModel(lua_State* state) {
    return loadInto(state, addModel, "WARNING: Failed to load ");
}
int arLoadAnimation(lua_State* state) {
    return loadInto(state, addAnimation, "WARNING:Failed to load ");
}
int arLoadTexture(lua_State* state) {
    return loadInto(state, addTexture, "WARNING: Failed to load ");
}

// The tests run in argument order and all come before the lookup, so a wrong type is reported
// ahead of an illegal figure index.
int arSetTexture(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    requireStringArgument(state, 2);
    requireNumberArguments(state, 3, 3);
    const std::int32_t texture = int32Argument(state, 3);
    Figure& figure = figureArgument(state, 1);
    setFrameTexture(figure, textArgument(state, 2), texture);
    return 0;
}

int arSetTexturePath(lua_State* state) {
    requireStringArgument(state, 1);
    // A directory longer than the limit is refused and the old one stays.
    setTextureDirectory(textArgument(state, 1));
    return 0;
}

int arMove(lua_State* state) {
    // One range covers the index and the three offsets, so a wrong type in any of them raises
    // before the figure is touched.
    requireNumberArguments(state, 1, 4);
    const float x = floatArgument(state, 2);
    const float y = floatArgument(state, 3);
    const float z = floatArgument(state, 4);
    translate(figureArgument(state, 1), x, y, z);
    return 0;
}

int arRotateX(lua_State* state) {
    return rotateBy(state, rotateAboutX);
}
// The command without an axis letter is the turn about Y.
int arRotate(lua_State* state) {
    return rotateBy(state, rotateAboutY);
}
int arRotateZ(lua_State* state) {
    return rotateBy(state, rotateAboutZ);
}

int arGetOrigin(lua_State* state) {
    return queryVector(state, origin);
}
int arGetFrontVector(lua_State* state) {
    return queryVector(state, frontVector);
}
int arGetUpVector(lua_State* state) {
    return queryVector(state, upVector);
}
int arGetTransfer(lua_State* state) {
    return queryVector(state, transfer);
}
int arGetPosition(lua_State* state) {
    return queryVector(state, position);
}

int arSetEquip(lua_State* state) {
    requireNumberArguments(state, 1, 2);
    const std::int32_t model = int32Argument(state, 2);
    selectModel(figureArgument(state, 1), model);
    return 0;
}

int arGetEquip(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    lua_pushnumber(state, figureArgument(state, 1).currentModel);
    return 1;
}

int arSetAnimation(lua_State* state) {
    return selectAnimation(state, setAnimationByName);
}
int arPlayAnimation(lua_State* state) {
    return selectAnimation(state, playAnimationByName);
}

int arGetAnimation(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    const Figure& figure = figureArgument(state, 1);
    const std::optional<std::string> name = currentAnimationName(figure);
    if (name) {
        // Lua copies the bytes, so name may be destroyed on return.
        lua_pushlstring(state, name->data(), name->size());
    } else {
        lua_pushnil(state);
    }
    return 1;
}

int arGetAnimTime(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    lua_pushnumber(state, animationTime(figureArgument(state, 1)));
    return 1;
}

int arAnimate(lua_State* state) {
    requireNumberArguments(state, 1, 2);
    const float seconds = floatArgument(state, 2);
    advanceAnimation(figureArgument(state, 1), seconds);
    return 0;
}

// Needs a figure and at least one marker, all numbers. bindFigure(2, 5, 7) has three arguments, so
// markers becomes {5, 7} and figure 2 is bound to them; bindFigure(2) pushes -1 without trying.
int arBindFigure(lua_State* state) {
    const int argumentCount = lua_gettop(state);
    double result = -1.0;
    bool usable = argumentCount >= 2;
    // Stops at the first argument that is not a number, before any conversion.
    for (int index = 1; usable && index <= argumentCount; ++index) {
        usable = isNumberArgument(state, index);
    }
    if (usable) {
        std::vector<std::int32_t> markers;
        // At least two arguments are present here, so the count is 1 or more and the cast cannot
        // wrap.
        markers.reserve(static_cast<std::size_t>(argumentCount - 1));
        for (int index = 2; index <= argumentCount; ++index) {
            markers.push_back(int32Argument(state, index));
        }
        result = tessivo::bindFigure(int32Argument(state, 1), markers);
    }
    lua_pushnumber(state, result);
    return 1;
}

int arCheckCollision(lua_State* state) {
    bool collides = false;
    // textArgument relies on these tests: lua_tolstring gives null for a table, from which no
    // string can be built. A wrong type therefore gives false, the same answer as frames that do
    // not touch.
    if (isNumberArgument(state, 1) && isStringArgument(state, 2) && isNumberArgument(state, 3) &&
        isStringArgument(state, 4)) {
        collides = tessivo::checkCollision(int32Argument(state, 1), textArgument(state, 2),
                                           int32Argument(state, 3), textArgument(state, 4));
    }
    lua_pushboolean(state, collides);
    return 1;
}

} // namespace tessivo
