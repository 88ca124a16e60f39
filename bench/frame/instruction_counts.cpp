#include "bench/frame/instruction_counts.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tessivo::framebench {

bool callgrindAvailable() {
    return std::system("valgrind --version > /dev/null 2>&1") == 0 &&
           std::system("command -v callgrind_annotate > /dev/null 2>&1") == 0;
}

std::vector<std::string> callgrindWrapper(const std::filesystem::path& outFile) {
    return {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + outFile.string()};
}

std::map<std::string, std::string> countingEnvironment() {
    return {{"OPENCV_FOR_THREADS_NUM", "1"}};
}

std::map<std::string, double> inclusiveCounts(const std::filesystem::path& outFile,
                                              const std::vector<std::string>& functions) {
    std::map<std::string, double> counts;
    for (const std::string& name : functions) {
        counts[name] = 0.0;
    }
    const std::string command =
        "callgrind_annotate --inclusive=yes --threshold=100 '" + outFile.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return counts;
    }
    // Lines look like "307,374,340 (97.69%)  ???:tessivo::trackMarkers(cv::Mat const&) [/path]".
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line(buffer);
        const std::size_t colon = line.find(":", line.find(')'));
        if (colon == std::string::npos) {
            continue;
        }
        const std::string function = line.substr(colon + 1);
        for (const std::string& name : functions) {
            if (counts[name] == 0.0 && function.rfind(name, 0) == 0) {
                std::string digits;
                for (char c : line.substr(0, line.find(' '))) {
                    if (c >= '0' && c <= '9') {
                        digits += c;
                    }
                }
                counts[name] = std::atof(digits.c_str());
            }
        }
    }
    pclose(pipe);
    return counts;
}

} // namespace tessivo::framebench
