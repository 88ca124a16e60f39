// tessivo-modelgen: writes generated .X test models.
//   tessivo-modelgen figure OUT.x [--vertices N] [--bones N] [--influences N] [--sets N] [--keys N]
//                    [--partial-last-set] [--materials N] [--dds] [--prefix NAME]
//                    [--encoding text|binary|tzip|bzip|text64|binary64|tzip64|bzip64]
//       a skinned animated figure and the textures it names (beside OUT.x); prints its size
//   tessivo-modelgen malformed DIR
//       every malformed case as DIR/NAME.x
//   tessivo-modelgen crafted DIR
//       every hand-written case as DIR/NAME.x
#include "tools/modelgen/figure_generator.h"
#include "tools/modelgen/model_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace tessivo::modelgen;

// Returns 2 for a bad command line; a failed write gives 1.
int usage() {
    std::fprintf(stderr, "usage: tessivo-modelgen figure OUT.x [--vertices N] [--bones N] [--influences N] "
                         "[--sets N] [--keys N] [--partial-last-set] [--materials N] [--dds] [--prefix NAME] "
                         "[--encoding NAME]\n       tessivo-modelgen malformed DIR\n       tessivo-modelgen crafted DIR\n");
    return 2;
}

// Accepts a whole decimal word up to ten million, so the cast cannot lose bits. "12k" and "" are
// refused, and so is "-5", which strtoul wraps to a huge number. value is left alone on failure.
bool readCount(const char* text, std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || parsed > 10000000ul) {
        return false;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// Needs argc of at least 3, which main checks: argv[2] is the output path and options start at
// argv[3].
int figureCommand(int argc, char** argv) {
    FigureSpec spec;
    XEncoding encoding;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        // Points at the spec field that a numeric option sets, or is null for the other options,
        // so one branch can read all the counts. A repeated option overwrites the earlier value.
        std::uint32_t* count = option == "--vertices"     ? &spec.vertices
                               : option == "--bones"      ? &spec.bones
                               : option == "--influences" ? &spec.influences
                               : option == "--sets"       ? &spec.animationSets
                               : option == "--keys"       ? &spec.keys
                               : option == "--materials"  ? &spec.materials
                                                          : nullptr;
        if (count != nullptr) {
            // hasValue is tested before the index moves, so argv is not read past its end.
            if (!hasValue || !readCount(argv[++i], *count)) {
                return usage();
            }
        } else if (option == "--dds") {
            spec.ddsTexture = true;
        } else if (option == "--partial-last-set") {
            spec.partialLastSet = true;
        } else if (option == "--prefix" && hasValue) {
            // Without a value, --prefix and --encoding miss their branches and end in the usage
            // text.
            spec.prefix = argv[++i];
        } else if (option == "--encoding" && hasValue) {
            if (!parseEncodingName(argv[++i], encoding)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    // Generation starts only once every option has been accepted, so a bad command line leaves no
    // files behind.
    const GeneratedFigure figure = generateFigure(spec);
    std::string error;
    if (!writeFigure(figure, argv[2], encoding, error)) {
        std::fprintf(stderr, "tessivo-modelgen: %s\n", error.c_str());
        return 1;
    }
    // The description is taken from the generated model, not from the requested counts.
    std::printf("%s: %s, %s\n", argv[2], encodingName(encoding).c_str(), describeFigure(figure.model).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // figure takes options, so more arguments may follow; the other two commands need exactly one
    // directory. A command with too few arguments falls through to the usage text.
    if (argc >= 3 && std::strcmp(argv[1], "figure") == 0) {
        return figureCommand(argc, argv);
    }
    const bool malformed = argc == 3 && std::strcmp(argv[1], "malformed") == 0;
    const bool crafted = argc == 3 && std::strcmp(argv[1], "crafted") == 0;
    if (malformed || crafted) {
        std::string error;
        // Only the chosen writer runs, and either one leaves its reason in error.
        if (!(malformed ? writeMalformedModels(argv[2], error) : writeCraftedModels(argv[2], error))) {
            std::fprintf(stderr, "tessivo-modelgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
