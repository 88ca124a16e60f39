/*
 * Renders pictures of flat square markers before a pinhole camera and computes where their corners
 * fall. renderScene draws each marker's paper with an ideal lens on an enlarged canvas, bends that
 * canvas if the lens distorts, shrinks it and then applies the effects. markerTruth reaches the
 * corners on its own path, by projecting points instead of drawing, so both must keep the same
 * corner order, axis directions and pixel centres. Displayed pictures have the top row first and
 * work images the bottom row first, related by y to height - 1 - y. The maps cached in
 * distortionMaps are the only state kept between renders.
 */
#include "tools/scenegen/scene_generator.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tessivo::scenegen {
namespace {

constexpr double pi = 3.14159265358979323846;

// Camera point of a model point.
cv::Point3d toCamera(const ScenePose& pose, cv::Point3d m) {
    const auto& r = pose.rotation;
    const auto& t = pose.translation;
    return {r[0] * m.x + r[1] * m.y + r[2] * m.z + t[0], r[3] * m.x + r[4] * m.y + r[5] * m.z + t[1],
            r[6] * m.x + r[7] * m.y + r[8] * m.z + t[2]};
}

// Work-image pixel of a camera point.
cv::Point2d toWork(cv::Point3d c, int width, int height, double f) {
    return {width / 2.0 + f * c.x / c.z, height / 2.0 + f * c.y / c.z};
}

// Displayed-picture pixel (top row first) of a camera point, lens distortion left out.
cv::Point2d toIdealDisplay(cv::Point3d c, const SceneSpec& spec) {
    if (spec.camera) {
        const SceneCamera& k = *spec.camera;
        // Minus, because the camera's y points up while display rows count down.
        return {k.cx + k.fx * c.x / c.z, k.cy - k.fy * c.y / c.z};
    }
    const cv::Point2d w = toWork(c, spec.width, spec.height, spec.focalLength);
    return {w.x, spec.height - 1 - w.y};
}

// For OpenCV, whose camera has y pointing down: points projected with this matrix need their y
// negated first, as markerTruth does.
cv::Matx33d cameraMatrix(const SceneCamera& camera) {
    return {camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1};
}

// Lets renderScene skip the bending step, and the extra interpolation it brings, when all
// coefficients are 0.
bool distorts(const SceneSpec& spec) {
    if (!spec.camera) {
        return false;
    }
    for (double k : spec.camera->distortion) {
        if (k != 0.0) {
            return true;
        }
    }
    return false;
}

// For every pixel of the distorted supersampled picture, where it lies in the ideal one. Built
// once per camera and size (clips render many frames with one camera).
const std::pair<cv::Mat, cv::Mat>& distortionMaps(const SceneCamera& camera, int width, int height, int ss) {
    static std::pair<cv::Mat, cv::Mat> maps;
    static SceneCamera mapsCamera;
    static cv::Size mapsSize;
    static int mapsSs = 0;
    const cv::Size size(width * ss, height * ss);
    // These comparisons are the cache's key. Anything else that comes to influence the maps has to
    // be compared here too, or old maps would be returned.
    if (!maps.first.empty() && mapsSize == size && mapsSs == ss && mapsCamera.fx == camera.fx &&
        mapsCamera.fy == camera.fy && mapsCamera.cx == camera.cx && mapsCamera.cy == camera.cy &&
        mapsCamera.distortion == camera.distortion) {
        return maps;
    }
    std::vector<cv::Point2d> distorted;
    distorted.reserve(static_cast<std::size_t>(size.area()));
    // Pixel centres lie at whole numbers, so the ss samples of a pixel are spread evenly around
    // its number. With ss 2, half is 0.5, and canvas columns 0 and 1 stand for -0.25 and 0.25.
    const double half = (ss - 1) / 2.0;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            distorted.emplace_back((x - half) / ss, (y - half) / ss);
        }
    }
    std::vector<cv::Point2d> ideal;
    const cv::Matx33d matrix = cameraMatrix(camera);
    // Passing the matrix a second time makes the result pixels again instead of normalised
    // coordinates. The inverse is found by iteration, ending after 40 rounds or at the given
    // accuracy, whichever comes first.
    cv::undistortPoints(distorted, ideal, matrix, camera.distortion, cv::noArray(), matrix,
                        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 40, 1e-10));
    maps.first.create(size, CV_32FC1);
    maps.second.create(size, CV_32FC1);
    for (int y = 0; y < size.height; ++y) {
        float* mx = maps.first.ptr<float>(y);
        float* my = maps.second.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            // The points were appended row by row, so the index is y * width + x.
            const cv::Point2d& p = ideal[static_cast<std::size_t>(y) * size.width + x];
            // Turns picture pixels back into canvas pixels, the reverse of the step that filled
            // distorted.
            mx[x] = static_cast<float>(p.x * ss + half);
            my[x] = static_cast<float>(p.y * ss + half);
        }
    }
    mapsCamera = camera;
    mapsSize = size;
    mapsSs = ss;
    return maps;
}

