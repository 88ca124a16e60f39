#pragma once
// File names written on Windows (in .X files and scripts) resolved on our file system: '\\' and '/'
// both separate components, a drive letter is dropped, and a component that does not exist with
// its exact letter case matches an entry of the same name in another case.
#include <string>

namespace tessivo {

// The directory part of a path, without the last separator ("" when there is none).
std::string windowsDirectoryPart(const std::string& path);

// The last component of a path (base name and extension).
std::string windowsFileNamePart(const std::string& path);

// True for a path that starts at a root: a separator or a drive letter.
bool isAbsoluteWindowsPath(const std::string& path);

// path when it is absolute or base is empty, otherwise base + "/" + path.
std::string joinWindowsPath(const std::string& base, const std::string& path);

// Resolves path (relative to directory, or absolute) the way Windows would find it. Components
// that exist with their exact case are kept; others take the first entry (in name order) that
// equals them ignoring ASCII case; a component with no match is kept as written, so the result
// names a file that does not exist. directory "" means the current directory.
std::string resolveWindowsPath(const std::string& directory, const std::string& path);

} // namespace tessivo
