// tessivo-marker: makes printable marker sheets and compares marker pictures the way the tracker
// tells them apart.
#include "assets/asset_reader.h"
#include "platform/image/image.h"
#include "tools/marker/marker_compare.h"
#include "tools/marker/marker_pictures.h"
#include "tools/marker/marker_sheet.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tessivo;
using namespace tessivo::marker_tools;

constexpr const char* usageText =
    "usage: tessivo-marker make [--side MM] [--dpi N] [--margin MM] PICTURE NAME\n"
    "       tessivo-marker make [--side MM] [--dpi N] [--margin MM] --generate SEED [--unlike PICTURE]... NAME\n"
    "       tessivo-marker compare [--margin M] [--suffix XYZ] PICTURE...\n"
    "\n"
    "make writes NAME.png, the 64 x 64 picture to register (encipher it, or let tessivo-scene pack\n"
    "do it), and NAME_print.png and NAME_print.pdf, a sheet with the square at --side millimetres\n"
    "(default 80; border included) at --dpi (default 300), --margin millimetres of white paper\n"
    "(default 10) and cut marks. A PICTURE without a dark border gets a black border a quarter of\n"
    "the side wide; --generate makes a new pattern of black and white cells, unlike its own turns\n"
    "and unlike the --unlike pictures (plain or enciphered) in every turn.\n"
    "\n"
    "compare scores every pair of marker pictures (plain or enciphered) in all four quarter turns,\n"
    "and each picture against its own turns, with the tracker's correlation. A score above\n"
    "0.6 - margin (default margin 0.15) is a warning: once blur or light bring the true match\n"
    "near 0.6, the tracker may take one marker for the other, or the wrong corner for corner 0.\n"
    "The exit status is 1 when there is a warning.\n";

// Returns the exit status for bad input or a failed write, so callers can write "return
// fail(...)". It is 2 because compare uses 1 for warnings.
int fail(const std::string& message) {
    std::fprintf(stderr, "tessivo-marker: %s\n", message.c_str());
    return 2;
}

// The whole word must be a number: strtod has to consume something and stop at the terminator, so
// "80mm" and "" are refused. out is overwritten even on failure.
bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Reads all words first, then checks them, then builds one black-bordered square from which both
// the picture to register and the sheet are made. No file is written before the arguments have
// passed.
int make(const std::vector<std::string>& words) {
    SheetOptions options;
    std::string picturePath;
    std::string name;
    bool generate = false;
    unsigned seed = 0;
    std::vector<cv::Mat> unlike;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        double value = 0.0;
        const bool hasValue = i + 1 < words.size();
        // The four numeric options are parsed here together, so the branches below can use value
        // as it is and only have to skip the word they consumed.
        if ((w == "--side" || w == "--dpi" || w == "--margin" || w == "--generate") &&
            (!hasValue || !parseNumber(words[i + 1].c_str(), value) || value < 0)) {
            return fail(w + " needs a number");
        }
        if (w == "--side") {
            options.sideMillimetres = value;
            ++i;
        } else if (w == "--dpi") {
            options.dotsPerInch = static_cast<int>(value);
            ++i;
        } else if (w == "--margin") {
            options.marginMillimetres = value;
            ++i;
        } else if (w == "--unlike" && hasValue) {
            std::string state;
            // Loaded during parsing, so an unreadable picture ends the run early. The index moves
            // on to the path, which is why the message below uses words[i].
            unlike.push_back(readMarkerPattern(words[++i], defaultAssetKeySuffix, state));
            if (unlike.back().empty()) {
                return fail(words[i] + ": no marker picture (" + state + ")");
            }
        } else if (w == "--generate") {
            generate = true;
            seed = static_cast<unsigned>(value);
            ++i;
        } else if (picturePath.empty() && !generate && words.size() - i > 1) {
            // A plain word is the PICTURE only if another word follows it. "make a.png out" takes
            // a.png here and out as the name; "make out" sets only the name and fails below. After
            // --generate a plain word is the name, so NAME has to come later than --generate.
            picturePath = w;
        } else if (name.empty()) {
            name = w;
        } else {
            return fail("too many arguments for make");
        }
    }
    if (name.empty() || (picturePath.empty() && !generate)) {
        return fail("make needs a PICTURE (or --generate SEED) and a NAME");
    }
    // These limits also bound the square in pixels: 10 mm at 72 dpi is 28, 1000 mm at 1200 dpi is
    // 47244.
    if (options.sideMillimetres < 10 || options.sideMillimetres > 1000 || options.dotsPerInch < 72 ||
        options.dotsPerInch > 1200) {
        return fail("--side must lie in 10 ... 1000 mm and --dpi in 72 ... 1200");
    }
    cv::Mat square;
    if (generate) {
        square = generatePattern(seed, unlike);
    } else {
        DecodedImage image;
        if (!loadImageFile(picturePath.c_str(), image)) {
            return fail("cannot read the picture " + picturePath);
        }
        cv::Mat bgr;
        // The inner Mat only wraps the decoded buffer, so image must live until cvtColor has
        // written its own copy to bgr.
        cv::cvtColor(cv::Mat(image.height, image.width, CV_8UC4, image.bgra.data()), bgr, cv::COLOR_BGRA2BGR);
        // A picture is kept as it is only if it is both square and dark-edged. Otherwise addBorder
        // pads it: 100 x 60 becomes 200 x 200 with a border of 50, even if its own edges were
        // dark.
        square = hasDarkBorder(bgr) && bgr.cols == bgr.rows ? bgr : addBorder(bgr, defaultBorderFraction);
    }
    options.label = assetBaseName(name);
    const cv::Mat sheet = printSheet(square, options);
    std::string error;
    // The writes run in order and stop at the first failure, leaving earlier files in place. error
    // is filled by the PDF writer alone and stays empty when a PNG failed.
    if (!cv::imwrite(name + ".png", registerPicture(square)) || !cv::imwrite(name + "_print.png", sheet) ||
        !writeSheetPdf(name + "_print.pdf", sheet, options.dotsPerInch, error)) {
        return fail("cannot write " + name + ".png, _print.png or _print.pdf " + error);
    }
    std::printf("%s.png: the 64 x 64 picture to register\n%s_print.png, %s_print.pdf: %.0f mm square at %d dpi "
                "(%d pixels), print at 100 %% and check the side with a ruler\n",
                name.c_str(), name.c_str(), name.c_str(), options.sideMillimetres, options.dotsPerInch,
                millimetresToPixels(options.sideMillimetres, options.dotsPerInch));
    return 0;
}