// The marker's picture on its white paper, enlarged by nearest neighbour so that the warp stays crisp.
cv::Mat paperOf(const SceneMarker& marker, int& pictureSide, int& marginPixels) {
    // Rounds 512 / cols up to a whole factor: 64 columns give 8 and a side of 512, 48 give 11 and
    // 528, and 600 stay at 1. A whole factor keeps all cells equally large.
    const int scale = std::max(1, (512 + marker.picture.cols - 1) / std::max(1, marker.picture.cols));
    cv::Mat enlarged;
    cv::resize(marker.picture, enlarged, cv::Size(marker.picture.cols * scale, marker.picture.rows * scale),
               0, 0, cv::INTER_NEAREST);
    pictureSide = enlarged.cols;
    marginPixels = static_cast<int>(std::lround(marker.margin * pictureSide));
    // The paper is a square sized from the picture's width, so pictures are expected to be square.
    cv::Mat paper(pictureSide + 2 * marginPixels, pictureSide + 2 * marginPixels, CV_8UC3,
                  cv::Scalar::all(255));
    enlarged.copyTo(paper(cv::Rect(marginPixels, marginPixels, enlarged.cols, enlarged.rows)));
    return paper;
}

// Draws one marker's paper into the supersampled displayed picture.
void drawMarker(const SceneMarker& marker, const SceneSpec& spec, cv::Mat& canvas) {
    int pictureSide = 0;
    int marginPixels = 0;
    const cv::Mat paper = paperOf(marker, pictureSide, marginPixels);
    // marker.side measures the picture without its margin. With side 100, a picture of 512 pixels
    // and margins of 128, the paper is 768 wide and half is 50 * 1.5 = 75.
    const double half = 0.5 * marker.side * static_cast<double>(paper.cols) / pictureSide;
    // Top left, bottom left, bottom right, top right, with y up. paperCorners lists the same
    // corners in the same order; changing one list alone would turn or mirror the marker.
    const cv::Point3d model[4] = {{-half, half, 0}, {-half, -half, 0}, {half, -half, 0}, {half, half, 0}};
    const double last = paper.cols - 0.5;
    // The outer edges of the paper lie half a pixel beyond the centres of its border pixels.
    const cv::Point2f paperCorners[4] = {{-0.5f, -0.5f},
                                         {-0.5f, static_cast<float>(last)},
                                         {static_cast<float>(last), static_cast<float>(last)},
                                         {static_cast<float>(last), -0.5f}};
    const int ss = spec.supersampling;
    cv::Point2f canvasCorners[4];
    for (int k = 0; k < 4; ++k) {
        const cv::Point3d c = toCamera(marker.pose, model[k]);
        if (c.z <= 1.0) {
            return; // paper reaches behind the camera: not drawn
        }
        const cv::Point2d d = toIdealDisplay(c, spec);
        // Goes to the middle of the samples of a display pixel: with ss 4, pixel 10 becomes 41.5,
        // halfway between canvas columns 40 and 43.
        canvasCorners[k] = cv::Point2f(static_cast<float>(ss * d.x + (ss - 1) / 2.0),
                                       static_cast<float>(ss * d.y + (ss - 1) / 2.0));
    }
    // Warp only into the bounding box of the paper: the warp costs what its output costs.
    cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(canvasCorners, canvasCorners + 4));
    // Two spare pixels on each side keep the interpolated rim of the paper inside the box; the cut
    // with the canvas follows, and a marker outside the view leaves it empty.
    box.x -= 2;
    box.y -= 2;
    box.width += 4;
    box.height += 4;
    box &= cv::Rect(0, 0, canvas.cols, canvas.rows);
    if (box.empty()) {
        return;
    }
    cv::Point2f local[4];
    for (int k = 0; k < 4; ++k) {
        // The warp writes into the box, so the corners are counted from the box's own origin.
        local[k] = canvasCorners[k] - cv::Point2f(static_cast<float>(box.x), static_cast<float>(box.y));
    }
    const cv::Mat homography = cv::getPerspectiveTransform(paperCorners, local);
    // A view into canvas, not a copy. The warp draws into it because size and type already match;
    // with another type OpenCV would allocate a new picture and the canvas would stay unchanged.
    // BORDER_TRANSPARENT leaves pixels outside the paper as they were.
    cv::Mat target = canvas(box);
    cv::warpPerspective(paper, target, homography, box.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
}

