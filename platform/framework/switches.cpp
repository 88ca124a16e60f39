/*
 * Turns command-line arguments into a FrameworkSwitches value. Each argument is split at its first
 * colon into a lower-cased name and a value, and the name picks the field to set. The value
 * parsers write their outputs only on success, so a malformed value silently leaves the default or
 * the result of an earlier switch. When a switch is repeated, the last valid one wins.
 */
#include "platform/framework/framework.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace tessivo {
namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast matters: tolower is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A whole-text decimal integer; false for anything else (empty, trailing characters, overflow).
bool parseInt(std::string_view text, int& out) {
    // Without this check strtol would turn empty text into 0 with end at the terminator, and it
    // would pass as a number.
    if (text.empty()) {
        return false;
    }
    // strtol needs a terminated string, and a string_view into a longer argument does not end
    // where the view does.
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    // errno catches overflow of long only; where long has 64 bits, 3000000000 converts cleanly and
    // the range test rejects it.
    if (errno != 0 || *end != '\0' || value < -2147483647L - 1 || value > 2147483647L) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool parseSeconds(std::string_view text, double& out) {
    if (text.empty()) {
        return false;
    }
    std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Written as a negated comparison so that NaN, which strtod accepts as text, fails too;
    // infinity fails the upper limit.
    if (*end != '\0' || !(value >= 0.0) || value > 3600.0) {
        return false;
    }
    out = value;
    return true;
}

// "N1,N2,...": frame numbers, none negative.
bool parseFrameList(std::string_view list, std::vector<int>& frames) {
    // Collected separately so that a bad entry late in the list leaves frames untouched. Order and
    // duplicates are kept.
    std::vector<int> parsed;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        int frame = 0;
        if (!parseInt(list.substr(0, comma), frame) || frame < 0) {
            return false;
        }
        parsed.push_back(frame);
        if (comma == std::string_view::npos) {
            frames = std::move(parsed);
            return true;
        }
        // For "5," this leaves an empty list, so the loop ends and the whole list is refused.
        list = list.substr(comma + 1);
    }
    return false; // empty, or a trailing comma
}

// "N1,N2,...:DIR": frame numbers (not negative) and the folder the pictures go to.
bool parseDumpFrames(std::string_view value, std::vector<int>& frames, std::string& directory) {
    // Only the first colon separates, so the folder may contain colons itself: "1,2:a:b" gives
    // frames 1 and 2 and folder "a:b".
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos || colon + 1 >= value.size()) {
        return false;
    }
    if (!parseFrameList(value.substr(0, colon), frames)) {
        return false;
    }
    directory = std::string(value.substr(colon + 1));
    return true;
}

} // namespace

FrameworkSwitches parseFrameworkSwitches(int argc, const char* const* argv) {
    FrameworkSwitches s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.size() < 2 || arg[0] != '-') {
            continue;
        }
        const std::size_t colon = arg.find(':');
        // The count leaves out the dash: in "-width:640" the colon is at 6, so 5 characters give
        // "width".
        const std::string name =
            lowerCase(arg.substr(1, colon == std::string_view::npos ? arg.npos : colon - 1));
        // A switch without a colon gets an empty value, which the number parsers reject, so a bare
        // "-width" changes nothing.
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : arg.substr(colon + 1);
        int number = 0;
        if (name == "quitafterframe" && parseInt(value, number) && number >= 0) {
            s.quitAfterFrame = number;
        } else if (name == "noerrormsgboxes") {
            s.noErrorMessageBoxes = true;
        } else if (name == "constantframetime") {
            parseSeconds(value, s.constantFrameTime);
        } else if (name == "windowed") {
            s.forceWindowed = true;
            // Each of the two switches clears the other, so both flags are never set together.
            s.forceFullScreen = false;
        } else if (name == "fullscreen") {
            s.forceFullScreen = true;
            s.forceWindowed = false;
        } else if (name == "width" && parseInt(value, number) && number > 0) {
            s.width = number;
        } else if (name == "height" && parseInt(value, number) && number > 0) {
            s.height = number;
        } else if (name == "startx" && parseInt(value, number)) {
            // A separate flag is needed because any integer, including 0 and negatives, is
            // accepted as a position.
            s.hasStartX = true;
            s.startX = number;
        } else if (name == "starty" && parseInt(value, number)) {
            s.hasStartY = true;
            s.startY = number;
        } else if (name == "forcevsync" && parseInt(value, number) && (number == 0 || number == 1)) {
            s.forceVsync = number;
        } else if (name == "adapter" && parseInt(value, number) && number >= 0) {
            s.adapter = number;
        } else if (name == "dumpframes") {
            parseDumpFrames(value, s.dumpFrames, s.dumpDirectory);
        } else if (name == "resetafterframe") {
            parseFrameList(value, s.resetAfterFrames);
        } else if (name == "listcameras") {
            s.listCameras = true;
        } else if (name == "record" && !value.empty()) {
            s.recordPath = std::string(value);
        } else if (name == "trackingview") {
            s.trackingView = true;
        } else if (name == "trackinglog") {
            s.trackingLog = true;
        }
        // forcehal, forceref, forcepurehwvp, forcehwvp, forceswvp, nostats, relaunchmce, automation
        // and unknown arguments change nothing.
    }
    return s;
}

} // namespace tessivo
