#include "app/config/config.h"
#include "assets/asset_reader.h"
#include "tests/fuzz/targets/fuzz_support.h"
#include "tests/fuzz/targets/fuzz_targets.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdlib>

namespace tessivo::fuzz {
namespace {

// A trial run may use this much memory and this many virtual machine instructions.
constexpr std::size_t trialMemoryLimit = 64u << 20;
constexpr int trialInstructionLimit = 1'000'000;

struct TrialBudget {
    std::size_t used = 0;
};

void* boundedAlloc(void* context, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* budget = static_cast<TrialBudget*>(context);
    if (newSize == 0) {
        budget->used -= oldSize;
        std::free(block);
        return nullptr;
    }
    if (newSize > oldSize && budget->used + (newSize - oldSize) > trialMemoryLimit) {
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown) {
        budget->used = budget->used - oldSize + newSize;
    }
    return grown;
}

void stopLongRun(lua_State* state, lua_Debug*) { luaL_error(state, "instruction budget spent"); }

// readConfig runs the chunk unprotected and without bounds, as the program does: an error ends the
// process. So each input first runs once protected, bounded and as readConfig runs it (no standard
// libraries); only chunks that end normally there reach readConfig.
bool runsCleanly(const std::string& path) {
    TrialBudget budget;
    lua_State* state = lua_newstate(boundedAlloc, &budget);
    if (!state) {
        return false;
    }
    lua_sethook(state, stopLongRun, LUA_MASKCOUNT, trialInstructionLimit);
    const bool clean = luaL_loadfile(state, path.c_str()) == 0 && lua_pcall(state, 0, 0, 0) == 0;
    lua_close(state);
    return clean;
}

} // namespace

int fuzzConfig(const std::uint8_t* data, std::size_t size) {
    const std::string path = writePlainFile("config.lua", data, size);
    if (path.empty() || !runsCleanly(path)) {
        return 0;
    }
    const AppConfig config = readConfig(path);
    // `script` may be "", so only the length is bounded.
    fuzzCheck(config.scriptName.size() <= maxScriptNameLength, "the main script's name has at most 255 bytes");
    fuzzCheck(config.assetKeySuffix.empty() || isValidAssetKeySuffix(config.assetKeySuffix),
              "only a valid key suffix is taken");
    fuzzCheck(assetKeySuffix() == (config.assetKeySuffix.empty() ? defaultAssetKeySuffix : config.assetKeySuffix),
              "the suffix in force is the one the config gave");
    setAssetKeySuffix(defaultAssetKeySuffix);
    return 0;
}

} // namespace tessivo::fuzz