void applyShadow(cv::Mat& picture, double strength) {
    // A slanted soft edge across the picture; the left part is darkened.
    const double edgeX0 = picture.cols * 0.55;
    const double slope = 0.35;
    const double softness = 12.0;
    for (int y = 0; y < picture.rows; ++y) {
        cv::Vec3b* row = picture.ptr<cv::Vec3b>(y);
        // For a picture of 640 by 480 the edge crosses column 352 at mid height and moves 0.35
        // columns per row, so about 84 to either side at the top and bottom.
        const double edge = edgeX0 + slope * (y - picture.rows / 2.0);
        for (int x = 0; x < picture.cols; ++x) {
            // Runs from 1 to 0 over 12 columns, being 0.5 on the edge itself. With strength 0.4
            // the factor is thus 0.6 on the left, 0.8 on the edge and 1 on the right.
            const double inside = std::clamp((edge - x) / softness + 0.5, 0.0, 1.0);
            const double factor = 1.0 - strength * inside;
            for (int c = 0; c < 3; ++c) {
                row[x][c] = cv::saturate_cast<std::uint8_t>(row[x][c] * factor);
            }
        }
    }
}

} // namespace

ScenePose poseFromAngles(double degreesX, double degreesY, double degreesZ, double tx, double ty, double tz) {
    const double ax = degreesX * pi / 180.0, ay = degreesY * pi / 180.0, az = degreesZ * pi / 180.0;
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
    const cv::Matx33d ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
    const cv::Matx33d rz(std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1);
    // The rightmost factor acts first: the marker turns about x, then y, then z, all about the
    // camera's fixed axes. Another order gives another pose for the same angles.
    const cv::Matx33d r = rz * ry * rx;
    ScenePose pose;
    for (int e = 0; e < 9; ++e) {
        pose.rotation[static_cast<std::size_t>(e)] = static_cast<float>(r.val[e]);
    }
    pose.translation = {static_cast<float>(tx), static_cast<float>(ty), static_cast<float>(tz)};
    return pose;
}

// Gives the corners of the picture, not of the paper around it, in the order drawMarker uses.
// Depth is not tested, so a marker too near to be drawn still gets numbers.
MarkerTruth markerTruth(const SceneMarker& marker, int width, int height, double focalLength) {
    MarkerTruth truth;
    truth.pose = marker.pose;
    const float h = marker.side / 2.0f;
    truth.modelCorners = {cv::Point3f(-h, h, 0), cv::Point3f(-h, -h, 0), cv::Point3f(h, -h, 0),
                          cv::Point3f(h, h, 0)};
    for (std::size_t k = 0; k < 4; ++k) {
        const cv::Point3d c = toCamera(marker.pose, cv::Point3d(truth.modelCorners[k]));
        truth.workCorners[k] = toWork(c, width, height, focalLength);
        truth.displayCorners[k] = {truth.workCorners[k].x, height - 1 - truth.workCorners[k].y};
    }
    return truth;
}

MarkerTruth markerTruth(const SceneMarker& marker, const SceneSpec& spec) {
    if (!spec.camera) {
        return markerTruth(marker, spec.width, spec.height, spec.focalLength);
    }
    // Supplies the pose and model corners; the pixel corners it computes with the plain focal
    // length are all replaced below.
    MarkerTruth truth = markerTruth(marker, spec.width, spec.height, spec.focalLength);
    std::vector<cv::Point3d> cameraPoints;
    for (const cv::Point3f& m : truth.modelCorners) {
        const cv::Point3d c = toCamera(marker.pose, cv::Point3d(m));
        cameraPoints.emplace_back(c.x, -c.y, c.z); // OpenCV's camera: y down like the rows
    }
    std::vector<cv::Point2d> display;
    // Rotation and translation are zero because the points are already in camera coordinates. The
    // lens distortion is applied here, matching what the remap does to the drawn canvas.
    cv::projectPoints(cameraPoints, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), cameraMatrix(*spec.camera),
                      spec.camera->distortion, display);
    for (std::size_t k = 0; k < 4; ++k) {
        truth.displayCorners[k] = display[k];
        truth.workCorners[k] = {display[k].x, spec.height - 1 - display[k].y};
    }
    return truth;
}

