/*
 * Checks estimatePose and projectPoints against synthetic views whose pose is known. The helpers
 * build model points, project them with an independent pinhole formula in imageOf and, where
 * wanted, add noise; the estimate must then reproduce the pose that made the image. Model and
 * image points correspond by index alone, three floats per model point and two per image point, so
 * a helper that changes one list must keep its order. Beyond accuracy, the tests read
 * PoseSolveTrace to pin down which solver ran and how many passes each solution took. A negative
 * return value means failure, so upper bounds on the error are paired with a check that it is not
 * negative.
 */
#include "tracking/pose_estimation.h"

#include "tools/scenegen/scene_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tessivo {
namespace {

constexpr double focal = 1000.0;

// Model corners of a square of side 100 in marker order (top-left, bottom-left, bottom-right, top-right),
// moved by offset along x.
std::vector<float> squareModel(float offsetX = 0.0f) {
    return {-50 + offsetX, 50, 0, -50 + offsetX, -50, 0, 50 + offsetX, -50, 0, 50 + offsetX, 50, 0};
}

// Exact centred image points of the model under pose (y up, principal point at 0).
std::vector<float> imageOf(const std::vector<float>& model, const scenegen::ScenePose& pose) {
    std::vector<float> image;
    for (std::size_t p = 0; p < model.size(); p += 3) {
        // Camera coordinates are rotation * point + translation, with the rotation stored row by
        // row. The third component is the depth and must not be zero, because both image
        // coordinates are divided by it.
        const double c[3] = {pose.rotation[0] * model[p] + pose.rotation[1] * model[p + 1] +
                                 pose.rotation[2] * model[p + 2] + pose.translation[0],
                             pose.rotation[3] * model[p] + pose.rotation[4] * model[p + 1] +
                                 pose.rotation[5] * model[p + 2] + pose.translation[1],
                             pose.rotation[6] * model[p] + pose.rotation[7] * model[p + 1] +
                                 pose.rotation[8] * model[p + 2] + pose.translation[2]};
        // With no rotation and a translation of (0, 0, 1000), the corner (-50, 50, 0) lands at
        // 1000 * -50 / 1000 = -50 and 1000 * 50 / 1000 = 50.
        image.push_back(static_cast<float>(focal * c[0] / c[2]));
        image.push_back(static_cast<float>(focal * c[1] / c[2]));
    }
    return image;
}

struct PoseCase {
    const char* name;
    scenegen::ScenePose pose;
};

TEST(EstimatePose, KnownPosesOfASquareComeBack) {
    const PoseCase cases[] = {
        {"face-on", scenegen::poseFromAngles(0, 0, 0, 0, 0, 1000)},
        {"tilted about x", scenegen::poseFromAngles(30, 0, 0, 20, -10, 900)},
        {"tilted and turned", scenegen::poseFromAngles(-20, 35, 60, -80, 40, 1200)},
        {"steep", scenegen::poseFromAngles(55, 10, -120, 100, 60, 700)},
        // Nearly face-on and off the axis: the two mirror poses look almost alike.
        {"nearly face-on, right", scenegen::poseFromAngles(4, -6, 30, 220, -80, 1300)},
        {"nearly face-on, left", scenegen::poseFromAngles(-3, 5, 200, -240, 90, 1300)},
        {"nearly face-on, below", scenegen::poseFromAngles(2, 3, 100, 40, -160, 1250)},
    };
    const std::vector<float> model = squareModel();
    for (const PoseCase& c : cases) {
        const std::vector<float> image = imageOf(model, c.pose);
        float rotation[9], translation[3];
        const float error =
            estimatePose(4, model.data(), image.data(), focal, PoseTermination{}, rotation, translation);
        // The upper bound below would also accept the -1 that reports failure, so the sign is
        // checked separately.
        EXPECT_GE(error, 0.0f) << c.name;
        EXPECT_LT(error, 0.01f) << c.name;
        for (int e = 0; e < 9; ++e) {
            EXPECT_NEAR(rotation[e], c.pose.rotation[static_cast<std::size_t>(e)], 1e-3)
                << c.name << " r" << e;
        }
        for (int e = 0; e < 3; ++e) {
            // Both sides are divided by the true depth, which makes the tolerance relative: at a
            // depth of 1000 each component may be off by 1 model unit.
            EXPECT_NEAR(translation[e] / c.pose.translation[2],
                        c.pose.translation[static_cast<std::size_t>(e)] / c.pose.translation[2], 1e-3)
                << c.name << " t" << e;
        }
    }
}

TEST(EstimatePose, MirrorSolutionWithACornerBehindTheCameraIsNotTaken) {
    // Close and steep: the mirror-image solution would put the far corners behind the camera.
    const scenegen::ScenePose pose = scenegen::poseFromAngles(-60, 0, 0, 0, 0, 90);
    const std::vector<float> model = squareModel();
    const std::vector<float> image = imageOf(model, pose);
    float rotation[9], translation[3];
    PoseSolveTrace trace;
    const float error =
        estimatePose(4, model.data(), image.data(), focal, PoseTermination{}, rotation, translation, &trace);
    EXPECT_GE(error, 0.0f);
    EXPECT_LT(error, 0.05f);
    // passes holds one count per solution, so a zero in the second slot shows that no pass was
    // spent on the mirror pose. The accuracy checks alone could not show this, since the right
    // pose might still win after both were followed.
    EXPECT_EQ(trace.passes[1], 0) << "the mirror solution was followed";
    for (int e = 0; e < 9; ++e) {
        EXPECT_NEAR(rotation[e], pose.rotation[static_cast<std::size_t>(e)], 1e-3) << "r" << e;
    }
    // Every corner in front of the camera.
    for (int p = 0; p < 4; ++p) {
        const float* m = &model[static_cast<std::size_t>(3 * p)];
        // This is the third row of the transform that imageOf applies, giving the corner's depth
        // under the estimated pose.
        EXPECT_GT(rotation[6] * m[0] + rotation[7] * m[1] + rotation[8] * m[2] + translation[2], 0.0f);
    }
}

TEST(EstimatePose, FaceOnStopsAtTheFirstPassThatMayStop) {
    const std::vector<float> model = squareModel();
    // Face-on, all corners share the depth 800, so the projection is a plain scaling by 1000 / 800
    // = 1.25 plus a shift, with no perspective differences between corners left to work out.
    const std::vector<float> image = imageOf(model, scenegen::poseFromAngles(0, 0, 0, 30, 20, 800));
    float rotation[9], translation[3];
    PoseSolveTrace trace;
    estimatePose(4, model.data(), image.data(), focal, PoseTermination{}, rotation, translation, &trace);
    EXPECT_TRUE(trace.coplanarSolver);
    EXPECT_EQ(trace.passes[0], 1);
    EXPECT_EQ(trace.passes[1], 1);
    // Five coplanar points face-on: the same solver, the same single passes.
    std::vector<float> five = model;
    // The added point is the centre of the square. It raises the count to five but stays in the
    // plane z = 0.
    five.insert(five.end(), {0, 0, 0});
    const std::vector<float> fiveImage = imageOf(five, scenegen::poseFromAngles(0, 0, 0, 30, 20, 800));
    estimatePose(5, five.data(), fiveImage.data(), focal, PoseTermination{}, rotation, translation, &trace);
    EXPECT_TRUE(trace.coplanarSolver);
    EXPECT_EQ(trace.passes[0], 1);
    EXPECT_EQ(trace.passes[1], 1);
}

TEST(EstimatePose, PassLimitOnlyRunsEveryPass) {
    const std::vector<float> model = squareModel();
    const std::vector<float> image = imageOf(model, scenegen::poseFromAngles(25, -15, 10, 0, 0, 1000));
    struct Case {
        int limit;
        int passes1, passes2;
    };
    // The first solution is expected to run one pass more than the limit and the second exactly as
    // many as the limit: a limit of 10 gives 11 and 10. A change to the loop condition of either
    // one shows up here.
    for (const Case c : {Case{150, 151, 150}, Case{10, 11, 10}}) {
        float rotation[9], translation[3];
        PoseSolveTrace trace;
        // With only the pass limit as criterion, convergence must not end the loop early, even
        // though this exact input converges long before 150 passes.
        PoseTermination onlyLimit{terminateAtPassLimit, c.limit, 0.00001};
        const float error =
            estimatePose(4, model.data(), image.data(), focal, onlyLimit, rotation, translation, &trace);
        EXPECT_GE(error, 0.0f);
        EXPECT_EQ(trace.passes[0], c.passes1) << "limit " << c.limit;
        EXPECT_EQ(trace.passes[1], c.passes2) << "limit " << c.limit;
    }
    // Converging criteria stop much earlier on the same input.
    float rotation[9], translation[3];
    PoseSolveTrace trace;
    estimatePose(4, model.data(), image.data(), focal, PoseTermination{}, rotation, translation, &trace);
    EXPECT_LT(trace.passes[0], 150);
}

// Degrees between two rotations.
double rotationErrorDegrees(const float* estimate, const std::array<float, 9>& truth) {
    double trace = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Summing the products of matching elements gives the trace of estimate *
            // transpose(truth), which is 1 + 2 * cos(angle) for the rotation between the two.
            trace += estimate[3 * r + c] * truth[static_cast<std::size_t>(3 * r + c)];
        }
    }
    // Equal rotations give a trace of 3 and an angle of 0; a trace of 1 gives 90 degrees. Float
    // rounding can push the cosine slightly past 1, where acos returns NaN, hence the clamp.
    return std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
}

