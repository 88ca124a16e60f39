// tessivo-asset: enciphers and deciphers asset files for the viewer, and shows a file's key.
// The key of a file comes from the base name it has on disk: enciphering names the output's base
// name (or the input's, in place), deciphering the input's.
#include "assets/asset_reader.h"
#include "tools/asset/file_io.h"
#include "tools/asset/kind/asset_kind.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tessivo;

constexpr const char* usageText =
    "usage: tessivo-asset [--suffix XYZ] [--force] encipher IN [OUT]\n"
    "       tessivo-asset [--suffix XYZ] [--force] decipher IN [OUT]\n"
    "       tessivo-asset [--suffix XYZ] inspect FILE\n"
    "Without OUT the file is rewritten in place. The key is the MD5 of the base name of the\n"
    "enciphered file followed by the 3-character suffix (default \"tsv\").\n"
    "Enciphering a file that already looks enciphered under the key (or deciphering one that looks\n"
    "plain) would give back the other form; it is refused unless --force is given.\n"
    "inspect says whether FILE looks plain or enciphered, and what it holds.\n";

struct Arguments {
    std::string command;
    std::vector<std::string> files;
    std::string suffix = defaultAssetKeySuffix;
    bool force = false;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "tessivo-asset: %s\n", message.c_str());
    return 1;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Parses the command line; returns false with a message in error when it does not fit.
bool parseArguments(int argc, char** argv, Arguments& args, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--suffix") {
            if (i + 1 >= argc) {
                error = "--suffix needs a value";
                return false;
            }
            args.suffix = argv[++i];
            if (!isValidAssetKeySuffix(args.suffix)) {
                error = "the suffix must be exactly 3 printable ASCII characters, not '" + args.suffix + "'";
                return false;
            }
        } else if (word == "--force") {
            args.force = true;
        } else if (args.command.empty()) {
            args.command = word;
        } else {
            args.files.push_back(word);
        }
    }
    if (args.command != "encipher" && args.command != "decipher" && args.command != "inspect") {
        error = args.command.empty() ? "no command given" : "unknown command '" + args.command + "'";
        return false;
    }
    const std::size_t most = args.command == "inspect" ? 1 : 2;
    if (args.files.empty() || args.files.size() > most) {
        error = "wrong number of files for " + args.command;
        return false;
    }
    return true;
}

// Applies the cipher of the file named keyPath to in, writing out (atomically). Unless forced,
// refuses when the input already is in the form the command would make.
int transform(const Arguments& args, const std::string& in, const std::string& out,
              const std::string& keyPath) {
    const std::string& suffix = args.suffix;
    std::vector<unsigned char> data;
    std::string error;
    if (!asset_tool::readWholeFile(in, data, error)) {
        return fail(error);
    }
    const std::string baseName = assetBaseName(keyPath);
    const AssetLook look = lookAtAsset(data, baseName, suffix);
    const bool enciphering = args.command == "encipher";
    if (!args.force && enciphering && look.state == AssetState::enciphered) {
        return fail(in + " already looks enciphered under the key of \"" + baseName +
                    "\" (it deciphers to a " + fileKindName(look.kind) +
                    "); enciphering it again would give back the plain file. Use --force to do it anyway");
    }
    if (!args.force && !enciphering && look.state == AssetState::plain) {
        return fail(in + " already looks plain (a " + std::string(fileKindName(look.kind)) +
                    "); deciphering it would scramble it. Use --force to do it anyway");
    }
    cipherAssetBytes(baseName, suffix, data.data(), data.size());
    if (!asset_tool::writeWholeFileAtomically(out, data, error)) {
        return fail(error);
    }
    std::printf("%s -> %s (%zu bytes, base name \"%s\")\n", in.c_str(), out.c_str(), data.size(),
                baseName.c_str());
    return 0;
}

int inspect(const std::string& path, const std::string& suffix) {
    std::vector<unsigned char> data;
    std::string error;
    if (!asset_tool::readWholeFile(path, data, error)) {
        return fail(error);
    }
    const std::string baseName = assetBaseName(path);
    const auto key = assetKey(baseName, suffix);
    std::printf("file: %s\nsize: %zu bytes\nbase name: \"%s\"\nsuffix: \"%s\"\nkey: %s\n", path.c_str(),
                data.size(), baseName.c_str(), suffix.c_str(), hex(key.data(), key.size()).c_str());
    const AssetLook look = lookAtAsset(std::move(data), baseName, suffix);
    std::printf("state: %s\n", assetStateName(look.state));
    if (look.state != AssetState::unknown) {
        std::printf("content: %s\n", fileKindName(look.kind));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usageText, stdout);
        return 0;
    }
    Arguments args;
    std::string error;
    if (!parseArguments(argc, argv, args, error)) {
        fail(error);
        std::fputs(usageText, stderr);
        return 2;
    }
    if (args.command == "inspect") {
        return inspect(args.files[0], args.suffix);
    }
    const std::string& in = args.files[0];
    const std::string& out = args.files.size() > 1 ? args.files[1] : in;
    // Enciphering keys the result by the name it gets; deciphering by the name it has.
    const std::string& keyPath = args.command == "encipher" ? out : in;
    return transform(args, in, out, keyPath);
}
