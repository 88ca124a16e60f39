// The picture work of one frame at common capture sizes: the kit's conversion of a decoded frame to
// bottom-up BGR, the work image (copy at the same size, bicubic resize otherwise), the vertical flip
// for display and the fill of a 32-bit blue-green-red-unused texture image. The viewer now does
// only the kit's conversion and, at a different window size, the resize: at equal sizes the work
// image is the camera buffer, and the GL upload takes its 3-byte rows as they are (the sprite
// turns them upright), so the copy, flip and fill timed here are the costs it no longer pays.
#include "platform/capture/picture_layout.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

namespace {

cv::Mat noiseFrame(int width, int height) {
    cv::Mat frame(height, width, CV_8UC3);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
    return frame;
}

// Kit: a decoded top-down frame into the bottom-up buffer a grab hands out.
void KitConversion(benchmark::State& state) {
    const cv::Mat frame = noiseFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    tessivo::CapturePicture picture;
    for (auto _ : state) {
        tessivo::storeBottomUp(frame, picture);
        benchmark::DoNotOptimize(picture.bgr.data());
    }
}

struct FrameSize {
    int width;
    int height;
    int viewportWidth;
    int viewportHeight;
};

// Arguments: capture width, height and the viewport scale in quarters (4: same size; 5: 1.25 times).
FrameSize frameSize(const benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int scale = static_cast<int>(state.range(2));
    return {width, height, width * scale / 4, height * scale / 4};
}

// The work image: a copy at the same size, a bicubic resize otherwise.
void WorkImage(benchmark::State& state) {
    const FrameSize size = frameSize(state);
    const cv::Mat cameraPixels = noiseFrame(size.width, size.height); // the wrapped camera buffer
    for (auto _ : state) {
        cv::Mat work;
        if (size.viewportWidth == size.width && size.viewportHeight == size.height) {
            work = cameraPixels.clone();
        } else {
            cv::resize(cameraPixels, work, cv::Size(size.viewportWidth, size.viewportHeight), 0, 0,
                       cv::INTER_CUBIC);
        }
        benchmark::DoNotOptimize(work.data);
    }
}

// The background picture: the work image flipped about the horizontal axis.
void BackgroundFlip(benchmark::State& state) {
    const FrameSize size = frameSize(state);
    const cv::Mat work = noiseFrame(size.viewportWidth, size.viewportHeight);
    for (auto _ : state) {
        cv::Mat background;
        cv::flip(work, background, 0);
        benchmark::DoNotOptimize(background.data);
    }
}

// The texture fill: three bytes copied and a zero byte per pixel.
void TextureFill(benchmark::State& state) {
    const FrameSize size = frameSize(state);
    const cv::Mat background = noiseFrame(size.viewportWidth, size.viewportHeight);
    std::vector<std::uint8_t> texture(static_cast<std::size_t>(size.viewportWidth) * size.viewportHeight * 4);
    for (auto _ : state) {
        for (int y = 0; y < size.viewportHeight; ++y) {
            const std::uint8_t* source = background.ptr(y);
            std::uint8_t* target = texture.data() + static_cast<std::size_t>(y) * size.viewportWidth * 4;
            for (int x = 0; x < size.viewportWidth; ++x) {
                target[4 * x] = source[3 * x];
                target[4 * x + 1] = source[3 * x + 1];
                target[4 * x + 2] = source[3 * x + 2];
                target[4 * x + 3] = 0;
            }
        }
        benchmark::DoNotOptimize(texture.data());
    }
}

// The same fill through OpenCV: the three colour planes and a zero plane mixed into 4-byte pixels.
void TextureFillMixChannels(benchmark::State& state) {
    const FrameSize size = frameSize(state);
    const cv::Mat background = noiseFrame(size.viewportWidth, size.viewportHeight);
    const cv::Mat zeros = cv::Mat::zeros(size.viewportHeight, size.viewportWidth, CV_8UC1);
    cv::Mat texture(size.viewportHeight, size.viewportWidth, CV_8UC4);
    const int fromTo[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (auto _ : state) {
        const cv::Mat sources[] = {background, zeros};
        cv::mixChannels(sources, 2, &texture, 1, fromTo, 4);
        benchmark::DoNotOptimize(texture.data);
    }
}

} // namespace

BENCHMARK(KitConversion)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
void frameSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({640, 480, 4})->Args({640, 480, 5})->Args({1280, 720, 4})->Args({1280, 720, 5});
    bench->Unit(benchmark::kMicrosecond);
}
BENCHMARK(WorkImage)->Apply(frameSizes);
BENCHMARK(BackgroundFlip)->Apply(frameSizes);
BENCHMARK(TextureFill)->Apply(frameSizes);
BENCHMARK(TextureFillMixChannels)->Apply(frameSizes);
