#include "script/sound_commands.h"

#include "assets/sound_bank.h"
#include "script/ar_library.h"

#include <atomic>
#include <cstdint>

namespace tessivo {
namespace {

// Set on the main thread before the init worker starts and cleared after it has ended; atomic so
// that a stray read from another thread is still well defined.
std::atomic<SoundBank*> sessionBank{nullptr};

// The slot of argument 1 (tested): truncated toward zero, then taken as unsigned, so that negative
// slots become numbers above 63, which the bank ignores.
std::uint32_t slotArgument(lua_State* state) {
    return static_cast<std::uint32_t>(int32Argument(state, 1));
}

} // namespace

void setSessionSoundBank(SoundBank* bank) {
    sessionBank.store(bank);
}

SoundBank* sessionSoundBank() {
    return sessionBank.load();
}

int arPlaySound(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    requireStringArgument(state, 2);
    playSlot(sessionSoundBank(), slotArgument(state), lua_tostring(state, 2));
    return 0;
}

int arLoopSound(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    requireStringArgument(state, 2);
    loopSlot(sessionSoundBank(), slotArgument(state), lua_tostring(state, 2));
    return 0;
}

int arStopSound(lua_State* state) {
    requireNumberArguments(state, 1, 1);
    stopSlot(sessionSoundBank(), slotArgument(state));
    return 0;
}

} // namespace tessivo