SceneFrame renderScene(const SceneSpec& spec) {
    SceneFrame frame;
    // A factor below 1 counts as 1. The copy named sampled carries this value to drawMarker, which
    // reads it from the spec.
    const int ss = std::max(1, spec.supersampling);
    cv::Mat background = spec.background.empty()
                             ? makeTexturedBackground(spec.width, spec.height, spec.backgroundSeed)
                             : spec.background;
    cv::Mat canvas;
    // Also gives the canvas pixels of its own, so drawing leaves the caller's background untouched
    // and it can serve many frames.
    cv::resize(background, canvas, cv::Size(spec.width * ss, spec.height * ss), 0, 0, cv::INTER_LINEAR);
    SceneSpec sampled = spec;
    sampled.supersampling = ss;
    // Later markers cover earlier ones. Truth is added even for a marker that was not drawn, so
    // truth[i] belongs to markers[i].
    for (const SceneMarker& marker : spec.markers) {
        drawMarker(marker, sampled, canvas);
        frame.truth.push_back(markerTruth(marker, spec));
    }
    if (distorts(spec)) {
        const auto& [mapX, mapY] = distortionMaps(*spec.camera, spec.width, spec.height, ss);
        cv::Mat distorted;
        // Places that the lens shows beyond the ideal canvas repeat its edge colours.
        cv::remap(canvas, distorted, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        canvas = distorted;
    }
    cv::Mat display;
    // Averages each block of ss by ss samples into one pixel, which smooths the edges of the
    // markers.
    cv::resize(canvas, display, cv::Size(spec.width, spec.height), 0, 0, cv::INTER_AREA);
    const SceneEffects& fx = spec.effects;
    if (fx.brightnessGain != 1.0 || fx.brightnessOffset != 0.0) {
        display.convertTo(display, -1, fx.brightnessGain, fx.brightnessOffset);
    }
    // The shadow comes before the blur so that its edge is softened as well, and the noise comes
    // last so that the blur does not smooth it away.
    if (fx.shadowStrength > 0.0) {
        applyShadow(display, fx.shadowStrength);
    }
    if (fx.blurSigma > 0.0) {
        // A kernel size of 0 lets OpenCV derive it from sigma.
        cv::GaussianBlur(display, display, cv::Size(0, 0), fx.blurSigma);
    }
    if (fx.noiseSigma > 0.0) {
        // Noise has both signs, so it is made and added in float; bytes could not hold the
        // negative half. The conversion back clamps to 0 to 255.
        cv::Mat noise(display.size(), CV_32FC3);
        cv::RNG rng(fx.seed);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, fx.noiseSigma);
        cv::Mat sum;
        display.convertTo(sum, CV_32FC3);
        sum += noise;
        sum.convertTo(display, CV_8UC3);
    }
    frame.displayImage = display;
    // Reverses the rows, the picture's counterpart of height - 1 - y in the corner formulas.
    cv::flip(display, frame.workImage, 0);
    return frame;
}

// The seed settles the picture for a given size. All draws come from one generator in turn, so an
// added or removed draw changes everything after it.
cv::Mat makeTexturedBackground(int width, int height, std::uint32_t seed) {
    cv::RNG rng(seed);
    // Smooth mid-tone blobs in colour.
    cv::Mat coarse(std::max(2, height / 40), std::max(2, width / 40), CV_8UC3);
    rng.fill(coarse, cv::RNG::UNIFORM, 70, 200);
    cv::Mat picture;
    cv::resize(coarse, picture, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    // Soft stripes and speckles so the picture is never flat.
    for (int y = 0; y < height; ++y) {
        cv::Vec3b* row = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            // Along a row the angle grows by 0.056 per pixel, so a stripe repeats about every 112
            // columns.
            const double stripe = 18.0 * std::sin((x * 0.7 + y * 0.3) * 0.08);
            for (int c = 0; c < 3; ++c) {
                row[x][c] = cv::saturate_cast<std::uint8_t>(row[x][c] + stripe);
            }
        }
    }
    cv::Mat speckle(height, width, CV_8UC3);
    rng.fill(speckle, cv::RNG::UNIFORM, 0, 24);
    picture += speckle;
    // A few darker and brighter shapes: clutter for the contour tracer.
    for (int i = 0; i < 12; ++i) {
        const cv::Point centre(rng.uniform(0, width), rng.uniform(0, height));
        // The upper bound is excluded; the 9 keeps the range from being empty in small pictures.
        // With 480 rows the radius lies between 8 and 47.
        const int radius = rng.uniform(8, std::max(9, std::min(width, height) / 10));
        // Either dark or bright, leaving out the middle tones that would hardly stand out from the
        // backdrop.
        const int tone = rng.uniform(0, 2) ? rng.uniform(20, 60) : rng.uniform(190, 240);
        if (i % 2) {
            cv::circle(picture, centre, radius, cv::Scalar::all(tone), cv::FILLED, cv::LINE_AA);
        } else {
            cv::ellipse(picture, centre, cv::Size(radius, radius / 2 + 2), rng.uniform(0, 180), 0, 360,
                        cv::Scalar::all(tone), cv::FILLED, cv::LINE_AA);
        }
    }
    return picture;
}

