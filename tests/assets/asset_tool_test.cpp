/*
 * Drives the asset tool as a separate process and checks its exit code, messages and resulting
 * files. A test fills its own temporary folder, passes a command line through the shell and
 * compares the bytes left behind. The enciphered form is cross-checked with the library in both
 * directions: the reader opens what the tool wrote, and the tool inspects bytes the library
 * enciphered. Commands run inside the folder, so their arguments are relative names.
 */
#include "assets/asset_reader.h"
#include "tests/assets/asset_test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessivo {
namespace {

using test::readBytes;
using test::TemporaryFolder;
using test::writeBytes;

struct ToolRun {
    int exitCode;
    std::string output; // standard output and standard error together
};

// Runs tessivo-asset with arguments (already quoted for the shell) inside folder.
ToolRun runTool(const TemporaryFolder& folder, const std::string& arguments) {
    const std::string log = folder.path("tool-output.txt");
    // The tool macro must be a string literal, as it is joined to its neighbours by the compiler.
    // Single quotes keep paths with spaces whole. The log redirection comes before 2>&1; the other
    // way round, standard error would miss the log.
    const std::string command =
        "cd '" + folder.path("") + "' && '" TESSIVO_ASSET_TOOL "' " + arguments + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit; anything else becomes -1, which no test
    // takes for success. The log is read here, before the next line removes it.
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(log)};
    std::filesystem::remove(log);
    return run;
}

// Names of files in the folder that the tool left behind as temporaries.
std::string leftoverTemporaries(const TemporaryFolder& folder) {
    std::string names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path(""))) {
        // rfind with position 0 tries only the start of the name, so this is a prefix test and a
        // name holding the text further on is not listed.
        if (entry.path().filename().string().rfind(".tessivo-asset.", 0) == 0) {
            names += entry.path().string() + " ";
        }
    }
    return names;
}

const std::string script = "function main()\n  AR.stopSound(1)\nend\n";

TEST(AssetTool, EncipherKeysByTheOutputNameAndTheReaderReadsIt) {
    TemporaryFolder folder;
    writeBytes(folder.path("ar.lua"), script);
    const ToolRun run = runTool(folder, "encipher ar.lua ar.dat");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readBytes(folder.path("ar.lua")), script) << "the input is left alone";
    const std::string cipher = readBytes(folder.path("ar.dat"));
    // The cipher keeps the length, so size alone can't show that anything happened; the next check
    // does.
    EXPECT_EQ(cipher.size(), script.size());
    EXPECT_NE(cipher, script);

    std::size_t length = 0;
    // The reader gets just the path, so this passes only if tool and reader derive the same key
    // from the name ar.dat.
    AssetBlock block = readAsset(folder.path("ar.dat").c_str(), length);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), length), script);

    // The output is called back.lua on purpose: a key taken from that name would not give the
    // script back.
    const ToolRun back = runTool(folder, "decipher ar.dat back.lua");
    ASSERT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(readBytes(folder.path("back.lua")), script) << "deciphering keys by the input name";
}

TEST(AssetTool, InPlaceRoundTripWithAnotherSuffix) {
    TemporaryFolder folder;
    writeBytes(folder.path("sub/model.x"), script);
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement file
    // with default permissions would be noticed.
    chmod(folder.path("sub/model.x").c_str(), 0640);
    // With a single path the tool rewrites that file. The option stands after the command here and
    // before it in the decipher call below, so both positions are covered.
    ASSERT_EQ(runTool(folder, "encipher --suffix XYZ sub/model.x").exitCode, 0);
    std::size_t length = 0;
    AssetBlock block = readAssetWithSuffix(folder.path("sub/model.x").c_str(), "XYZ", length);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), length), script);
    struct stat info {};
    ASSERT_EQ(stat(folder.path("sub/model.x").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "rewriting in place keeps the permission bits";

    ASSERT_EQ(runTool(folder, "--suffix XYZ decipher sub/model.x").exitCode, 0);
    EXPECT_EQ(readBytes(folder.path("sub/model.x")), script);
    EXPECT_EQ(leftoverTemporaries(folder), "");
}

TEST(AssetTool, InspectShowsSizeBaseNameAndKey) {
    TemporaryFolder folder;
    writeBytes(folder.path("ar.dat"), "12345");
    // No suffix is given, so the expected key depends on the default one. The checks look for
    // fragments, which leaves the layout of the report free to change.
    const ToolRun run = runTool(folder, "inspect ar.dat");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("5 bytes"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"ar\""), std::string::npos) << run.output;
    // MD5("artsv"), computed with `openssl md5`.
    EXPECT_NE(run.output.find("c389b35062da1a05192a3aa812e5f61a"), std::string::npos) << run.output;
}

