#include "script/config_file.h"

#include "common/math/truncate.h"
#include "platform/event_log/event_log.h"
#include "platform/message_box/message_box.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tessivo {
namespace {

// Pushes the global `name`; the caller pops it.
int pushGlobal(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    return lua_type(L, -1);
}

int truncatedNumber(lua_State* L) {
    return truncateTowardZero(lua_tonumber(L, -1), BeyondInt32::saturate);
}

void readResolution(lua_State* L, ConfigFileValues& values) {
    // The table is on top of the stack. Values in traversal order: width, then height.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (values.resolution.size() < 2) {
            values.resolution.push_back(lua_type(L, -1) == LUA_TNUMBER ? truncatedNumber(L) : 0);
        }
        lua_pop(L, 1);
    }
}

// The global `name` when it is a boolean.
std::optional<bool> booleanGlobal(lua_State* L, const char* name) {
    std::optional<bool> value;
    if (pushGlobal(L, name) == LUA_TBOOLEAN) {
        value = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
    return value;
}

// The global `name` truncated when it is a number or a numeric string.
std::optional<int> numberGlobal(lua_State* L, const char* name) {
    std::optional<int> value;
    pushGlobal(L, name);
    if (lua_isnumber(L, -1)) {
        value = truncatedNumber(L);
    }
    lua_pop(L, 1);
    return value;
}

// The global `name` when it is a string (or, with numbersToo, a number, as its text).
std::optional<std::string> stringGlobal(lua_State* L, const char* name, bool numbersToo) {
    std::optional<std::string> value;
    const int type = pushGlobal(L, name);
    if (numbersToo ? lua_isstring(L, -1) != 0 : type == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        value = std::string(text, length);
    }
    lua_pop(L, 1);
    return value;
}

void readKeys(lua_State* L, ConfigFileValues& values) {
    values.windowed = booleanGlobal(L, "windowed");
    if (pushGlobal(L, "resolution") == LUA_TTABLE) {
        readResolution(L, values);
    }
    lua_pop(L, 1);
    values.screenX = numberGlobal(L, "screenX");
    values.screenY = numberGlobal(L, "screenY");
    values.script = stringGlobal(L, "script", true);
    values.drawUntextured = booleanGlobal(L, "drawUntextured");
    values.stablePoses = booleanGlobal(L, "stablePoses");
    values.assetKeySuffix = stringGlobal(L, "assetKeySuffix", false);
    values.refineMarkers = booleanGlobal(L, "refineMarkers");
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

int openStandardLibraries(lua_State* state) {
    luaL_openlibs(state);
    return 0;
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
void readCameraCalibration(lua_State* L, ConfigFileValues& config) {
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

} // namespace

ConfigFileValues runConfigFile(const std::string& path, bool writeEventLog) {
    ConfigFileValues values;
    lua_State* L = luaL_newstate();
    if (!L) {
        return values;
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
        if (lua_cpcall(L, openStandardLibraries, nullptr) != 0) {
            lua_pop(L, 1);
        }
        readKeys(L, values);
        readCameraCalibration(L, values);
        values.ran = true;
        if (writeEventLog) {
            writeLog("OK\n\n");
            if (!values.cameraCalibrationProblem.empty()) {
                const std::string line = "WARNING: cameraCalibration in config.lua is not used (" +
                                         values.cameraCalibrationProblem + "); the default camera is used\n";
                writeLog(line.c_str());
            }
        }
    }
    lua_close(L);
    return values;
}

} // namespace tessivo
