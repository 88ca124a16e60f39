/*
 * Turns the detections of a figure's markers into its marker matrix and puts the figure on the
 * draw list. bindFigure collects the inputs from the tracking context, passes them to
 * bindFigureWith and records the outcome until clearFrameBindings. bindFigureWith picks one
 * detection per marker, solves a single pose from all their corners, may replace it with a mirror
 * solution that suits the pose memory, and then accepts it, holds the previous pose or gives up.
 * The figure's lastPoseError and poseMemory carry over between calls, so a result depends on the
 * calls before it.
 */
#include "figure/binding.h"

#include "figure/camera_model.h"
#include "figure/figure_list.h"
#include "tracking/tracking_context.h"

#include <algorithm>
#include <new>
#include <vector>

namespace tessivo {

BindingInputs currentBindingInputs() {
    TrackingContext& context = trackingContext();
    BindingInputs inputs;
    // Points at the context's own state, so later changes there show through these inputs.
    inputs.detection = &context.detection;
    inputs.registeredMarkers = context.registry.count();
    inputs.poseErrorThreshold = context.poseErrorThreshold;
    inputs.camera = cameraModel;
    inputs.stablePoses = context.stablePoses;
    inputs.estimate = [](int n, const float* objectPoints, const float* imagePoints, double focalLength,
                         const PoseTermination& criteria, float* rotation, float* translation,
                         PoseSolveTrace* trace) {
        return estimatePose(n, objectPoints, imagePoints, focalLength, criteria, rotation, translation, trace);
    };
    return inputs;
}

namespace {

std::vector<BindingRecord> bindingsOfFrame;

} // namespace

double bindFigure(std::int32_t figureIndex, std::span<const std::int32_t> markerIndices) {
    // Stays -1 when binding ends before the solver runs.
    double estimated = -1.0;
    const double result = bindFigureWith(figureIndex, markerIndices, currentBindingInputs(), &estimated);
    // A script binding thousands of times a frame must not grow this without end.
    if (bindingsOfFrame.size() < 1024) {
        try {
            bindingsOfFrame.push_back({figureIndex,
                                       std::vector<std::int32_t>(markerIndices.begin(), markerIndices.end()),
                                       estimated, result});
        } catch (const std::bad_alloc&) {
            // The record is for the tracking view only; the binding stands.
        }
    }
    return result;
}

// Refers to the live list: a later bindFigure can move its elements, and clearFrameBindings
// empties it.
const std::vector<BindingRecord>& frameBindings() {
    return bindingsOfFrame;
}

void clearFrameBindings() {
    bindingsOfFrame.clear();
}

int pickDetection(const DetectionState* detection, int marker) {
    if (!detection || !detection->hasDetectionTable) {
        return -1;
    }
    // Bounded by the table's size as well, so a larger count cannot index past its end.
    const int count = std::min(detection->detectionCount, static_cast<int>(detection->detectionTable.size()));
    double best = 0.0;
    int pick = -1;
    for (int j = 0; j < count; ++j) {
        const MarkerDetection& record = detection->detectionTable[static_cast<std::size_t>(j)];
        // The strict comparison starting from 0 skips scores of zero or below and keeps the
        // earlier of two equals: 0.6, 0.8, 0.8 picks index 1.
        if (record.markerIndex == marker && best < record.score) {
            pick = j;
            best = record.score;
        }
    }
    return pick;
}

// Returns the new error when the pose is accepted, the previous error when the old pose is held,
// and -1 otherwise. estimatedError receives the error of this call's own solve, which tells a held
// pose from a fresh one.
double bindFigureWith(std::int32_t figureIndex, std::span<const std::int32_t> markerIndices,
                      const BindingInputs& inputs, double* estimatedError) {
    if (estimatedError) {
        *estimatedError = -1.0;
    }
    Figure* figure = figureAt(figureIndex);
    if (!figure) {
        return -1.0;
    }
    std::vector<int> picks;
    std::vector<std::int32_t> pickedMarkers;
    std::vector<float> objectPoints;
    std::vector<float> imagePoints;
    try {
        for (const std::int32_t marker : markerIndices) {
            if (marker < 0 || marker >= inputs.registeredMarkers) {
                return -1.0; // the whole call fails, whatever was picked so far
            }
            const int pick = pickDetection(inputs.detection, marker);
            if (pick >= 0) {
                picks.push_back(pick);
                pickedMarkers.push_back(marker);
            }
        }
        // Leaves before lastPoseError is touched, so a frame without any of the markers does not
        // use up the one-frame hold below.
        if (picks.empty()) {
            return -1.0;
        }
        // Four corners per pick, with three object and two image coordinates each. Reserving
        // inside the try keeps the push_backs below, which are outside it, from allocating.
        objectPoints.reserve(picks.size() * 12);
        imagePoints.reserve(picks.size() * 8);
    } catch (const std::bad_alloc&) {
        return -1.0;
    }
    // Steadying holds each marker at the corners it last accepted, and markers accept new corners in
    // different frames: together they would describe no single moment. A pose from several markers
    // therefore takes each one's corners as measured in this frame.
    const bool severalMarkers =
        std::any_of(picks.begin(), picks.end(), [&picks](int pick) { return pick != picks.front(); });
    // The test above compares picks instead of counting them, so one marker listed twice still
    // uses its steadied corners.
    for (const int pick : picks) {
        const MarkerDetection& detection = inputs.detection->detectionTable[static_cast<std::size_t>(pick)];
        const QuadF& corners = severalMarkers && detection.steadied ? detection.measuredCorners : detection.corners;
        for (std::size_t k = 0; k < 4; ++k) {
            // Sub-pixel corners when refined; whole pixels (exactly as before) otherwise.
            imagePoints.push_back(corners[k].x);
            imagePoints.push_back(corners[k].y);
            objectPoints.push_back(detection.vertices[k].x);
            objectPoints.push_back(detection.vertices[k].y);
            objectPoints.push_back(detection.vertices[k].z);
        }
    }

    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    const int pointCount = static_cast<int>(picks.size() * 4);
    const double focalLength = toSolverImagePoints(inputs.camera, imagePoints);
    PoseSolveTrace trace;
    // Without an estimator the error is -1, which is handled as a rejected pose.
    double error =
        inputs.estimate
            ? inputs.estimate(pointCount, objectPoints.data(), imagePoints.data(), focalLength, bindingCriteria,
                              rotation, translation, &trace)
            : -1.0;
    float evidence = 0.0f;
    if (inputs.stablePoses && error >= 0.0 &&
        poseMemoryHolds(figure->poseMemory, pickedMarkers, *inputs.detection)) {
        const MirrorChoice choice = chooseMirrorSolution(trace, figure->poseMemory);
        if (choice.index >= 0 && trace.solutions[choice.index].error < inputs.poseErrorThreshold) {
            const PoseSolution& kept = trace.solutions[choice.index];
            // chosenSolution counts from 1 and index from 0: index 0 with chosenSolution 1 is the
            // solver's own choice, already in rotation and translation.
            if (choice.index + 1 != trace.chosenSolution) {
                std::copy(std::begin(kept.rotation), std::end(kept.rotation), rotation);
                std::copy(std::begin(kept.translation), std::end(kept.translation), translation);
                error = kept.error;
            }
            evidence = choice.evidence;
        }
    }
    if (estimatedError) {
        *estimatedError = error;
    }

    if (error >= 0.0 && error < inputs.poseErrorThreshold) { // a NaN fails both tests
        Mat4 marker;
        const float* r = rotation;
        // Transposes the rotation, which the solver returns row by row for column vectors, into
        // the row-vector layout of Mat4: r[1] goes to m[1][0].
        marker.m[0][0] = r[0], marker.m[0][1] = r[3], marker.m[0][2] = r[6], marker.m[0][3] = 0;
        marker.m[1][0] = r[1], marker.m[1][1] = r[4], marker.m[1][2] = r[7], marker.m[1][3] = 0;
        marker.m[2][0] = r[2], marker.m[2][1] = r[5], marker.m[2][2] = r[8], marker.m[2][3] = 0;
        marker.m[3][0] = translation[0], marker.m[3][1] = translation[1], marker.m[3][2] = translation[2];
        marker.m[3][3] = 1;
        setMarkerMatrix(*figure, marker);
        figure->lastPoseError = error;
        // Remembered only for accepted poses, so a rejected one cannot influence later mirror
        // choices.
        rememberPose(figure->poseMemory, std::move(pickedMarkers), inputs.detection->trackingStep, rotation,
                     evidence);
        drawList.push_back(figureIndex);
        return error;
    }
    // Rejected: hold the last accepted pose for this one frame when the previous attempt was good.
    const double previous = figure->lastPoseError;
    // Storing the failed error is what limits the hold to one attempt. With a threshold of 5,
    // errors of 2, 9 and 8 return 2, 2 and -1.
    figure->lastPoseError = error;
    if (previous >= 0.0 && previous < inputs.poseErrorThreshold) {
        // The marker matrix was not changed on this path, so the figure is drawn in its last
        // accepted pose.
        drawList.push_back(figureIndex);
        return previous;
    }
    return -1.0;
}

} // namespace tessivo
