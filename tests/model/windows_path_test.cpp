// Resolving file names written on Windows against our file system.
#include "model_test_support.h"
#include "common/path/windows_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessivo {
namespace {

TEST(WindowsPath, SeparatorsCaseAndDrives) {
    testing::ScratchFolder folder;
    const auto root = folder.path();
    std::filesystem::create_directories(root / "Tiny" / "Sub");
    std::ofstream(root / "Tiny" / "Tiny_skin.dds") << "x";
    std::ofstream(root / "Tiny" / "Sub" / "Photo.JPG") << "x";
    std::ofstream(root / "exact.png") << "x";
    std::ofstream(root / "EXACT.png") << "x";
    const std::string base = root.string();
    struct Case {
        std::string path;
        std::string expected; // relative to the folder
    };
    const Case cases[] = {
        {"tiny\\Tiny_skin.dds", "Tiny/Tiny_skin.dds"},
        {"TINY/sub\\photo.jpg", "Tiny/Sub/Photo.JPG"},
        {".\\Tiny\\\\Tiny_skin.dds", "Tiny/Tiny_skin.dds"}, // empty and "." components
        {"exact.png", "exact.png"},                         // an exact match wins
        {"Exact.PNG", "EXACT.png"},                         // else the first in name order
        {"tiny\\missing.dds", "Tiny/missing.dds"},          // kept as written where nothing matches
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveWindowsPath(base, c.path), (root / c.expected).string()) << c.path;
    }
    EXPECT_EQ(resolveWindowsPath("", "C:\\nowhere\\file.tga"), "/nowhere/file.tga");
    EXPECT_EQ(windowsDirectoryPart("a\\b/c.x"), "a\\b");
    EXPECT_EQ(windowsDirectoryPart("c.x"), "");
    EXPECT_EQ(windowsFileNamePart("a\\b/c.x"), "c.x");
    EXPECT_EQ(joinWindowsPath("models", "tex\\a.tga"), "models/tex\\a.tga");
    EXPECT_EQ(joinWindowsPath("models", "D:\\a.tga"), "D:\\a.tga");
    EXPECT_EQ(joinWindowsPath("", "a.tga"), "a.tga");
}

} // namespace
} // namespace tessivo
