/*
 * Turns a clip name into a playing picture source. parseClipName splits off the rate, openClip
 * chooses sequence, still or video from the path, and the opener either decodes every frame into a
 * MemoryClip or, over the memory limit, hands the first picture to a streaming class. Playback
 * maps the clock to a frame index through clipFrameIndexAt and wraps it at the clip's length. The
 * streaming classes keep a single picture, last_, which fixes the size of later frames and stays
 * up when a read fails.
 */
#include "platform/capture/clip_source.h"

#include "platform/capture/picture_layout.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

namespace tessivo {
namespace {

// Sequences are searched for their first frame among these indices.
constexpr long long sequenceSearchEnd = 1000;

// Stores a decoded top-down frame at the clip's size (the first frame's), bottom-up.
bool storeClipFrame(const cv::Mat& frame, int width, int height, CapturePicture& out) {
    // Caught here because cv::resize throws on an empty source.
    if (frame.empty()) {
        return false;
    }
    if (frame.cols == width && frame.rows == height) {
        return storeBottomUp(frame, out);
    }
    cv::Mat resized;
    cv::resize(frame, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return storeBottomUp(resized, out);
}

std::size_t pictureBytes(const CapturePicture& picture) {
    return picture.bgr.size();
}

// A clip decoded whole.
class MemoryClip final : public CaptureDevice {
public:
    MemoryClip(std::vector<CapturePicture> frames, double framesPerSecond)
        : frames_(std::move(frames)), framesPerSecond_(framesPerSecond) {}

    const CapturePicture* picture(double clockSeconds) override {
        // frames_ must not be empty, or the modulo divides by zero; the openers push the first
        // picture before building a MemoryClip. At 30 frames per second, 3.2 s is index 96, which
        // in a 90-frame clip shows frame 6.
        const long long count = static_cast<long long>(frames_.size());
        return &frames_[static_cast<std::size_t>(clipFrameIndexAt(clockSeconds, framesPerSecond_) % count)];
    }

private:
    std::vector<CapturePicture> frames_;
    double framesPerSecond_;
};

// An image sequence read one picture at a time.
class StreamedSequence final : public CaptureDevice {
public:
    StreamedSequence(std::string pattern, long long first, long long count, double framesPerSecond,
                     CapturePicture firstPicture)
        : pattern_(std::move(pattern)), first_(first), count_(count), framesPerSecond_(framesPerSecond),
          last_(std::move(firstPicture)) {}

    const CapturePicture* picture(double clockSeconds) override {
        // target counts from 0 within the run, so with first_ = 5 a target of 2 reads file number
        // 7.
        const long long target = clipFrameIndexAt(clockSeconds, framesPerSecond_) % count_;
        if (target != shown_) {
            // The unchecked dereference relies on openClip having expanded this pattern once:
            // whether expansion succeeds depends on the pattern, not on the index.
            const cv::Mat frame = cv::imread(*sequenceFramePath(pattern_, first_ + target), cv::IMREAD_COLOR);
            // shown_ moves only on success, so a file that failed is tried again at the next call
            // for that frame.
            if (storeClipFrame(frame, last_.width, last_.height, last_)) {
                shown_ = target;
            } // else: the file went away or broke; the last picture stays
        }
        return &last_;
    }

private:
    std::string pattern_;
    long long first_;
    long long count_;
    double framesPerSecond_;
    CapturePicture last_;
    long long shown_ = 0;
};

// A video file decoded forward as the clock asks; reopened to loop.
class StreamedVideo final : public CaptureDevice {
public:
    StreamedVideo(std::string path, double framesPerSecond, cv::VideoCapture capture,
                  CapturePicture firstPicture)
        : path_(std::move(path)), framesPerSecond_(framesPerSecond), capture_(std::move(capture)),
          last_(std::move(firstPicture)) {}

    const CapturePicture* picture(double clockSeconds) override {
        long long target = clipFrameIndexAt(clockSeconds, framesPerSecond_);
        // The second attempt handles the loop point. With 100 frames and target 103, the first
        // pass runs out with next_ at 100, length_ becomes 100, and the second pass shows frame 3.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (length_ > 0) {
                target %= length_;
            }
            if (target == shown_ || showFrame(target)) {
                break;
            }
            // Reading stopped early: the clip ends there (or was cut short). Loop within what was read.
            if (next_ <= 0) {
                // No frame has been read since the file was reopened, so there is no length to
                // loop within.
                break;
            }
            // Once known, the length can only shrink, as when a later pass ends sooner.
            length_ = (length_ > 0) ? std::min(length_, next_) : next_;
        }
        return &last_;
    }

private:
    // Decodes frame target into last_; false when the file gives out before it.
    bool showFrame(long long target) {
        // Decoding only runs forward, so a target behind next_ means reopening the file and
        // counting from 0 again.
        if (target < next_ || !capture_.isOpened()) {
            next_ = 0;
            if (!capture_.open(path_, cv::CAP_FFMPEG) || !capture_.isOpened()) {
                // With the capture closed, the next showFrame call fails the isOpened test above
                // and tries the file again.
                capture_.release();
                return false;
            }
        }
        // Skipped frames are grabbed but never fetched as pictures. With next_ = 10 and target 14,
        // frames 10 to 13 are passed over and the read below delivers 14.
        while (next_ < target) {
            if (!capture_.grab()) {
                return false;
            }
            ++next_;
        }
        cv::Mat frame;
        if (!capture_.read(frame)) {
            return false;
        }
        // Counted before storing, because the read has moved the file on even if the picture
        // proves unusable.
        ++next_;
        if (!storeClipFrame(frame, last_.width, last_.height, last_)) {
            return false;
        }
        shown_ = target;
        return true;
    }