// Percent of the distance between an estimated and the true translation.
double translationErrorPercent(const float* estimate, const std::array<float, 3>& truth) {
    // The error is relative to the length of the true translation, which must not be zero. Being
    // off by 7.5 at a distance of 1500 counts as 0.5 percent.
    return 100.0 * std::hypot(estimate[0] - truth[0], estimate[1] - truth[1], estimate[2] - truth[2]) /
           std::hypot(truth[0], truth[1], truth[2]);
}

// Model points carried by a rigid motion (model frame of a board registered off its own plane).
std::vector<float> moved(const std::vector<float>& model, const scenegen::ScenePose& motion) {
    std::vector<float> out;
    for (std::size_t p = 0; p < model.size(); p += 3) {
        for (int r = 0; r < 3; ++r) {
            // Row r of the rotation starts at element 3 * r. A rigid motion keeps distances and
            // flatness, so a flat board stays flat but leaves the plane z = 0, and the points keep
            // their order.
            const float* row = &motion.rotation[static_cast<std::size_t>(3 * r)];
            out.push_back(row[0] * model[p] + row[1] * model[p + 1] + row[2] * model[p + 2] +
                          motion.translation[static_cast<std::size_t>(r)]);
        }
    }
    return out;
}

// The image under pose, with Gaussian noise of sigma pixels.
std::vector<float> noisyImageOf(const std::vector<float>& model, const scenegen::ScenePose& pose, double sigma,
                                std::uint64_t seed) {
    std::vector<float> image = imageOf(model, pose);
    cv::RNG rng(seed);
    for (float& v : image) {
        // Both coordinates of a point get their own draw. The fixed seed repeats the same draws on
        // each run, and a sigma of 0 leaves the exact image as it is.
        v += static_cast<float>(rng.gaussian(sigma));
    }
    return image;
}

