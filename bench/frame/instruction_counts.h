#pragma once
// Instruction counts under valgrind's callgrind: stable where wall times are not (a shared or busy
// machine). OpenCV is held to one thread (TESSIVO_CV_THREADS=1, which the viewer and this
// benchmark pass to cv::setNumThreads) so that all of a function's work lies below its call and
// its inclusive count is complete.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessivo::framebench {

// True when valgrind and callgrind_annotate can be run.
bool callgrindAvailable();

// The wrapper that runs a command under callgrind, writing its counts to outFile.PID.
std::vector<std::string> callgrindWrapper(const std::filesystem::path& outFile);

// The environment every counted run gets.
std::map<std::string, std::string> countingEnvironment();

// Inclusive instruction counts (Ir) of the functions whose demangled names start with each of
// `functions` (the first match of each per file), summed over the files outFile.PID of a run; 0
// for a name not seen.
std::map<std::string, double> inclusiveCounts(const std::filesystem::path& outFile,
                                              const std::vector<std::string>& functions);

} // namespace tessivo::framebench
