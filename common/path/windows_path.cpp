/*
 * Splits, joins and resolves paths that may use either slash. Splitting, joining and the absolute
 * test work on the text alone, while resolveWindowsPath reads the file system: it walks the path
 * one component at a time and lets matchEntry replace each name with the entry found on disk.
 * Nothing is cached between calls.
 */
#include "common/path/windows_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tessivo {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of folder that equals name ignoring case, first in name order; name itself when none.
std::string matchEntry(const std::filesystem::path& folder, const std::string& name) {
    // With error codes, a missing or unreadable folder counts as having no match instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::exists(folder / name, error)) {
        return name;
    }
    std::vector<std::string> matches;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
         !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (equalIgnoringCase(entry, name)) {
            matches.push_back(entry);
        }
    }
    if (matches.empty()) {
        return name;
    }
    // Directory order is unspecified, so taking the smallest name makes the choice repeatable:
    // "Readme" wins over "readme".
    return *std::min_element(matches.begin(), matches.end());
}

} // namespace

std::string windowsDirectoryPart(const std::string& path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), isSeparator);
    if (last == path.rend()) {
        return "";
    }
    // The distance to rend counts the characters up to and including the separator: for "a/b.x" it
    // is 2, and one less leaves "a".
    return path.substr(0, static_cast<std::size_t>(path.rend() - last) - 1);
}

std::string windowsFileNamePart(const std::string& path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), isSeparator);
    // Without a separator the distance is 0 and the whole path is returned.
    return path.substr(static_cast<std::size_t>(path.rend() - last));
}

bool isAbsoluteWindowsPath(const std::string& path) {
    return (!path.empty() && isSeparator(path[0])) ||
           (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':');
}

std::string joinWindowsPath(const std::string& base, const std::string& path) {
    if (base.empty() || isAbsoluteWindowsPath(path)) {
        return path;
    }
    return base + "/" + path;
}

std::string resolveWindowsPath(const std::string& directory, const std::string& path) {
    std::string rest = path;
    bool absolute = false;
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        rest = rest.substr(2);
        absolute = true; // a drive letter names no folder of ours: the path counts from the root
    }
    if (!rest.empty() && isSeparator(rest[0])) {
        absolute = true;
    }
    // directory is used as given; only the components of path are matched ignoring case.
    std::filesystem::path resolved = absolute ? std::filesystem::path("/") : std::filesystem::path(directory);
    std::string component;
    auto flush = [&] {
        if (component.empty() || component == ".") {
            component.clear();
            return;
        }
        // ".." is appended, not collapsed, so it stays in the result for the file system to
        // follow.
        resolved /= component == ".." ? component : matchEntry(resolved, component);
        component.clear();
    };
    for (char c : rest) {
        if (isSeparator(c)) {
            flush();
        } else {
            component += c;
        }
    }
    // The last component has no separator after it to trigger the flush.
    flush();
    std::string out = resolved.string();
    return out.empty() ? "." : out;
}

} // namespace tessivo