    std::string path_;
    double framesPerSecond_;
    cv::VideoCapture capture_;
    CapturePicture last_;
    long long shown_ = 0;  // frame index in last_
    // Starts at 1 because openVideo has already read frame 0 from the capture it hands over.
    long long next_ = 1;   // index of the frame the next read delivers
    long long length_ = 0; // frames in the clip; 0 until the end has been seen
};

// The result is always positive: the requested rate, else the clip's own if usable, else the
// default. Sequences and stills pass 0 as their own rate and so reach the default.
double rateOr(double requested, double own) {
    if (requested > 0.0) {
        return requested;
    }
    return (own > 0.0 && std::isfinite(own)) ? own : defaultClipFramesPerSecond;
}

// Finds the lowest existing number and counts the unbroken run from there. Files 3, 4, 5 and 7
// give first = 3 and count = 3, and file 7 is not part of the clip.
std::unique_ptr<CaptureDevice> openSequence(const ClipRequest& request, std::size_t memoryLimit) {
    auto exists = [&](long long index) {
        std::error_code error;
        return std::filesystem::is_regular_file(*sequenceFramePath(request.path, index), error);
    };
    long long first = 0;
    while (first < sequenceSearchEnd && !exists(first)) {
        ++first;
    }
    if (first == sequenceSearchEnd) {
        return nullptr;
    }
    long long count = 1;
    while (exists(first + count)) {
        ++count;
    }
    const cv::Mat firstFrame = cv::imread(*sequenceFramePath(request.path, first), cv::IMREAD_COLOR);
    CapturePicture firstPicture;
    if (!storeBottomUp(firstFrame, firstPicture)) {
        return nullptr;
    }
    const double rate = rateOr(request.framesPerSecond, 0.0);
    // Later pictures are scaled to the first one's size, so this product is the full decoded size;
    // taking it in double avoids integer overflow. At 1920 x 1080 a picture is 6,220,800 bytes, so
    // the default limit holds 43 of them.
    if (static_cast<double>(pictureBytes(firstPicture)) * static_cast<double>(count) >
        static_cast<double>(memoryLimit)) {
        return std::make_unique<StreamedSequence>(request.path, first, count, rate, std::move(firstPicture));
    }
    std::vector<CapturePicture> frames;
    frames.reserve(static_cast<std::size_t>(count));
    frames.push_back(std::move(firstPicture));
    for (long long i = 1; i < count; ++i) {
        CapturePicture picture;
        const cv::Mat frame = cv::imread(*sequenceFramePath(request.path, first + i), cv::IMREAD_COLOR);
        if (!storeClipFrame(frame, frames[0].width, frames[0].height, picture)) {
            picture = frames.back(); // an unreadable picture repeats the one before it
        }
        frames.push_back(std::move(picture));
    }
    return std::make_unique<MemoryClip>(std::move(frames), rate);
}

// A still is a MemoryClip of one frame: every index modulo 1 is 0, so the rate does not affect
// what is shown.
std::unique_ptr<CaptureDevice> openStill(const ClipRequest& request) {
    CapturePicture picture;
    if (!storeBottomUp(cv::imread(request.path, cv::IMREAD_COLOR), picture)) {
        return nullptr;
    }
    std::vector<CapturePicture> frames;
    frames.push_back(std::move(picture));
    return std::make_unique<MemoryClip>(std::move(frames), rateOr(request.framesPerSecond, 0.0));
}

// Decides in two stages: the reported frame count can send the clip straight to streaming,
// otherwise the bytes actually decoded decide. A clip that reports no count is read until it ends
// or passes the limit.
std::unique_ptr<CaptureDevice> openVideo(const ClipRequest& request, std::size_t memoryLimit) {
    cv::VideoCapture capture;
    if (!capture.open(request.path, cv::CAP_FFMPEG) || !capture.isOpened()) {
        return nullptr;
    }
    const double rate = rateOr(request.framesPerSecond, capture.get(cv::CAP_PROP_FPS));
    cv::Mat frame;
    CapturePicture firstPicture;
    if (!capture.read(frame) || !storeBottomUp(frame, firstPicture)) {
        return nullptr;
    }
    const double reportedFrames = capture.get(cv::CAP_PROP_FRAME_COUNT);
    const bool fitsByReport =
        reportedFrames <= 0.0 ||
        reportedFrames * static_cast<double>(pictureBytes(firstPicture)) <= static_cast<double>(memoryLimit);
    if (fitsByReport) {
        std::vector<CapturePicture> frames;
        std::size_t bytes = pictureBytes(firstPicture);
        // Copied, not moved: firstPicture still gives the size for later frames and is needed
        // again if the clip has to be streamed.
        frames.push_back(firstPicture);
        bool fits = bytes <= memoryLimit;
        while (fits && capture.read(frame)) {
            CapturePicture picture;
            if (!storeClipFrame(frame, firstPicture.width, firstPicture.height, picture)) {
                // fits is still true here, so the clip simply ends before the unusable frame.
                break;
            }
            bytes += pictureBytes(picture);
            fits = bytes <= memoryLimit;
            frames.push_back(std::move(picture));
        }
        if (fits) {
            return std::make_unique<MemoryClip>(std::move(frames), rate);
        }
        // Longer than reported: read it as a stream from the start.
        capture.release();
        // Reading frame 0 again leaves the capture where StreamedVideo expects it, with frame 1
        // next; firstPicture already holds the picture.
        if (!capture.open(request.path, cv::CAP_FFMPEG) || !capture.read(frame)) {
            return nullptr;
        }
    }
    return std::make_unique<StreamedVideo>(request.path, rate, std::move(capture), std::move(firstPicture));
}

} // namespace