// Collects options and paths, loads every pattern, then prints every score. Returns 0 without
// warnings, 1 with some and 2 on bad input.
int compare(const std::vector<std::string>& words) {
    double margin = defaultSafetyMargin;
    std::string suffix = defaultAssetKeySuffix;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // When the value is missing or no number, this test fails and the word reaches the "--"
        // branch, which reports it.
        if (words[i] == "--margin" && i + 1 < words.size() && parseNumber(words[i + 1].c_str(), margin)) {
            ++i;
        } else if (words[i] == "--suffix" && i + 1 < words.size() && isValidAssetKeySuffix(words[i + 1])) {
            // Pictures are read after this loop, so the suffix holds for all of them wherever it
            // stands.
            suffix = words[++i];
        } else if (words[i].rfind("--", 0) == 0) {
            return fail("unknown or incomplete option " + words[i]);
        } else {
            paths.push_back(words[i]);
        }
    }
    if (paths.empty()) {
        return fail("compare needs at least one picture");
    }
    std::vector<cv::Mat> patterns;
    // Patterns are added in the order of paths and a failure ends the run, so the indices in a
    // PatternScore fit both vectors.
    for (const std::string& path : paths) {
        std::string state;
        cv::Mat pattern = readMarkerPattern(path, suffix, state);
        if (pattern.empty()) {
            return fail(path + ": no marker picture (" + state + ")");
        }
        std::printf("marker %zu: %s (%s)\n", patterns.size(), path.c_str(), state.c_str());
        patterns.push_back(pattern);
    }
    int warnings = 0;
    // Three pictures give 3 pairs x 4 turns plus 3 x 3 own turns, 21 lines.
    for (const PatternScore& s : comparePatterns(patterns)) {
        const bool warn = tooAlike(s.score, margin);
        warnings += warn;
        if (s.marker == s.other) {
            std::printf("%s own turn %d x 90 degrees: %.3f%s\n", paths[s.marker].c_str(), s.turns, s.score,
                        warn ? "  WARNING: too alike; its corner order can be read wrongly" : "");
        } else {
            std::printf("%s vs %s turned %d x 90 degrees: %.3f%s\n", paths[s.marker].c_str(), paths[s.other].c_str(),
                        s.turns, s.score, warn ? "  WARNING: too alike; one can be taken for the other" : "");
        }
    }
    // The 0.6 here is a literal while tooAlike uses acceptanceScore; the two must stay equal for
    // this line to be true.
    std::printf("%d warning(s) at margin %.2f (scores above %.2f)\n", warnings, margin, 0.6 - margin);
    return warnings ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // Asked-for help goes to stdout with status 0; a call without arguments prints the same text
    // to stderr with status 2.
    if (words.empty() || words[0] == "-h" || words[0] == "--help") {
        std::fputs(usageText, words.empty() ? stderr : stdout);
        return words.empty() ? 2 : 0;
    }
    const std::string command = words[0];
    // With the command removed, make and compare start at their own first argument.
    words.erase(words.begin());
    if (command == "make") {
        return make(words);
    }
    if (command == "compare") {
        return compare(words);
    }
    return fail("unknown command '" + command + "' (tessivo-marker --help)");
}