// A 2 x 2 board: four squares of side 100, 130 apart, all at z = 0.
std::vector<float> boardModel() {
    std::vector<float> model;
    for (const float x : {-65.0f, 65.0f}) {
        for (const float y : {-65.0f, 65.0f}) {
            std::vector<float> square = squareModel(x);
            // squareModel shifts along x only, so y is added here to every third float, starting
            // at index 1. The finished board has 16 points; its squares span -115 to -15 and 15 to
            // 115 on both axes, with a gap of 30 between them.
            for (std::size_t p = 1; p < square.size(); p += 3) {
                square[p] += y;
            }
            model.insert(model.end(), square.begin(), square.end());
        }
    }
    return model;
}

TEST(EstimatePose, FlatBoardGivesTheTruePose) {
    // The board in its own plane, and the same board registered in a tilted plane off the origin
    // (the pose then is that of the tilted frame).
    const scenegen::ScenePose tiltedFrame = scenegen::poseFromAngles(35, -20, 10, 40, -25, 60);
    struct Board {
        const char* name;
        std::vector<float> model;
    };
    const Board boards[] = {{"z = 0", boardModel()}, {"tilted plane", moved(boardModel(), tiltedFrame)}};
    // Seen face-on, the tilt shows only in the small perspective differences across the board, so
    // corner noise moves it most there (the least-squares pose of the same points is as far off).
    struct NoisyPoseCase {
        PoseCase c;
        // In degrees, and used only for the runs with noise; exact images must come within 0.05
        // degrees for each pose.
        double noisyRotationBound;
    };
    const NoisyPoseCase poses[] = {
        {{"face-on", scenegen::poseFromAngles(0, 0, 0, 0, 0, 1500)}, 5.0},
        {{"tilted", scenegen::poseFromAngles(30, 10, 20, -100, 50, 1400)}, 1.0},
        {{"steep and turned", scenegen::poseFromAngles(-55, 15, 140, 120, -80, 1800)}, 1.0},
        {{"near", scenegen::poseFromAngles(20, -35, -60, 0, 30, 700)}, 1.0},
    };
    for (const Board& board : boards) {
        const int n = static_cast<int>(board.model.size() / 3);
        for (const auto& [c, noisyRotationBound] : poses) {
            for (const double sigma : {0.0, 0.5}) {
                // The image is made from the board's own model points, moved or not, so the
                // expected answer is c.pose for both boards.
                const std::vector<float> image = noisyImageOf(board.model, c.pose, sigma, 17);
                float rotation[9], translation[3];
                PoseSolveTrace trace;
                const float error = estimatePose(n, board.model.data(), image.data(), focal, PoseTermination{},
                                                 rotation, translation, &trace);
                const std::string what = std::string(board.name) + ", " + c.name + ", noise " +
                                         std::to_string(sigma);
                // This must hold for the tilted board too, where z differs from point to point:
                // flatness has to be recognised from the layout of the points, not from z being 0.
                EXPECT_TRUE(trace.coplanarSolver) << what;
                // A failed estimate leaves rotation and translation unset, so the test stops here
                // instead of comparing them.
                ASSERT_GE(error, 0.0f) << what;
                // Noise with a sigma of 0.5 in each coordinate moves a point by about 0.63 pixels
                // on average, so a mean distance below 1 leaves room for the noise but not for a
                // wrong pose.
                EXPECT_LT(error, sigma == 0.0 ? 0.05 : 1.0) << what;
                EXPECT_LT(rotationErrorDegrees(rotation, c.pose.rotation), sigma == 0.0 ? 0.05 : noisyRotationBound)
                    << what;
                EXPECT_LT(translationErrorPercent(translation, c.pose.translation), sigma == 0.0 ? 0.05 : 0.5)
                    << what;
            }
        }
    }
}

