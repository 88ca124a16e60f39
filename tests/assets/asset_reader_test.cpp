/*
 * Enciphers small files into temporary folders and reads them back, first through the asset reader
 * and then through the Lua script loader built on it. The key comes from the file's base name and
 * a suffix shared by the whole process, so a file read under another name still gives a block, but
 * a meaningless one. The reader tests cover keys, path spelling, the suffix and failures; the
 * script tests cover what the loader leaves on the Lua stack and what its messages say.
 */
#include "assets/asset_reader.h"
#include "script/script_asset.h"
#include "tests/assets/asset_test_files.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace tessivo {
namespace {

using test::TemporaryFolder;
using test::writeBytes;
using test::writeEnciphered;

// The deciphered content of path, or "<null>" when the reader gives no block.
std::string readDeciphered(const std::string& path) {
    // Starts at a value no case produces, so that a failed read which forgets to set the length to
    // zero is noticed.
    std::size_t length = 99;
    AssetBlock block = readAsset(path.c_str(), length);
    if (!block) {
        EXPECT_EQ(length, 0u) << path;
        return "<null>";
    }
    EXPECT_EQ(block[length], 0) << "the block ends in one uncounted zero byte";
    return std::string(reinterpret_cast<const char*>(block.get()), length);
}

TEST(AssetReader, WholeFileKnownAnswer) {
    // "ar.dat" enciphered outside this code base: key = MD5("artsv") = c389b35062da1a05192a3aa812e5f61a,
    // ciphertext from `openssl enc -rc4 -K <key> -nosalt` and checked against a separate RC4.
    const unsigned char cipher[] = {0x14, 0x2c, 0xba, 0x30, 0xc3, 0xbb, 0xb8, 0x14, 0x4c, 0xbc, 0x64,
                                    0xe0, 0x6c, 0xbe, 0x81, 0x7f, 0x19, 0x5e, 0x3c, 0x33, 0x8d, 0x76,
                                    0x40, 0xe9, 0xaf, 0x2d, 0x4c, 0x68, 0xf0, 0xaf, 0x50, 0xac, 0x83,
                                    0xfd, 0x48, 0x06, 0xd6, 0xc0, 0xb0, 0xe9, 0x4b, 0x31, 0x4e};
    TemporaryFolder folder;
    // Written byte for byte, not through writeEnciphered: a mistake shared by that helper and the
    // reader would cancel itself out.
    writeBytes(folder.path("ar.dat"), std::string(reinterpret_cast<const char*>(cipher), sizeof cipher));
    EXPECT_EQ(readDeciphered(folder.path("ar.dat")), "function init()\n  AR.setThreshold(2.5)\nend\n");
}

TEST(AssetReader, KeyComesFromTheBaseNameOnly) {
    const std::string plain = "the same plain content, long enough to tell garbage apart";
    struct Case {
        const char* keyBaseName; // the name the file was enciphered for
        const char* storedAs;    // where it lies when read
        bool readable;
    } cases[] = {
        {"ar", "ar.dat", true},      {"ar", "moved/deeper/ar.dat", true}, // another folder
        {"ar", "ar.lua", true},                                           // another extension
        {"ar", "ar", true},                                               // no extension at all
        {"ar", "br.dat", false},                                          // renamed base name
        {"ar", "AR.dat", false},                                          // only the letter case differs
        {"Model", "model.x", false}, {"a.b", "a.b.x", true},         // the extension runs from the last dot
        {"a", "a.b.x", false},       {"noext", "dir.d/noext", true}, // a dot in a folder name is no extension
        {"", "dir/.hidden", true},                                   // all extension, empty base name
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps files such as "ar.dat" and "AR.dat" apart, because the
        // reader also accepts a name that differs in letter case.
        TemporaryFolder folder;
        writeEnciphered(folder.path(c.storedAs), plain, c.keyBaseName);
        const std::string got = readDeciphered(folder.path(c.storedAs));
        if (c.readable) {
            EXPECT_EQ(got, plain) << c.keyBaseName << " stored as " << c.storedAs;
        } else {
            // RC4 keeps the length and the format carries no checksum, so a wrong key cannot be
            // told from a right one by success alone. Callers have to judge the content.
            EXPECT_EQ(got.size(), plain.size()) << "no length check, only meaningless bytes";
            EXPECT_NE(got, plain) << c.keyBaseName << " stored as " << c.storedAs;
        }
    }
}

TEST(AssetReader, PathsWrittenOnWindowsFindTheirFiles) {
    const std::string text = "plain text content, long enough to tell garbage apart";
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + "a picture's bytes follow";
    struct Case {
        const char* what;
        const char* storedAs;    // on disk, under the folder
        const char* keyBaseName; // enciphered for
        const std::string* plain;
        std::string readAs;      // "ROOT" stands for the folder
        bool readable;
    };
    // When the letter case differs, either spelling may be the key: "Skin" as asked for, though
    // the file lies there as skin.tga, or "Panels" as on disk, though PANELS was asked for. The
    // second case uses content that starts with the JPEG signature, which tells a right key from a
    // wrong one.
    const Case cases[] = {
        {"backslashes", "sub/marker_a.png", "marker_a", &text, "ROOT\\sub\\marker_a.png", true},
        {"folders in another case", "Sub/Dir/boing.wav", "boing", &text, "ROOT/SUB\\dir\\boing.wav", true},
        {"file in another case, keyed as written", "skin.tga", "Skin", &text, "ROOT/Skin.TGA", true},
        {"file in another case, keyed by its own name", "Panels.jpg", "Panels", &jpeg, "ROOT/PANELS.JPG", true},
        {"a file that is not there", "here.dat", "here", &text, "ROOT\\there.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        std::filesystem::create_directories(std::filesystem::path(folder.path(c.storedAs)).parent_path());
        writeEnciphered(folder.path(c.storedAs), *c.plain, c.keyBaseName);
        std::string path = c.readAs;
        // Puts the real folder in place of the four letters of ROOT. The separator at the end of
        // folder.path("") is cut off, because readAs brings its own.
        path.replace(0, 4, folder.path("").substr(0, folder.path("").size() - 1));
        EXPECT_EQ(readDeciphered(path), c.readable ? *c.plain : "<null>") << path;
    }
    // A drive letter names no folder of ours: the path counts from the root.
    TemporaryFolder folder;
    writeEnciphered(folder.path("ar.dat"), text, "ar");
    // The path below the drive letter is absolute, so the file is found only if "C:" is dropped
    // and the backslashes are taken as separators.
    std::string windowsPath = "C:" + folder.path("ar.dat");
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    EXPECT_EQ(readDeciphered(windowsPath), text) << windowsPath;
}

TEST(AssetReader, SuffixTakesPartInTheKey) {
    TemporaryFolder folder;
    writeEnciphered(folder.path("s.dat"), "suffix test", "s", "XYZ");
    std::size_t length = 0;
    // The suffix given here holds for this call alone: the plain read below still uses the default
    // one and gets other bytes.
    AssetBlock other = readAssetWithSuffix(folder.path("s.dat").c_str(), "XYZ", length);
    ASSERT_TRUE(other);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.get()), length), "suffix test");
    EXPECT_NE(readDeciphered(folder.path("s.dat")), "suffix test");

    // This changes the suffix for later readAsset calls in the whole process, so it has to be put
    // back below or the tests that follow would read with the wrong key.
    ASSERT_TRUE(setAssetKeySuffix("XYZ"));
    EXPECT_EQ(readDeciphered(folder.path("s.dat")), "suffix test");
    ASSERT_TRUE(setAssetKeySuffix(defaultAssetKeySuffix));
}