// Draws cells from a generator started by id until a pattern passes the tests, so the same id
// gives the same picture each time. state runs on between attempts, so a rejected pattern is
// followed by fresh bits.
cv::Mat makeTestMarkerPicture(int id) {
    constexpr int cells = 6;
    constexpr int cellPixels = 8;
    std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(id + 1) + 12345u;
    auto next = [&state]() {
        // Unsigned arithmetic wraps around by design. Bit 16 is taken because the lowest bits of
        // such a generator repeat after a few steps.
        state = state * 1664525u + 1013904223u;
        return (state >> 16) & 1u;
    };
    for (;;) {
        int bits[cells][cells];
        int ones = 0;
        for (auto& row : bits) {
            for (int& bit : row) {
                bit = static_cast<int>(next());
                ones += bit;
            }
        }
        bool symmetric = false;
        // Compares the pattern with itself turned by one, two and three quarters. One that looks
        // the same after a turn would not show which way up the marker is.
        for (int turn = 1; turn < 4 && !symmetric; ++turn) {
            bool same = true;
            for (int y = 0; y < cells && same; ++y) {
                for (int x = 0; x < cells && same; ++x) {
                    int sx = x, sy = y;
                    for (int t = 0; t < turn; ++t) {
                        // One quarter turn takes (x, y) to (5 - y, x): (0, 0) goes to (5, 0), (5,
                        // 5) and (0, 5). nx is needed because sy is overwritten before sx.
                        const int nx = cells - 1 - sy;
                        sy = sx;
                        sx = nx;
                    }
                    same = bits[y][x] == bits[sy][sx];
                }
            }
            symmetric = same;
        }
        // Keeps between 8 and 28 white cells out of 36, so no pattern is almost all black or all
        // white.
        if (symmetric || ones < 8 || ones > 28) {
            continue;
        }
        // The two extra cells form a black border one cell wide, which gives 64 by 64 pixels;
        // hence the + 1 in the cell positions.
        cv::Mat picture((cells + 2) * cellPixels, (cells + 2) * cellPixels, CV_8UC3, cv::Scalar::all(0));
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                if (bits[y][x]) {
                    cv::rectangle(
                        picture, cv::Rect((x + 1) * cellPixels, (y + 1) * cellPixels, cellPixels, cellPixels),
                        cv::Scalar::all(255), cv::FILLED);
                }
            }
        }
        return picture;
    }
}

// Writes a header line and then one line per marker, with the corners in the order of
// modelCorners.
std::string groundTruthText(const SceneFrame& frame, int frameIndex) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(4);
    out << "frame " << frameIndex << " markers " << frame.truth.size() << "\n";
    for (std::size_t m = 0; m < frame.truth.size(); ++m) {
        const MarkerTruth& t = frame.truth[m];
        out << "marker " << m << " work";
        for (const cv::Point2d& p : t.workCorners) {
            out << ' ' << p.x << ' ' << p.y;
        }
        out << " display";
        for (const cv::Point2d& p : t.displayCorners) {
            out << ' ' << p.x << ' ' << p.y;
        }
        // The pose gets 7 decimals and pixels get 4. The setting stays on the stream, so it is put
        // back below for the next marker's corners.
        out.precision(7);
        out << " rotation";
        for (float r : t.pose.rotation) {
            out << ' ' << r;
        }
        out << " translation";
        for (float v : t.pose.translation) {
            out << ' ' << v;
        }
        out.precision(4);
        out << "\n";
    }
    return out.str();
}

} // namespace tessivo::scenegen
