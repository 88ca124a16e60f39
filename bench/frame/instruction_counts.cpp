/*
 * Measures functions by instruction count instead of time. A run is started through the callgrind
 * wrapper and leaves one output file per process; afterwards inclusiveCounts finds these files by
 * name, has callgrind_annotate print each one, and adds up the counts of the wanted functions.
 */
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
    // One file per process (%p): a process the program forks would otherwise overwrite its counts.
    return {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + outFile.string() + ".%p"};
}

std::map<std::string, std::string> countingEnvironment() {
    return {{"TESSIVO_CV_THREADS", "1"}};
}

namespace {

// Adds the counts one callgrind file holds for the functions to counts.
void addInclusiveCounts(const std::filesystem::path& file, const std::vector<std::string>& functions,
                        std::map<std::string, double>& counts) {
    // The threshold of 100 percent keeps cheap functions in the listing, which would otherwise be
    // cut off.
    const std::string command =
        "callgrind_annotate --inclusive=yes --threshold=100 '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return;
    }
    std::map<std::string, bool> seen;
    // Lines look like "307,374,340 (97.69%)  ???:tessivo::trackMarkers(cv::Mat const&) [/path]".
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line(buffer);
        const std::size_t colon = line.find(':', line.find(')'));
        if (colon == std::string::npos) {
            continue;
        }
        const std::string function = line.substr(colon + 1);
        for (const std::string& name : functions) {
            // A prefix match lets a name be given without its parameter list. Only the first
            // matching line of each file counts, so overloads or longer names further down add
            // nothing.
            if (!seen[name] && function.rfind(name, 0) == 0) {
                std::string digits;
                // Dropping the thousands separators turns "307,374,340 " into 307374340.
                for (char c : line.substr(0, line.find('('))) { // the count, right-aligned
                    if (c >= '0' && c <= '9') {
                        digits += c;
                    }
                }
                counts[name] += std::atof(digits.c_str());
                seen[name] = true;
            }
        }
    }
    pclose(pipe);
}

} // namespace

std::map<std::string, double> inclusiveCounts(const std::filesystem::path& outFile,
                                              const std::vector<std::string>& functions) {
    std::map<std::string, double> counts;
    // Entering every name first makes one that is never found come back as 0 instead of missing.
    for (const std::string& name : functions) {
        counts[name] = 0.0;
    }
    // The files are matched by name only, so outFile needs an existing parent folder, and
    // leftovers of an earlier run with the same outFile would be added in.
    const std::string prefix = outFile.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(outFile.parent_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            addInclusiveCounts(entry.path(), functions, counts);
        }
    }
    return counts;
}

} // namespace tessivo::framebench