std::optional<ClipRequest> parseClipName(const std::string& cameraName) {
    const std::string prefix = clipNamePrefix;
    if (cameraName.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    ClipRequest request;
    request.path = cameraName.substr(prefix.size());
    const std::size_t at = request.path.rfind('@');
    if (at != std::string::npos && at + 1 < request.path.size()) {
        const char* begin = request.path.data() + at + 1;
        const char* end = request.path.data() + request.path.size();
        double rate = 0.0;
        const auto [stop, error] = std::from_chars(begin, end, rate, std::chars_format::fixed);
        // The fixed format stops at the e of "1e3", so stop != end refuses it; "inf" does parse,
        // hence the isfinite test.
        if (error == std::errc() && stop == end && rate > 0.0 && std::isfinite(rate)) {
            request.framesPerSecond = rate;
            request.path.resize(at);
        }
    }
    // Tested after the rate is cut off, so "clip:@25" is refused too.
    if (request.path.empty()) {
        return std::nullopt;
    }
    return request;
}

long long clipFrameIndexAt(double clockSeconds, double framesPerSecond) {
    // The margin keeps a clock just short of a frame from showing the previous one: 0.0999999 s at
    // 30 is 2.999997, which becomes 3.009997 and gives frame 3.
    const double frame = std::floor(clockSeconds * framesPerSecond + 0.01);
    // The negated comparison also catches NaN, which gives frame 0 just as a negative clock does.
    if (!(frame > 0.0)) {
        return 0;
    }
    // Converting a double outside the range of long long is undefined, so huge and infinite values
    // fall back to 0.
    return frame < 1e18 ? static_cast<long long>(frame) : 0;
}

std::optional<std::string> sequenceFramePath(const std::string& pattern, long long index) {
    std::string path;
    bool converted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            path += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            path += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // The digit loop reads this 0 again as a leading digit, which leaves width unchanged.
        const bool zeroPad = j < pattern.size() && pattern[j] == '0';
        std::size_t width = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
            width = width * 10 + static_cast<std::size_t>(pattern[j] - '0');
            // Checked after each digit, so a long run of digits cannot overflow width.
            if (width > 32) {
                return std::nullopt;
            }
            ++j;
        }
        if (j >= pattern.size() || pattern[j] != 'd' || converted) {
            return std::nullopt;
        }
        std::string digits = std::to_string(index);
        // The width is a minimum: with %04d, 7 becomes 0007 and 12345 stays whole.
        if (digits.size() < width) {
            digits.insert(0, width - digits.size(), zeroPad ? '0' : ' ');
        }
        path += digits;
        converted = true;
        i = j;
    }
    if (!converted) {
        return std::nullopt;
    }
    return path;
}

std::unique_ptr<CaptureDevice> openClip(const ClipRequest& request, std::size_t memoryLimitBytes) {
    // Expansion doubles as the test for a sequence, so a real file with a single %d in its name is
    // taken as a pattern.
    if (sequenceFramePath(request.path, 0)) {
        return openSequence(request, memoryLimitBytes);
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(request.path, error)) {
        return nullptr;
    }
    // Asked before trying video, since FFmpeg can open many still pictures as well.
    if (cv::haveImageReader(request.path)) {
        return openStill(request);
    }
    return openVideo(request, memoryLimitBytes);
}

} // namespace tessivo