TEST(EstimatePose, TwoMarkersSideBySideReturnTheMeanOfTheEightDistances) {
    const scenegen::ScenePose pose = scenegen::poseFromAngles(20, 10, 5, 0, 0, 1500);
    std::vector<float> model = squareModel(-150.0f);
    const std::vector<float> second = squareModel(150.0f);
    model.insert(model.end(), second.begin(), second.end());
    std::vector<float> image = imageOf(model, pose);
    // Some measurement noise so the error is not zero.
    for (std::size_t i = 0; i < image.size(); ++i) {
        // The pattern repeats every three floats while points take two, so the shifts differ
        // between points: (0.7, -0.4), (-0.4, 0.7), (-0.4, -0.4). A common shift could be absorbed
        // by the translation and leave hardly any error to measure.
        image[i] += (i % 3 == 0 ? 0.7f : -0.4f);
    }
    float rotation[9], translation[3];
    PoseSolveTrace trace;
    const float error =
        estimatePose(8, model.data(), image.data(), focal, PoseTermination{}, rotation, translation, &trace);
    EXPECT_TRUE(trace.coplanarSolver);
    ASSERT_GE(error, 0.0f);
    // The error is rebuilt from the returned pose through projectPoints, so this also ties the two
    // functions to the same axes, focal length and point order.
    const std::vector<float> projected = projectPoints(8, model.data(), focal, rotation, translation);
    ASSERT_EQ(projected.size(), 16u);
    double sum = 0.0;
    for (int k = 0; k < 8; ++k) {
        sum += std::hypot(projected[static_cast<std::size_t>(2 * k)] - image[static_cast<std::size_t>(2 * k)],
                          projected[static_cast<std::size_t>(2 * k + 1)] -
                              image[static_cast<std::size_t>(2 * k + 1)]);
    }
    // Dividing the summed distances by 8 fixes the meaning of the return value: a mean distance
    // per point, not a sum and not a root mean square.
    EXPECT_NEAR(error, sum / 8.0, 1e-3);
}

