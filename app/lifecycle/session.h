#pragma once
// The running session: what device creation starts and device destruction ends.
#include "app/lifecycle/camera.h"
#include "assets/sound_bank.h"

#include <memory>

#include <string>

struct lua_State;

namespace tessivo {

// The objects of one session; endSession leaves a fresh record. Main thread only (the init worker
// touches it only to end a failed session).
struct Session {
    lua_State* state = nullptr;            // the script state once init has finished (sessionState)
    SoundBank* soundBank = nullptr;        // may stay null: the session then runs without sounds
    std::unique_ptr<CaptureSource> camera; // the session camera (openSessionCamera); null when none
    bool drawFailureLogged = false;        // the session's first failed draw is in the event log
};

// The session in progress (fields empty when none runs).
Session& currentSession();

// Starts a session for the main script scriptName with a camera capture of width x height. Returns
// the script state, or null when the session could not start (everything built is released).
lua_State* startSession(const std::string& scriptName, int width, int height);

// Ends the session of state in the fixed order: drawing objects, marker registry, figures, sound
// bank, script state, camera, and leaves a fresh Session record. Called on the main thread, or by a
// failing init on its worker just before the process ends (GPU objects are then left to the
// process's end).
void endSession(lua_State* state);

} // namespace tessivo
