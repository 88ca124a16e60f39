// bindFigure on a synthetic frame: markers of side 80 laid out around a point at distance 600 and
// tilted by 20 degrees, projected with focal length 1000 into a 640 x 480 viewport and rounded to pixels.
#include "figure/binding.h"
#include "figure/camera_model.h"
#include "figure/figure_list.h"
#include "tracking/tracking_context.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace tessivo;

// Rebuilds the shared state that bindFigure works from, clearing old figures first so that nothing
// from the previous run carries over. markerCount may be at most 4, the number of rows in offsets.
void setUpFrame(int markerCount) {
    destroyAllFigures();
    newFigure("bench");
    cameraModel = defaultPictureCamera(640, 480);
    TrackingContext& context = trackingContext();
    context.registry.entries.assign(static_cast<std::size_t>(markerCount), MarkerTemplate{});
    context.detection.detectionTable.clear();

    const float angle = 20.0f * 3.1415927f / 180.0f;
    // A turn about the x axis: x stays as it is while y and z mix, so the markers' corners lie at
    // different depths from the camera.
    const float rotation[9] = {
        1, 0, 0, 0, std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle)};
    const float translation[3] = {10, -5, 600};
    // The markers stand at different heights: the solver for more than four points needs depth.
    const float offsets[4][3] = {{-100, -100, 0}, {100, -100, 60}, {100, 100, 0}, {-100, 100, -60}};
    const float square[4][2] = {{-40, -40}, {40, -40}, {40, 40}, {-40, 40}};
    for (int marker = 0; marker < markerCount; ++marker) {
        MarkerDetection record;
        record.markerIndex = marker;
        record.score = 0.9;
        std::vector<float> points;
        for (int k = 0; k < 4; ++k) {
            // Marker 1, corner 2, for example, becomes (100 + 40, -100 + 40, 60) = (140, -60, 60).
            record.vertices[k] = {offsets[marker][0] + square[k][0], offsets[marker][1] + square[k][1],
                                  offsets[marker][2]};
            points.insert(points.end(), {record.vertices[k].x, record.vertices[k].y, record.vertices[k].z});
        }
        const std::vector<float> image =
            projectPoints(4, points.data(), defaultFocalLength, rotation, translation);
        for (int k = 0; k < 4; ++k) {
            // The projection is centred on zero, so half of 640 x 480 is added to get pixel
            // positions. Rounding moves the corners slightly off the exact pose.
            record.corners[k] = cv::Point(static_cast<int>(std::lround(image[2 * k] + 320.0f)),
                                          static_cast<int>(std::lround(image[2 * k + 1] + 240.0f)));
        }
        context.detection.detectionTable.push_back(record);
    }
    context.detection.detectionCount = markerCount;
    context.detection.hasDetectionTable = true;
}

void BindFigure(benchmark::State& state) {
    const int markerCount = static_cast<int>(state.range(0));
    setUpFrame(markerCount);
    std::vector<std::int32_t> markers;
    for (int marker = 0; marker < markerCount; ++marker) {
        markers.push_back(marker);
    }
    double error = 0;
    for (auto _ : state) {
        // Emptied on each pass, inside the timed loop, so that "listed" below reflects a single
        // bindFigure call rather than a sum over the iterations.
        clearDrawList();
        error = bindFigure(0, markers);
        benchmark::DoNotOptimize(error);
    }
    state.counters["poseError"] = error;
    state.counters["listed"] = static_cast<double>(drawList.size());
    destroyAllFigures();
}
// One marker gives 4 point pairs and four markers give 16, which brings in the solver for more
// than four points.
BENCHMARK(BindFigure)->Arg(1)->Arg(4);

} // namespace

BENCHMARK_MAIN();