TEST(EstimatePose, PointsThatSpanSpaceUseTheGeneralSolver) {
    // Two markers on neighbouring faces of a box, and four corners of a tetrahedron.
    std::vector<float> box = squareModel();
    // The second marker lies in the plane x = 60, at right angles to the first one in z = 0, so no
    // single plane holds all eight points.
    for (const float z : {-50.0f, 50.0f}) {
        for (const float y : {50.0f, -50.0f}) {
            box.insert(box.end(), {60.0f, y, z});
        }
    }
    // Four points are also what a single square has, so this case shows that the layout, not the
    // number of points, decides which solver runs.
    const std::vector<float> tetrahedron = {0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100};
    struct Case {
        const char* name;
        std::vector<float> model;
    };
    const Case cases[] = {{"box faces", box}, {"tetrahedron", tetrahedron}};
    const scenegen::ScenePose pose = scenegen::poseFromAngles(25, -30, 15, 40, -20, 1200);
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.model.size() / 3);
        const std::vector<float> image = imageOf(c.model, pose);
        float rotation[9], translation[3];
        PoseSolveTrace trace;
        const float error =
            estimatePose(n, c.model.data(), image.data(), focal, PoseTermination{}, rotation, translation, &trace);
        EXPECT_FALSE(trace.coplanarSolver) << c.name;
        EXPECT_EQ(trace.chosenSolution, 0) << c.name;
        EXPECT_GE(trace.passes[0], 2) << c.name << ": the first pass never stops the general solver";
        ASSERT_GE(error, 0.0f) << c.name;
        EXPECT_LT(error, 0.05f) << c.name;
        EXPECT_LT(rotationErrorDegrees(rotation, pose.rotation), 0.1) << c.name;
    }
}

