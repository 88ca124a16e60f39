#pragma once
// AR commands that play, loop and stop the sounds of the session's sound bank.
#include <lua.hpp>

namespace tessivo {

struct SoundBank;

// Makes bank the one the sound commands use; the session sets it once its bank exists and clears it
// (null) before destroying the bank. Not owned. Set on the main thread outside script calls.
void setSessionSoundBank(SoundBank* bank);

// The bank the sound commands use, null when none is set.
SoundBank* sessionSoundBank();

// playSound(slot, file): loads the enciphered sound file into the slot (truncated toward zero)
// afresh and plays it once; slots outside 0 … 63 and a missing bank are ignored.
int arPlaySound(lua_State* state);

// loopSound(slot, file): as playSound, playing the sound in a loop.
int arLoopSound(lua_State* state);

// stopSound(slot): stops the slot's sound if it plays; it stays loaded.
int arStopSound(lua_State* state);

} // namespace tessivo
