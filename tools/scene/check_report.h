#pragma once
// What a scene check found: listing lines about each file, and one line per problem.
#include <string>
#include <vector>

namespace tessivo::scene_tools {

struct CheckReport {
    std::vector<std::string> notes;    // one line per file looked at, what it holds
    std::vector<std::string> problems; // one line per problem, naming the file
    void note(std::string line) { notes.push_back(std::move(line)); }
    void problem(std::string line) { problems.push_back(std::move(line)); }
};

} // namespace tessivo::scene_tools