TEST(EstimatePose, InvalidAndDegenerateInputGiveMinusOneAndTouchNothing) {
    const std::vector<float> model = squareModel();
    const std::vector<float> image = imageOf(model, scenegen::poseFromAngles(10, 0, 0, 0, 0, 1000));
    const std::vector<float> zeros(12, 0.0f);
    const std::vector<float> collinear = {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0};
    std::vector<float> collinearEight = collinear;
    collinearEight.insert(collinearEight.end(), {40, 0, 0, 50, 0, 0, 60, 0, 0, 70, 0, 0});
    // Eight copies of the point (3, 3, 3).
    const std::vector<float> sameEight(24, 3.0f);
    std::vector<float> nanEight = boardModel();
    // Keeps the first 24 of 48 floats, which are the eight corners of the first two squares.
    nanEight.resize(24);
    // Index 13 is the y of point 4, the first corner of the second square. The other seven points
    // stay valid, so one bad coordinate has to be enough for a refusal.
    nanEight[13] = std::nanf("");
    // Holds 16 image points, but the cases that use it pass n = 8, which covers the first eight.
    const std::vector<float> imageEight = imageOf(boardModel(), scenegen::poseFromAngles(10, 0, 0, 0, 0, 1000));
    float rotation[9], translation[3];
    struct Case {
        const char* name;
        int n;
        const float* model;
        const float* image;
        double f;
        float* rotation;
        float* translation;
    };
    const Case cases[] = {
        {"three points", 3, model.data(), image.data(), focal, rotation, translation},
        {"focal length 0", 4, model.data(), image.data(), 0.0, rotation, translation},
        {"negative focal length", 4, model.data(), image.data(), -5.0, rotation, translation},
        {"no image points", 4, model.data(), nullptr, focal, rotation, translation},
        {"no model points", 4, nullptr, image.data(), focal, rotation, translation},
        {"no rotation output", 4, model.data(), image.data(), focal, nullptr, translation},
        {"no translation output", 4, model.data(), image.data(), focal, rotation, nullptr},
        {"vertices never set", 4, zeros.data(), image.data(), focal, rotation, translation},
        {"collinear vertices", 4, collinear.data(), image.data(), focal, rotation, translation},
        {"eight collinear vertices", 8, collinearEight.data(), imageEight.data(), focal, rotation, translation},
        {"eight vertices in one place", 8, sameEight.data(), imageEight.data(), focal, rotation, translation},
        {"a vertex not a number", 8, nanEight.data(), imageEight.data(), focal, rotation, translation},
    };
    for (const Case& c : cases) {
        // The value 7 marks the outputs as untouched. It is filled in again for each case so that
        // a write in one case cannot be blamed on the next, and in the cases with a null output
        // the other array is still checked.
        std::fill(std::begin(rotation), std::end(rotation), 7.0f);
        std::fill(std::begin(translation), std::end(translation), 7.0f);
        EXPECT_EQ(estimatePose(c.n, c.model, c.image, c.f, PoseTermination{}, c.rotation, c.translation),
                  -1.0f)
            << c.name;
        for (float v : rotation) {
            EXPECT_EQ(v, 7.0f) << c.name;
        }
        for (float v : translation) {
            EXPECT_EQ(v, 7.0f) << c.name;
        }
    }
}

TEST(ProjectPoints, PinholeFormula) {
    const float model[] = {10, 20, 30, -5, 0, 0};
    const float rotation[] = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // quarter turn about z
    const float translation[] = {1, 2, 100};
    // The rotation takes (x, y, z) to (-y, x, z). The first point becomes (-20, 10, 30), then
    // (-19, 12, 130) after the translation, and projects to about (-73.08, 46.15); the second
    // becomes (1, -3, 100) and projects to (5, -15).
    const std::vector<float> uv = projectPoints(2, model, 500.0, rotation, translation);
    ASSERT_EQ(uv.size(), 4u);
    EXPECT_FLOAT_EQ(uv[0], 500.0f * (-20 + 1) / 130.0f);
    EXPECT_FLOAT_EQ(uv[1], 500.0f * (10 + 2) / 130.0f);
    EXPECT_FLOAT_EQ(uv[2], 500.0f * 1 / 100.0f);
    EXPECT_FLOAT_EQ(uv[3], 500.0f * (-5 + 2) / 100.0f);
}

} // namespace
} // namespace tessivo
