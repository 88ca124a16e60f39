#include "app/config/config.h"

#include "platform/event_log/event_log.h"
#include "assets/asset_reader.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "platform/message_box/message_box.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace tessivo {
namespace {

// Pushes the global `name`; the caller pops it.
int pushGlobal(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    return lua_type(L, -1);
}

void readResolution(lua_State* L, AppConfig& config) {
    // The table is on top of the stack. Values in traversal order: width, then height.
    int position = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        const int value = lua_type(L, -1) == LUA_TNUMBER ? truncateToInt(lua_tonumber(L, -1)) : 0;
        if (position == 0) {
            config.captureWidth = value;
        } else if (position == 1) {
            config.captureHeight = value;
        }
        ++position;
        lua_pop(L, 1);
    }
}

void readKeys(lua_State* L, AppConfig& config) {
    if (pushGlobal(L, "windowed") == LUA_TBOOLEAN) {
        config.windowed = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "resolution") == LUA_TTABLE) {
        readResolution(L, config);
    }
    lua_pop(L, 1);
    config.windowWidth = config.captureWidth;
    config.windowHeight = config.captureHeight;

    pushGlobal(L, "screenX");
    if (lua_isnumber(L, -1)) {
        config.windowWidth = truncateToInt(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);
    pushGlobal(L, "screenY");
    if (lua_isnumber(L, -1)) {
        config.windowHeight = truncateToInt(lua_tonumber(L, -1));
    }
    lua_pop(L, 1);

    config.scriptName = "ar.dat";
    pushGlobal(L, "script");
    if (lua_isstring(L, -1)) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        config.scriptName.assign(text, std::min(length, maxScriptNameLength));
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "drawUntextured") == LUA_TBOOLEAN) {
        config.drawUntextured = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "stablePoses") == LUA_TBOOLEAN) {
        config.stablePoses = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "assetKeySuffix") == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const std::string suffix(text, length);
        if (setAssetKeySuffix(suffix)) {
            config.assetKeySuffix = suffix;
        }
    }
    lua_pop(L, 1);

    if (pushGlobal(L, "refineMarkers") == LUA_TBOOLEAN) {
        config.refineMarkers = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
}

// A number field of the calibration table on top of the stack; none when absent or no number.
std::optional<double> numberField(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    std::optional<double> value;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        value = lua_tonumber(L, -1);
    }
    lua_pop(L, 1);
    return value;
}

// Reads the distortion list of the calibration table on top of the stack: up to five numbers
// (k1, k2, p1, p2, k3), the missing ones 0. Returns the problem, or empty.
std::string readDistortion(lua_State* L, CameraCalibration& calibration) {
    lua_getfield(L, -1, "distortion");
    std::string problem;
    if (lua_type(L, -1) == LUA_TTABLE) {
        const std::size_t count = lua_objlen(L, -1);
        if (count > calibration.distortion.size()) {
            problem = "distortion must hold at most 5 numbers (k1, k2, p1, p2, k3)";
        }
        for (std::size_t i = 0; i < count && problem.empty(); ++i) {
            lua_rawgeti(L, -1, static_cast<int>(i + 1));
            const double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : NAN;
            lua_pop(L, 1);
            if (!std::isfinite(value)) {
                problem = "distortion must hold numbers only";
            } else {
                calibration.distortion[i] = value;
            }
        }
    } else if (lua_type(L, -1) != LUA_TNIL) {
        problem = "distortion must be a list of numbers";
    }
    lua_pop(L, 1);
    return problem;
}

// Reads `cameraCalibration` into config, or records why it was refused.
void readCameraCalibration(lua_State* L, AppConfig& config) {
    const int type = pushGlobal(L, "cameraCalibration");
    if (type == LUA_TNIL) {
        lua_pop(L, 1);
        return;
    }
    if (type != LUA_TTABLE) {
        config.cameraCalibrationProblem = "it must be a table";
        lua_pop(L, 1);
        return;
    }
    CameraCalibration calibration;
    struct Field {
        const char* name;
        double* value;
        bool positive;
    };
    const Field fields[] = {{"fx", &calibration.fx, true},
                            {"fy", &calibration.fy, true},
                            {"cx", &calibration.cx, false},
                            {"cy", &calibration.cy, false}};
    std::string problem;
    for (const Field& field : fields) {
        const std::optional<double> value = numberField(L, field.name);
        if (!value || !std::isfinite(*value) || (field.positive && !(*value > 0.0))) {
            problem = std::string(field.name) + (field.positive ? " must be a number above 0" : " must be a number");
            break;
        }
        *field.value = *value;
    }
    if (problem.empty()) {
        problem = readDistortion(L, calibration);
    }
    lua_pop(L, 1);
    if (problem.empty()) {
        config.cameraCalibration = calibration;
    } else {
        config.cameraCalibrationProblem = problem;
    }
}

// Compiles the settings file like luaL_loadfile (a first line starting with '#' is skipped), but
// refuses precompiled chunks: Lua 5.1 does not check their code. On failure the message is on the
// stack, naming the file and, for a syntax error, the line.
int loadConfigChunk(lua_State* L, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    if (!file || std::filesystem::is_directory(path, error)) {
        const std::string folder = std::filesystem::current_path(error).string();
        lua_pushstring(L, ("cannot open " + path + " in " + folder + ": " + std::strerror(errno)).c_str());
        return LUA_ERRFILE;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    if (!text.empty() && text[0] == '#') {
        start = text.find('\n');
        start = start == std::string::npos ? text.size() : start; // the line end stays: lines keep their numbers
    }
    if (start < text.size() && text[start] == LUA_SIGNATURE[0]) {
        lua_pushstring(L, (path + " is precompiled: only Lua source is read").c_str());
        return LUA_ERRSYNTAX;
    }
    const std::string chunkName = "@" + path;
    return luaL_loadbuffer(L, text.data() + start, text.size() - start, chunkName.c_str());
}

} // namespace

int truncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value); // truncates toward zero
}

AppConfig readConfig(const std::string& path, bool writeEventLog) {
    AppConfig config;
    lua_State* L = luaL_newstate();
    if (!L) {
        return config;
    }
    if (loadConfigChunk(L, path) != 0) {
        if (writeEventLog) {
            // Nothing is logged for it: every setting keeps its default and the run goes on.
            reportProblem(std::string(lua_tostring(L, -1)) + " (every setting keeps its default)");
        }
    } else {
        if (writeEventLog) {
            writeLog("INFO: read config.lua...");
        }
        // Unprotected on purpose: an error here ends the process through Lua's panic path.
        lua_call(L, 0, 0);
        // Protected: a chunk that set `string`, `table`... to a non-table makes opening them fail.
        if (lua_cpcall(L, [](lua_State* state) { luaL_openlibs(state); return 0; }, nullptr) != 0) {
            lua_pop(L, 1);
        }
        readKeys(L, config);
        readCameraCalibration(L, config);
        if (writeEventLog) {
            writeLog("OK\n\n");
            if (!config.cameraCalibrationProblem.empty()) {
                const std::string line = "WARNING: cameraCalibration in config.lua is not used (" +
                                         config.cameraCalibrationProblem + "); the default camera is used\n";
                writeLog(line.c_str());
            }
        }
    }
    lua_close(L);
    return config;
}

} // namespace tessivo
