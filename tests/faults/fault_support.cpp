#include "tests/faults/fault_support.h"

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdint>

namespace tessivo::test {
namespace {

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

void expectGracefulEnd(const RunResult& run, const std::vector<std::string>& logLines) {
    ASSERT_FALSE(run.timedOut) << run.err;
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "Application exit gracefully");
}

void writeAsset(const std::string& path, const std::string& plain) {
    ASSERT_TRUE(writeEncipheredFile(path, plain)) << path;
}

std::string encodePicture(const cv::Mat& picture, const std::string& extension) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(cv::imencode(extension, picture, bytes, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    return std::string(bytes.begin(), bytes.end());
}

std::string sineWave(int channels, int rate, double seconds) {
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2u;
    std::string wav = "RIFF";
    appendLittleEndian(wav, 36u + dataBytes, 4);
    wav += "WAVEfmt ";
    appendLittleEndian(wav, 16, 4);
    appendLittleEndian(wav, 1, 2); // PCM
    appendLittleEndian(wav, static_cast<std::uint32_t>(channels), 2);
    appendLittleEndian(wav, static_cast<std::uint32_t>(rate), 4);
    appendLittleEndian(wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
    appendLittleEndian(wav, static_cast<std::uint32_t>(channels * 2), 2);
    appendLittleEndian(wav, 16, 2);
    wav += "data";
    appendLittleEndian(wav, dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = 12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate);
        for (int c = 0; c < channels; ++c) {
            appendLittleEndian(wav, static_cast<std::uint32_t>(static_cast<std::int16_t>(value)) & 0xFFFFu,
                               2);
        }
    }
    return wav;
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
