#include "assets/asset_reader.h"
#include "script/script_asset.h"
#include "tests/assets/asset_test_files.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <filesystem>
#include <string>

namespace tessivo {
namespace {

using test::TemporaryFolder;
using test::writeBytes;
using test::writeEnciphered;

// The deciphered content of path, or "<null>" when the reader gives no block.
std::string readDeciphered(const std::string& path) {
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
        TemporaryFolder folder;
        writeEnciphered(folder.path(c.storedAs), plain, c.keyBaseName);
        const std::string got = readDeciphered(folder.path(c.storedAs));
        if (c.readable) {
            EXPECT_EQ(got, plain) << c.keyBaseName << " stored as " << c.storedAs;
        } else {
            EXPECT_EQ(got.size(), plain.size()) << "no length check, only meaningless bytes";
            EXPECT_NE(got, plain) << c.keyBaseName << " stored as " << c.storedAs;
        }
    }
}

TEST(AssetReader, SuffixTakesPartInTheKey) {
    TemporaryFolder folder;
    writeEnciphered(folder.path("s.dat"), "suffix test", "s", "XYZ");
    std::size_t length = 0;
    AssetBlock other = readAssetWithSuffix(folder.path("s.dat").c_str(), "XYZ", length);
    ASSERT_TRUE(other);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.get()), length), "suffix test");
    EXPECT_NE(readDeciphered(folder.path("s.dat")), "suffix test");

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
        EXPECT_EQ(assetKeySuffix(), c.accepted ? c.suffix : std::string(defaultAssetKeySuffix)) << c.suffix;
        setAssetKeySuffix(defaultAssetKeySuffix);
    }
}

TEST(AssetReader, EmptyFileIsEmptyContentNotFailure) {
    TemporaryFolder folder;
    writeBytes(folder.path("empty.dat"), "");
    std::size_t length = 99;
    AssetBlock block = readAsset(folder.path("empty.dat").c_str(), length);
    ASSERT_TRUE(block);
    EXPECT_EQ(length, 0u);
}

TEST(AssetReader, UnreadablePathsGiveNoBlock) {
    TemporaryFolder folder;
    writeEnciphered(folder.path("present.dat"), "x", "present");
    std::filesystem::create_directories(folder.path("adir.dat"));
    // A file that exists behind a path of 260 bytes or more.
    std::string longPath = folder.path("");
    while (longPath.size() < 250) {
        longPath += "deep/";
    }
    longPath += "long-name.dat";
    writeEnciphered(longPath, "x", "long-name");
    ASSERT_GE(longPath.size(), 260u);

    for (const std::string& path : {folder.path("missing.dat"), folder.path("adir.dat"), longPath}) {
        EXPECT_EQ(readDeciphered(path), "<null>") << path;
    }
    std::size_t length = 5;
    EXPECT_FALSE(readAsset(nullptr, length));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(readDeciphered(folder.path("present.dat")), "x");
}

class ScriptAsset : public ::testing::Test {
protected:
    void SetUp() override {
        state = luaL_newstate();
        luaL_openlibs(state);
    }
    void TearDown() override { lua_close(state); }

    // Enciphers source as name in the folder and loads it; returns loadScriptAsset's status.
    int load(const char* name, const std::string& source) {
        const std::string path = folder.path(name);
        writeEnciphered(path, source, assetBaseName(path));
        return loadScriptAsset(state, path.c_str());
    }

    TemporaryFolder folder;
    lua_State* state = nullptr;
};

TEST_F(ScriptAsset, EmptyScriptCompilesToChunkThatDoesNothing) {
    ASSERT_EQ(load("ar.dat", ""), 0);
    ASSERT_TRUE(lua_isfunction(state, -1));
    const int before = lua_gettop(state) - 1;
    EXPECT_EQ(lua_pcall(state, 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(state), before) << "the chunk returns nothing";
}

TEST_F(ScriptAsset, MissingFileGivesMinusOneAndPushesNothing) {
    EXPECT_EQ(loadScriptAsset(state, folder.path("nothing.dat").c_str()), -1);
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST_F(ScriptAsset, ChunkRunsAndIsNamedByItsFirstLine) {
    ASSERT_EQ(load("ar.dat", "-- scene one\nanswer = 6 * 7\nerror('boom')\n"), 0);
    ASSERT_NE(lua_pcall(state, 0, 0, 0), 0);
    const std::string message = lua_tostring(state, -1);
    EXPECT_EQ(message, "[string \"-- scene one...\"]:3: boom");
    lua_getglobal(state, "answer");
    EXPECT_EQ(lua_tonumber(state, -1), 42);
}

TEST_F(ScriptAsset, SyntaxErrorIsTheCompilerStatusWithMessage) {
    EXPECT_EQ(load("bad.dat", "local x = = 1"), LUA_ERRSYNTAX);
    ASSERT_TRUE(lua_isstring(state, -1));
    EXPECT_NE(std::string(lua_tostring(state, -1)).find("[string \"local x = = 1\"]:1:"), std::string::npos)
        << lua_tostring(state, -1);
}

TEST_F(ScriptAsset, ScriptEncipheredUnderAnotherNameFailsInTheCompiler) {
    const std::string path = folder.path("ar.dat");
    writeEnciphered(path, "x = 1\n-- filler so the garbage is long enough to break the parser\n", "main");
    const int status = loadScriptAsset(state, path.c_str());
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
}

} // namespace
} // namespace tessivo
