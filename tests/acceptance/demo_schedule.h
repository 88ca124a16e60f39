#pragma once
// Where the demo script puts its figures, from the scene's layout and rules (examples/demo/ar.lua):
// table coordinates, x right, y away from the viewer, z down into the table.
#include <algorithm>
#include <vector>

namespace tessivo::test {

inline constexpr double clipFrameSeconds = 0.0333333; // the frame clock of the runs (-constantframetime)
inline constexpr double markerCentreX[2] = {-80.0, 80.0};
inline constexpr double markerLift[2] = {0.0, 60.0};
inline constexpr double walkerStartX = -80.0;
inline constexpr double jumperX = 80.0;
inline constexpr double crateY = 75.0;
inline constexpr double restSeconds = 1.0;
inline constexpr double walkSpeed = 40.0;  // units a second
inline constexpr double turnBackX = 40.0;  // the walker turns back here without a touch
inline constexpr double jumpSeconds = 1.0; // the jumper's "Jump" set
// The creatures' "Root" bounding spheres: radius and centre height above the feet.
inline constexpr double rootRadius = 39.0;
inline constexpr double rootCentreHeight = 37.5;
// The creature's size: about 72 units tall, feet on its own y = 0 (turned upright on the table).
inline constexpr double creatureHeight = 72.0;

// The walker's course frame by frame.
struct WalkerCourse {
    std::vector<double> x;        // walker's x after each frame's step
    std::vector<bool> resting;    // true while it stands at its start
    std::vector<int> touchFrames; // frames where the two creatures' spheres meet on the way out
};

// Steps the walker as the script does (rest, walk out, touch or turn, walk back) for `frames` frames.
inline WalkerCourse walkerCourse(int frames) {
    WalkerCourse course;
    enum class State { rest, out, back } state = State::rest;
    double x = walkerStartX;
    double stateTime = 0.0;
    for (int frame = 0; frame < frames; ++frame) {
        const double dt = clipFrameSeconds;
        stateTime += dt;
        if (state == State::rest && stateTime >= restSeconds) {
            state = State::out;
            stateTime = 0.0;
        } else if (state == State::out) {
            x += walkSpeed * dt;
            if (x >= turnBackX) {
                state = State::back;
                stateTime = 0.0;
            }
        } else if (state == State::back) {
            x -= std::min(walkSpeed * dt, x - walkerStartX);
            if (x <= walkerStartX) {
                state = State::rest;
                stateTime = 0.0;
            }
        }
        const double dx = jumperX - x;
        const double dz = markerLift[1];
        const double reach = 2.0 * rootRadius;
        if (state == State::out && dx * dx + dz * dz <= reach * reach) {
            course.touchFrames.push_back(frame);
            state = State::back;
            stateTime = 0.0;
        }
        course.x.push_back(x);
        course.resting.push_back(state == State::rest);
    }
    return course;
}

} // namespace tessivo::test