TEST(AssetReader, SuffixSettingTakesExactlyThreePrintableCharacters) {
    struct Case {
        std::string suffix;
        bool accepted;
    } cases[] = {{"abc", true},
                 {"a c", true},
                 {"~!0", true},
                 {"ab", false},
                 {"abcd", false},
                 {"", false},
                 {std::string("a\0c", 3), false},
                 {"a\tc", false},
                 {"\xe3\x81\x82", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(setAssetKeySuffix(c.suffix), c.accepted) << c.suffix;
        // A refused suffix leaves the former one in force, which is the default here because every
        // round ends by restoring it.
        EXPECT_EQ(assetKeySuffix(), c.accepted ? c.suffix : std::string(defaultAssetKeySuffix)) << c.suffix;
        setAssetKeySuffix(defaultAssetKeySuffix);
    }
}

TEST(AssetReader, EmptyFileIsEmptyContentNotFailure) {
    TemporaryFolder folder;
    writeBytes(folder.path("empty.dat"), "");
    std::size_t length = 99;
    AssetBlock block = readAsset(folder.path("empty.dat").c_str(), length);
    // Success shows in the block, not in the length: an empty file gives a block with length 0, a
    // failed read gives no block and also length 0.
    ASSERT_TRUE(block);
    EXPECT_EQ(length, 0u);
}

TEST(AssetReader, UnreadablePathsGiveNoBlock) {
    TemporaryFolder folder;
    writeEnciphered(folder.path("present.dat"), "x", "present");
    // A folder under an asset's name: it exists, so checking for existence alone would not be
    // enough to refuse it.
    std::filesystem::create_directories(folder.path("adir.dat"));
    // A file that exists behind a path of 260 bytes or more.
    std::string longPath = folder.path("");
    // Adds five characters a round until the path has at least 250; the 13 of the file name then
    // bring it to 263 or more, whatever the length of the temporary folder.
    while (longPath.size() < 250) {
        longPath += "deep/";
    }
    longPath += "long-name.dat";
    writeEnciphered(longPath, "x", "long-name");
    // Makes sure the path really is over the limit. As the file exists, its refusal below can then
    // only come from the length.
    ASSERT_GE(longPath.size(), 260u);

    for (const std::string& path : {folder.path("missing.dat"), folder.path("adir.dat"), longPath}) {
        EXPECT_EQ(readDeciphered(path), "<null>") << path;
    }
    std::size_t length = 5;
    EXPECT_FALSE(readAsset(nullptr, length));
    EXPECT_EQ(length, 0u);
    // An ordinary file in the same folder still reads well, so the refusals above are due to the
    // paths and not to the folder.
    EXPECT_EQ(readDeciphered(folder.path("present.dat")), "x");
}

// Gives each test a new Lua state with an empty stack, so that stack heights can be checked as
// absolute numbers, and a folder of its own for the script files.
class ScriptAsset : public ::testing::Test {
protected:
    void SetUp() override {
        state = luaL_newstate();
        // The scripts need the standard library: one of them calls error.
        luaL_openlibs(state);
    }
    void TearDown() override { lua_close(state); }

    // Enciphers source as name in the folder and loads it; returns loadScriptAsset's status.
    int load(const char* name, const std::string& source) {
        const std::string path = folder.path(name);
        // Takes the key from the same base name that the loader will derive from the path, so the
        // script deciphers properly.
        writeEnciphered(path, source, assetBaseName(path));
        return loadScriptAsset(state, path.c_str());
    }

    TemporaryFolder folder;
    lua_State* state = nullptr;
};

TEST_F(ScriptAsset, EmptyScriptCompilesToChunkThatDoesNothing) {
    ASSERT_EQ(load("ar.dat", ""), 0);
    ASSERT_TRUE(lua_isfunction(state, -1));
    // The height below the loaded function. lua_pcall removes the function, and LUA_MULTRET would
    // keep any results, so an equal height afterwards proves there were none.
    const int before = lua_gettop(state) - 1;
    EXPECT_EQ(lua_pcall(state, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(state), before) << "the chunk returns nothing";
}

TEST_F(ScriptAsset, MissingFileGivesMinusOneAndPushesNothing) {
    // Minus one lies outside Lua's own status codes, which are zero or positive. A caller must
    // check for it first, since here there is no message on the stack to read or pop.
    EXPECT_EQ(loadScriptAsset(state, folder.path("nothing.dat").c_str()), -1);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(ScriptAsset, ChunkIsNamedByItsFileInRuntimeErrors) {
    const std::string path = folder.path("ar.dat");
    writeEnciphered(path, "camera = 'cam'\nanswer = 6 * 7\nerror('boom')\n", assetBaseName(path));
    ASSERT_EQ(loadScriptAsset(state, path.c_str()), 0);
    ASSERT_NE(lua_pcall(state, 0, 0, 0), 0);
    const std::string message = lua_tostring(state, -1);
    // Only the end is compared, because the folder in front varies and Lua may shorten it. The 3
    // is the script line that calls error.
    EXPECT_TRUE(message.ends_with("ar.dat:3: boom")) << message;
    // Lua writes [string "..."] for a chunk that is named by its source text; its absence shows
    // that the chunk was given a file name.
    EXPECT_EQ(message.find("[string"), std::string::npos) << message;
    lua_getglobal(state, "answer");
    // The line before the error did run: the protected call stops at the error but does not undo
    // earlier assignments.
    EXPECT_EQ(lua_tonumber(state, -1), 42);
}

TEST_F(ScriptAsset, CompileFailuresSayWhatIsWrongWithTheFile) {
    struct Case {
        const char* what;
        std::string fileBytes;  // the bytes on disk
        const char* keyName;    // the base name they were enciphered under; null: left plain
        std::string message;    // after the path
    };
    const std::string source = "function init()\n  x = = 1\nend\n";
    const Case cases[] = {
        {"syntax error", source, "ar", ":2: unexpected symbol near '='"},
        {"plain source", source, nullptr, " is plain text, not enciphered: encipher it with tessivo-asset"},
        {"another key", source, "main",
         " does not decipher to Lua source: enciphered under another file name or asset key suffix?"},
        {"precompiled", "\x1bLua\x51", "ar", ": precompiled chunks are not loaded (only Lua source is accepted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path("ar.dat");
        if (c.keyName) {
            writeEnciphered(path, c.fileBytes, c.keyName);
        } else {
            // Written as it is, in binary mode, so that the loader meets readable source where it
            // expects enciphered bytes.
            std::ofstream(path, std::ios::binary) << c.fileBytes;
        }
        // Drops the message left by the previous case, so that the one read below belongs to this
        // load.
        lua_settop(state, 0);
        EXPECT_EQ(loadScriptAsset(state, path.c_str()), LUA_ERRSYNTAX);
        ASSERT_TRUE(lua_isstring(state, -1));
        // Lua shortens a long chunk name from the front; the file's name and the message stay.
        const std::string message = lua_tostring(state, -1);
        EXPECT_TRUE(message.ends_with("ar.dat" + c.message)) << message;
    }
}

TEST_F(ScriptAsset, ScriptEncipheredUnderAnotherNameFailsInTheCompiler) {
    const std::string path = folder.path("ar.dat");
    writeEnciphered(path, "x = 1\n-- filler so the garbage is long enough to break the parser\n", "main");
    const int status = loadScriptAsset(state, path.c_str());
    // The file was found and read, so the result is not -1, and it must not pass as a script
    // either. The exact Lua status is left open here.
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
}

} // namespace
} // namespace tessivo
