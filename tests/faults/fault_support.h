#pragma once
// Small helpers shared by the fault tests: run checks every survived fault repeats, and the files
// the faults are made of.
#include "tests/support/test_support.h"

#include <string>
#include <vector>

namespace tessivo::test {

// The configuration of every fault scene: a small window.
inline constexpr const char* faultConfig = "resolution = {320, 240}\n";

// Expects a run that ended normally: status 0, and the log closed by its last line.
void expectGracefulEnd(const RunResult& run, const std::vector<std::string>& logLines);

// Writes plain enciphered at path (its base name gives the key).
void writeAsset(const std::string& path, const std::string& plain);

// A picture file's bytes in the format of extension (".png", ".bmp").
std::string encodePicture(const cv::Mat& picture, const std::string& extension);

// A RIFF WAVE file: 16-bit PCM, channels, rate, a sine tone of seconds.
std::string sineWave(int channels, int rate, double seconds);

// A Lua statement that busy-waits until the file at path exists (for at most 30 s of CPU time).
std::string waitForFileStatement(const std::string& path);

} // namespace tessivo::test
