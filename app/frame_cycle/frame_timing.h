#pragma once
// Optional per-phase timing of runFrame, for the frame benchmark: when the environment variable
// TESSIVO_FRAME_TIMING is set (to anything but "0"), every frame writes one line to the standard
// error stream:
//   frame-timing at=S grab=MS work=MS texture=MS tracking=MS main=MS render=MS
// at is the monotonic clock (seconds) when runFrame started; the others are milliseconds. With
// timing on, render waits for the GPU to finish so its figure holds the real drawing cost.
#include <array>
#include <chrono>

namespace tessivo {

// The phases of one frame, in the order they run.
enum class FramePhase { grab, work, texture, tracking, main, render, count };

// Collects the phase durations of one frame. Does nothing (beyond one clock read per mark) when
// timing is off.
struct FrameTimer {
    bool enabled = false;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point last;
    std::array<double, static_cast<int>(FramePhase::count)> milliseconds{};
};

// True when TESSIVO_FRAME_TIMING asks for timing (read once).
bool frameTimingEnabled();

// Starts timing a frame.
FrameTimer startFrameTimer();

// Adds the time since the previous mark to phase.
void markPhase(FrameTimer& timer, FramePhase phase);

// Writes the frame's line to the standard error stream when timing is on.
void reportFrameTimer(const FrameTimer& timer);

} // namespace tessivo
