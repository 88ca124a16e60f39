/*
 * Checks how a run of the program ended and makes the inputs that faults are built from:
 * enciphered assets, encoded pictures, a test tone and a Lua wait loop. Only the asset helper
 * writes to disk; the other builders return bytes or script text for the caller to place.
 */
#include "tests/faults/fault_support.h"

#include "tests/support/wav_file.h"

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tessivo::test {
void expectGracefulEnd(const RunResult& run, const std::vector<std::string>& logLines) {
    // The exit code and the log's last line mean something only once the process has ended by
    // itself, so the earlier checks return from this helper first. The calling test still goes on.
    ASSERT_FALSE(run.timedOut) << run.err;
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "Application exit gracefully");
}

void writeAsset(const std::string& path, const std::string& plain) {
    ASSERT_TRUE(writeEncipheredAsset(path, plain)) << path;
}

std::string encodePicture(const cv::Mat& picture, const std::string& extension) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    return std::string(bytes.begin(), bytes.end());
}

std::string sineWave(int channels, int rate, double seconds) {
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = 12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate);
        // Samples are interleaved: one value is repeated for all channels of a frame.
        samples.insert(samples.end(), static_cast<std::size_t>(channels), static_cast<std::int16_t>(value));
    }
    return makeWav(samples, rate, channels);
}

std::string waitForFileStatement(const std::string& path) {
    return "do local limit = os.clock() + 30\n"
           "  while os.clock() < limit do\n"
           "    local f = io.open('" +
           path +
           "') if f then f:close() break end\n"
           "  end end\n";
}

} // namespace tessivo::test