TEST(AssetTool, InspectTellsPlainFromEnciphered) {
    // The explicit length is needed because the bytes hold zeros; without it the string would end
    // after the 8-byte signature. 25 covers signature 8, chunk length 4, chunk type 4, width 4,
    // height 4 and bit depth 1.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 25);
    struct Case {
        const char* name;
        std::string plain;
        bool encipher;
        const char* state;
        const char* content;
    };
    // The two skin pictures share bytes and extension and differ only in being enciphered, so the
    // reported state has to come from the content.
    const Case cases[] = {
        {"ar.dat", script, true, "state: enciphered", "content: text"},
        {"ar.lua", script, false, "state: plain (not enciphered)", "content: text"},
        {"skin.png", png, true, "state: enciphered", "content: PNG picture"},
        {"skin2.png", png, false, "state: plain (not enciphered)", "content: PNG picture"},
        {"tiny.x", "xof 0303txt 0032\nFrame Root {}\n", true, "state: enciphered", "content: .X text"},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        std::string bytes = c.plain;
        if (c.encipher) {
            // Works in place on the copy in bytes. The key comes from the same name the file is
            // saved under; with another name the tool could not recognise the content.
            cipherAssetBytes(assetBaseName(c.name), defaultAssetKeySuffix,
                             reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        }
        writeBytes(folder.path(c.name), bytes);
        const ToolRun run = runTool(folder, std::string("inspect ") + c.name);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.state), std::string::npos) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.content), std::string::npos) << c.name << "\n" << run.output;
    }
}

TEST(AssetTool, InPlaceTwiceIsRefusedUnlessForced) {
    TemporaryFolder folder;
    writeBytes(folder.path("ar.dat"), script);
    ASSERT_EQ(runTool(folder, "encipher ar.dat").exitCode, 0);
    // Kept to prove that the refused second run changed nothing, not even by writing the same text
    // enciphered twice.
    const std::string once = readBytes(folder.path("ar.dat"));
    const ToolRun again = runTool(folder, "encipher ar.dat");
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.output.find("already looks enciphered"), std::string::npos) << again.output;
    EXPECT_EQ(readBytes(folder.path("ar.dat")), once) << "the refused run leaves the file alone";

    // Deciphering a plain file is refused the same way.
    writeBytes(folder.path("plain.lua"), script);
    const ToolRun scramble = runTool(folder, "decipher plain.lua");
    EXPECT_NE(scramble.exitCode, 0);
    EXPECT_EQ(readBytes(folder.path("plain.lua")), script);

    // Enciphering is its own inverse under the same key, so a second pass restores the script.
    // That is why an unforced repeat has to be refused.
    ASSERT_EQ(runTool(folder, "encipher --force ar.dat").exitCode, 0);
    EXPECT_EQ(readBytes(folder.path("ar.dat")), script) << "forced, it gives back the plain text";
}

TEST(AssetTool, FailuresExitNonZeroWithMessageAndLeaveFilesAlone) {
    struct Case {
        const char* arguments;
        const char* messagePart;
    } cases[] = {
        {"encipher missing.lua ar.dat", "missing.lua"},
        {"decipher adir ar.dat", "not a regular file"},
        {"encipher --suffix toolong ar.lua ar.dat", "3 printable ASCII"},
        {"encipher --suffix", "needs a value"},
        {"scramble ar.lua", "unknown command"},
        {"encipher", "wrong number"},
        {"encipher a b c", "wrong number"},
        {"", "no command"},
        {"encipher ar.lua nofolder/ar.dat", "nofolder"},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        writeBytes(folder.path("ar.lua"), script);
        // Existing content under the usual output name shows whether a failing run truncates or
        // replaces its target.
        writeBytes(folder.path("ar.dat"), "old content");
        std::filesystem::create_directories(folder.path("adir"));
        const ToolRun run = runTool(folder, c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.arguments;
        EXPECT_NE(run.output.find(c.messagePart), std::string::npos) << c.arguments << ": " << run.output;
        EXPECT_EQ(readBytes(folder.path("ar.dat")), "old content") << c.arguments;
        EXPECT_EQ(readBytes(folder.path("ar.lua")), script) << c.arguments;
        EXPECT_EQ(leftoverTemporaries(folder), "") << c.arguments;
    }
}

} // namespace
} // namespace tessivo
