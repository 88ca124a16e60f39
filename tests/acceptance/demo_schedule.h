#pragma once
// Where the demo script puts its figures, from the scene's layout and rules (examples/demo/ar.lua):
// table coordinates, x right, y away from the viewer, z down into the table.
#include <algorithm>
#include <cmath>
#include <vector>

namespace tessivo::test {

inline constexpr double clipFrameSeconds = 0.0333333; // the frame clock of the runs (-constantframetime)
inline constexpr double markerCentreX[2] = {-80.0, 80.0};
inline constexpr double walkerStartX = -80.0;
inline constexpr double jumperX = 80.0;
inline constexpr double crateY = 75.0;
inline constexpr double restSeconds = 1.0;
inline constexpr double walkSpeed = 40.0;  // units a second
inline constexpr double turnBackX = 60.0;  // the walker turns back here, touch or not
inline constexpr double jumpSeconds = 1.0; // the jumper's "Jump" set
// The creatures' "Root" bounding spheres: radius and centre height above the feet.
inline constexpr double rootRadius = 39.0;
inline constexpr double rootCentreHeight = 37.5;
// The creature's size: about 72 units tall, feet on its own y = 0 (turned upright on the table).
inline constexpr double creatureHeight = 72.0;
// How far apart the viewer may see the two creatures from where the clip truly has them: their poses
// come from different markers, whose estimates disagree by about 1 % of the depth.
inline constexpr double poseDisagreement = 10.0;

// The walker's course frame by frame.
struct WalkerCourse {
    std::vector<double> x;        // walker's x after each frame's step
    std::vector<bool> resting;    // true while it stands at its start
    std::vector<int> touchFrames; // first frame of each walk out where the creatures' spheres meet
    // For each touch: the frames between which the viewer may see it, with the poses off by up to
    // poseDisagreement (spheres then meet between distance reach + poseDisagreement and reach - it).
    std::vector<int> touchEarliest, touchLatest;
};

// Steps the walker as the script does (rest, walk out to the turning point, walk back) for `frames`
// frames, noting where a walk out first brings the two creatures into contact.
inline WalkerCourse walkerCourse(int frames) {
    WalkerCourse course;
    enum class State { rest, out, back } state = State::rest;
    double x = walkerStartX;
    double stateTime = 0.0;
    bool touchedOnThisWalk = false;
    for (int frame = 0; frame < frames; ++frame) {
        const double dt = clipFrameSeconds;
        stateTime += dt;
        if (state == State::rest && stateTime >= restSeconds) {
            state = State::out;
            stateTime = 0.0;
            touchedOnThisWalk = false;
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
        const double reach = 2.0 * rootRadius;
        const double distance = std::fabs(jumperX - x); // both stand on the table
        if (state == State::out && course.touchEarliest.size() == course.touchFrames.size() &&
            distance <= reach + poseDisagreement) {
            course.touchEarliest.push_back(frame);
        }
        if (state == State::out && !touchedOnThisWalk && distance <= reach) {
            course.touchFrames.push_back(frame);
            touchedOnThisWalk = true;
        }
        if (state == State::out && course.touchLatest.size() < course.touchFrames.size() &&
            distance <= reach - poseDisagreement) {
            course.touchLatest.push_back(frame);
        }
        if (state == State::back && course.touchLatest.size() < course.touchFrames.size()) {
            course.touchLatest.push_back(frame); // the walk out ended first
        }
        course.x.push_back(x);
        course.resting.push_back(state == State::rest);
    }
    return course;
}

} // namespace tessivo::test
