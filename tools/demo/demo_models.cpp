/*
 * Builds a skinned figure and a crate in code, as .X records or text, and paints the pictures that
 * texture them. The figure's tubes and sphere gather in one MeshBuilder, which becomes a mesh
 * record and then receives bone weights by vertex index. The table in figureBones feeds the
 * frames, the skin offsets and the animation keys alike, so a bone's index and name must agree
 * across all three. Texture coordinates pick horizontal bands that makeFigureTexture fills, which
 * ties the mesh code to that picture. The crate takes the same mesh record path without bones or
 * keys.
 */
#include "tools/demo/demo_models.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tessivo::demo {
namespace {

constexpr double pi = 3.14159265358979323846;

// These values index the vector returned by figureBones, which must list its bones in the same
// order. Weights, parent links and the pose switches use them, so moving a bone in one place alone
// would tie vertices and keys to the wrong frame.
enum Bone { hips, spine, head, armL, armR, legL, legR, boneCount };

// One bone's share of a vertex.
struct Influence {
    int bone;
    double weight;
};

// The weights of a figure vertex add up to 1 under each rule in buildFigureMesh, so a skinned
// point is a true average of its bones' placements. The crate leaves influences empty.
struct Vertex {
    cv::Vec3d position;
    cv::Vec3d normal;
    cv::Vec2d uv;
    std::vector<Influence> influences;
};

// Triangles hold indices into vertices. Vertices are appended and not removed, so an index handed
// out by add stays valid while further parts join the mesh.
struct MeshBuilder {
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> triangles;

    int add(const Vertex& v) {
        vertices.push_back(v);
        return static_cast<int>(vertices.size()) - 1;
    }
};

// Influences of a vertex as a function of its position.
using WeightRule = std::function<std::vector<Influence>(const cv::Vec3d&)>;

// A zero vector has no direction, so it yields the Y axis instead of a division by zero.
cv::Vec3d normalised(cv::Vec3d v) {
    const double length = cv::norm(v);
    return length > 0 ? v / length : cv::Vec3d(0, 1, 0);
}

// An upright elliptic tube around (x, z) from y0 (bottom) to y1 (top), closed at both ends, its
// texture coordinates spanning the band v0 .. v1.
void addTube(MeshBuilder& mesh, double x, double z, double y0, double y1, double rx, double rz, int rings,
             int segments, double v0, double v1, const WeightRule& weights) {
    // rings must be at least 2, since both y and the texture's v divide by rings - 1. An arm's 4
    // rings between y 45 and 26 fall at 45, 38.67, 32.33 and 26.
    std::vector<std::vector<int>> ringIndices;
    for (int r = 0; r < rings; ++r) {
        const double y = y1 + (y0 - y1) * r / (rings - 1);
        std::vector<int> ring;
        // The loop runs one step past the last segment, so the seam has two vertices in one place,
        // with u = 0 and u = 1. A single shared vertex would squeeze the whole texture backwards
        // into the last strip.
        for (int s = 0; s <= segments; ++s) {
            const double angle = 2 * pi * s / segments;
            Vertex v;
            v.position = {x + rx * std::cos(angle), y, z + rz * std::sin(angle)};
            // The normal of an ellipse follows its gradient, hence the division by each radius. On
            // the torso (11 by 8.5) at 45 degrees this gives about (0.61, 0, 0.79), leaning
            // towards the flatter side.
            v.normal = normalised({std::cos(angle) / rx, 0, std::sin(angle) / rz});
            v.uv = {static_cast<double>(s) / segments, v0 + (v1 - v0) * r / (rings - 1)};
            v.influences = weights(v.position);
            ring.push_back(mesh.add(v));
        }
        ringIndices.push_back(ring);
    }
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = ringIndices[r][s], b = ringIndices[r][s + 1];
            const int c = ringIndices[r + 1][s], d = ringIndices[r + 1][s + 1];
            // a and b lie on the upper ring with c and d below them, and the quad splits along
            // a-d. In this order the cross product of a triangle's edges points out of the tube.
            mesh.triangles.push_back({a, b, d});
            mesh.triangles.push_back({a, d, c});
        }
    }
    // End caps: a fan around a centre vertex, with their own flat normals.
    for (int end = 0; end < 2; ++end) {
        const double y = end == 0 ? y1 : y0;
        const double ny = end == 0 ? 1.0 : -1.0;
        Vertex centre;
        centre.position = {x, y, z};
        centre.normal = {0, ny, 0};
        centre.uv = {0.5, end == 0 ? v0 : v1};
        centre.influences = weights(centre.position);
        const int c = mesh.add(centre);
        std::vector<int> rim;
        for (int s = 0; s <= segments; ++s) {
            // The rim repeats the ring's vertices with their position, texture coordinates and
            // influences, so the cap has a sharp edge yet moves with the wall. The vertex is
            // copied first because add may reallocate the list it comes from.
            Vertex v = mesh.vertices[static_cast<std::size_t>(ringIndices[end == 0 ? 0 : rings - 1][s])];
            v.normal = {0, ny, 0};
            rim.push_back(mesh.add(v));
        }
        for (int s = 0; s < segments; ++s) {
            // The two ends go round the rim in opposite directions so that the triangles face the
            // way ny points, up at the top and down at the bottom.
            if (end == 0) {
                mesh.triangles.push_back({c, rim[s + 1], rim[s]});
            } else {
                mesh.triangles.push_back({c, rim[s], rim[s + 1]});
            }
        }
    }
}

// A sphere around centre, its texture coordinates spanning the band v0 (top) .. v1 (bottom); u = 0.75
// looks along -Z, the figure's front.
void addSphere(MeshBuilder& mesh, cv::Vec3d centre, double radius, int rings, int segments, double v0,
               double v1, const WeightRule& weights) {
    std::vector<std::vector<int>> ringIndices;
    // r includes rings, giving rings + 1 rows. The first and last shrink to the poles but still
    // hold segments + 1 vertices each, one for each u.
    for (int r = 0; r <= rings; ++r) {
        const double polar = pi * r / rings;
        std::vector<int> ring;
        for (int s = 0; s <= segments; ++s) {
            const double angle = 2 * pi * s / segments;
            const cv::Vec3d direction(std::sin(polar) * std::cos(angle), std::cos(polar),
                                      std::sin(polar) * std::sin(angle));
            Vertex v;
            v.position = centre + radius * direction;
            v.normal = direction;
            v.uv = {static_cast<double>(s) / segments, v0 + (v1 - v0) * r / rings};
            v.influences = weights(v.position);
            ring.push_back(mesh.add(v));
        }
        ringIndices.push_back(ring);
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = ringIndices[r][s], b = ringIndices[r][s + 1];
            const int c = ringIndices[r + 1][s], d = ringIndices[r + 1][s + 1];
            // At the top pole a and b coincide, and at the bottom pole c and d do, so one triangle
            // of the quad would have no area and is left out. The head's 8 rings of 16 segments
            // give 16 * (2 * 8 - 2) = 224 triangles.
            if (r > 0) {
                mesh.triangles.push_back({a, b, d});
            }
            if (r + 1 < rings) {
                mesh.triangles.push_back({a, d, c});
            }
        }
    }
}

// Two influences: the main bone and a share of its neighbour.
std::vector<Influence> blend(int main, int neighbour, double neighbourShare) {
    // The main bone takes the remainder, so the pair adds up to 1; a share between 0 and 1 keeps
    // both weights from going negative.
    return {{main, 1.0 - neighbourShare}, {neighbour, neighbourShare}};
}

// Where each bone sits in the bind pose (model space).
std::vector<cv::Vec3d> bindPositions() {
    // Each bone adds its offset to its parent's finished position, which is why parents must
    // precede children in the table. The head, for example, lands at y 23 + 9 + 17 = 49. Plain
    // addition is enough because the bind pose has no rotations.
    std::vector<cv::Vec3d> positions;
    for (const DemoBone& bone : figureBones()) {
        positions.push_back(bone.parent < 0 ? bone.offset
                                            : positions[static_cast<std::size_t>(bone.parent)] + bone.offset);
    }
    return positions;
}

// The parts overlap instead of being stitched together: the legs reach y 23 inside a torso that
// begins at 19, and the head's lowest point, 46.5, lies below the torso's top at 47.
MeshBuilder buildFigureMesh() {
    MeshBuilder mesh;
    // Legs: from the hip joint (y 22) to the sole (y 0); the top ring follows the hips half-way.
    for (int side = 0; side < 2; ++side) {
        const int leg = side == 0 ? legL : legR;
        const double x = side == 0 ? -6.0 : 6.0;
        addTube(mesh, x, 0, 0, 23, 4.5, 5.0, 5, 10, 0.25, 0.5, [leg](const cv::Vec3d& p) {
            // The five rings at y 23, 17.25, 11.5, 5.75 and 0 get hip shares of 0.5, 0.2, 0.1, 0.1
            // and 0.1, so the bend eases out down the leg.
            const double share = p[1] > 20 ? 0.5 : p[1] > 12 ? 0.2 : 0.1;
            return blend(leg, hips, share);
        });
    }
    // Torso: hips below, spine above, the shoulders pulled a little by the arms and the neck.
    addTube(mesh, 0, 0, 19, 47, 11.0, 8.5, 6, 16, 0.0, 0.25, [](const cv::Vec3d& p) {
        // The six rings lie at y 47, 41.4, 35.8, 30.2, 24.6 and 19. The hips lead on the lowest
        // two and the spine from 30.2 upwards.
        const double y = p[1];
        if (y < 21) {
            std::vector<Influence> w = {{hips, 0.7}, {spine, 0.2}};
            // Vertices near the middle belong to neither leg, so the missing 0.1 goes back to the
            // hips and 0.8 + 0.2 still makes 1. The bottom cap's centre at x = 0 takes that path.
            if (std::abs(p[0]) > 2) {
                w.push_back({p[0] < 0 ? legL : legR, 0.1});
            } else {
                w[0].weight = 0.8;
            }
            return w;
        }
        if (y < 27) {
            return blend(hips, spine, 0.4);
        }
        if (y < 33) {
            return blend(spine, hips, 0.3);
        }
        if (y < 42) {
            return blend(spine, hips, 0.1);
        }
        std::vector<Influence> w = {{spine, 0.7}, {head, 0.15}};
        // Of the top ring only the vertices at x = 0, front and back, fall within 4; their
        // neighbours sit at 11 * cos(67.5 degrees) = 4.2 and feel an arm. Without an arm the spine
        // takes its 0.15.
        if (std::abs(p[0]) > 4) {
            w.push_back({p[0] < 0 ? armL : armR, 0.15});
        } else {
            w[0].weight = 0.85;
        }
        return w;
    });
    // Arms hang from the shoulders (y 44) to the hands (y 26).
    for (int side = 0; side < 2; ++side) {
        const int arm = side == 0 ? armL : armR;
        const double x = side == 0 ? -14.0 : 14.0;
        // Only the top ring, at y 45, lies above 41 and gives 0.4 to the spine; the rings from
        // 38.67 down follow the arm by 0.9.
        addTube(mesh, x, 0, 26, 45, 3.2, 3.2, 4, 8, 0.25, 0.5,
                [arm](const cv::Vec3d& p) { return blend(arm, spine, p[1] > 41 ? 0.4 : 0.1); });
    }
    // Head with two antennae.
    addSphere(mesh, {0, 57, 0}, 10.5, 8, 16, 0.5, 1.0,
              [](const cv::Vec3d& p) { return blend(head, spine, p[1] < 50 ? 0.4 : 0.1); });
    // The antennae start at y 65, inside the head, whose surface at x = 4 is near y 66.7, so no
    // gap shows. Their v range of 0.25 to 0.3 borrows the limb colours.
    for (int side = 0; side < 2; ++side) {
        addTube(mesh, side == 0 ? -4.0 : 4.0, 0, 65, 72, 1.2, 1.2, 2, 6, 0.25, 0.3,
                [](const cv::Vec3d&) { return blend(head, spine, 0.1); });
    }
    return mesh;
}

// A unit quaternion (w, x, y, z) of a turn about an axis, in degrees.
cv::Vec4d axisAngle(cv::Vec3d axis, double degrees) {
    // A quaternion needs half the angle, in radians: 90 degrees becomes pi / 4, and about X the
    // result is (0.707, 0.707, 0, 0).
    const double half = degrees * pi / 360.0;
    axis = normalised(axis);
    return {std::cos(half), axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half)};
}

// q2 after q1 (Hamilton product q2 q1).
cv::Vec4d after(const cv::Vec4d& q2, const cv::Vec4d& q1) {
    return {q2[0] * q1[0] - q2[1] * q1[1] - q2[2] * q1[2] - q2[3] * q1[3],
            q2[0] * q1[1] + q2[1] * q1[0] + q2[2] * q1[3] - q2[3] * q1[2],
            q2[0] * q1[2] - q2[1] * q1[3] + q2[2] * q1[0] + q2[3] * q1[1],
            q2[0] * q1[3] + q2[1] * q1[2] - q2[2] * q1[1] + q2[3] * q1[0]};
}

// Rotations about X, then Z, then Y (degrees).
cv::Vec4d turn(double aboutX, double aboutY, double aboutZ) {
    // The innermost factor acts first. The arguments come as X, Y, Z but Y is applied last, so it
    // swings the already tilted bone about its parent's Y axis.
    return after(axisAngle({0, 1, 0}, aboutY),
                 after(axisAngle({0, 0, 1}, aboutZ), axisAngle({1, 0, 0}, aboutX)));
}

// One bone's pose at a moment of an animation set.
struct BonePose {
    cv::Vec4d rotation{1, 0, 0, 0};
    // The bone's whole position in its parent's space, not a change from rest. A pose that left it
    // at zero would pull the bone onto its parent's origin.
    cv::Vec3d translation;
};

// The animation sets: name, length in seconds, key count (the last key repeats the first for the
// looping sets) and the pose of every bone at a phase 0 .. 1 of the set.
struct AnimationSpec {
    const char* name;
    double seconds;
    // At least 2, because key k is sampled at phase k / (keys - 1).
    int keys;
    bool closed;
    std::function<BonePose(int bone, double phase)> pose;
};

// Each pose function starts from the rest pose and alters the bones its switch names. Other bones
// keep their rest pose relative to the parent and still move along with it.
std::vector<AnimationSpec> animationSpecs() {
    const auto& bones = figureBones();
    // The captured reference outlives this function because figureBones returns a static vector.
    // The pose functions carry copies of rest, so a local bone list here would leave them
    // dangling.
    auto rest = [&bones](int bone) {
        BonePose p;
        p.translation = bones[static_cast<std::size_t>(bone)].offset;
        return p;
    };
    std::vector<AnimationSpec> specs;
    // Idle: breathing, a slow look around and a little sway.
    specs.push_back({"Idle", 2.0, 9, true, [rest](int bone, double phase) {
                         BonePose p = rest(bone);
                         const double s = std::sin(2 * pi * phase);
                         const double c = std::cos(2 * pi * phase);
                         switch (bone) {
                         case hips:
                             // Rises from 0 at phase 0 to 0.8 at phase 0.5 and falls back, without
                             // dipping below the rest height.
                             p.translation[1] += 0.8 * (1 - c) / 2;
                             break;
                         case spine:
                             p.rotation = turn(0, 0, 4 * s);
                             break;
                         case head:
                             p.rotation = turn(6 * c, 25 * s, 0);
                             break;
                         case armL:
                             // Both arms add the same -5 * s to opposite resting angles, so they
                             // sway together: -13 and 3 degrees at phase 0.25, -3 and 13 at phase
                             // 0.75.
                             p.rotation = turn(0, 0, -8 - 5 * s);
                             break;
                         case armR:
                             p.rotation = turn(0, 0, 8 - 5 * s);
                             break;
                         default:
                             break;
                         }
                         return p;
                     }});
    // Walk: legs and arms swing in opposition, the body bobs twice a stride.
    specs.push_back({"Walk", 1.0, 9, true, [rest](int bone, double phase) {
                         BonePose p = rest(bone);
                         const double s = std::sin(2 * pi * phase);
                         switch (bone) {
                         case hips:
                             // Shifted by pi / 2 the sine is a cosine, and its absolute value
                             // peaks twice in a cycle. The hips stand 1.5 higher at phases 0 and
                             // 0.5, when the legs pass each other, and at rest height at 0.25 and
                             // 0.75, when they are furthest apart.
                             p.translation[1] += 1.5 * std::abs(std::sin(2 * pi * phase + pi / 2));
                             p.rotation = turn(0, 8 * s, 0);
                             break;
                         case spine:
                             // The spine is a child of the hips, so -8 * s cancels their turn and
                             // the chest keeps its heading. The head's -5 likewise takes back the
                             // lean of 5 degrees.
                             p.rotation = turn(5, -8 * s, 0);
                             break;
                         case head:
                             p.rotation = turn(-5, 0, 3 * s);
                             break;
                         case legL:
                             p.rotation = turn(30 * s, 0, 0);
                             break;
                         case legR:
                             p.rotation = turn(-30 * s, 0, 0);
                             break;
                         case armL:
                             p.rotation = turn(-35 * s, 0, -6);
                             break;
                         case armR:
                             p.rotation = turn(35 * s, 0, 6);
                             break;
                         default:
                             break;
                         }
                         return p;
                     }});
    // Jump: crouch, leap with the arms up, land and straighten; starts and ends in the rest pose.
    specs.push_back({"Jump", 1.0, 9, false, [rest](int bone, double phase) {
                         BonePose p = rest(bone);
                         // Two bell curves around phases 0.15 and 0.85. At key 1 (phase 0.125) the
                         // value is about 0.91, lowering the hips by 4.5; at phase 0 it is about
                         // 0.03, which leaves them within 0.15 of their rest height.
                         const double crouch = std::exp(-std::pow((phase - 0.15) / 0.08, 2)) +
                                               std::exp(-std::pow((phase - 0.85) / 0.08, 2));
                         // Half a sine wave between take-off and landing. At phase 0.375 it is
                         // 0.71 and lifts the hips by 17; at 0.5 it is 1, for the full 24.
                         const double air =
                             phase > 0.25 && phase < 0.75 ? std::sin(pi * (phase - 0.25) / 0.5) : 0.0;
                         switch (bone) {
                         case hips:
                             p.translation[1] += 24.0 * air - 5.0 * crouch;
                             break;
                         case spine:
                             p.rotation = turn(15 * crouch, 0, 0);
                             break;
                         case legL:
                         case legR:
                             p.rotation = turn(-25 * crouch + 20 * air, 0, 0);
                             break;
                         case armL:
                             p.rotation = turn(0, 0, -130 * air);
                             break;
                         case armR:
                             p.rotation = turn(0, 0, 130 * air);
                             break;
                         default:
                             break;
                         }
                         return p;
                     }});
    return specs;
}

modelgen::Vec3 vec3(const cv::Vec3d& v) {
    return {v[0], v[1], v[2]};
}

// Vertices, faces, normals, texture coordinates and a one-material list.
modelgen::XMeshRecord meshRecord(const MeshBuilder& mesh, const char* name, const char* material,
                                 const char* texture, double power) {
    modelgen::XMeshRecord record;
    record.name = name;
    // One position, normal and texture coordinate go out per vertex, in builder order, so a face's
    // indices fit all three lists and addSkin can name vertices by the same numbers.
    for (const Vertex& v : mesh.vertices) {
        record.positions.push_back(vec3(v.position));
        record.normals.push_back(vec3(v.normal));
        record.textureCoords.push_back({v.uv[0], v.uv[1]});
    }
    for (const auto& t : mesh.triangles) {
        record.faces.push_back(
            {static_cast<std::uint32_t>(t[0]), static_cast<std::uint32_t>(t[1]), static_cast<std::uint32_t>(t[2])});
    }
    // One entry per face, each pointing at the single material. This has to follow the loop above
    // because it takes its length from the finished face list.
    record.faceMaterials.assign(record.faces.size(), 0);
    modelgen::XMaterialRecord skin;
    skin.name = material;
    skin.power = power;
    skin.texture = texture;
    record.materials.push_back(skin);
    return record;
}

// One SkinWeights record a bone; the bind pose has translations only, so each offset carries model
// space to the bone's space by moving it back.
void addSkin(modelgen::XMeshRecord& record, const MeshBuilder& mesh) {
    const auto& bones = figureBones();
    const std::vector<cv::Vec3d> bind = bindPositions();
    for (std::size_t b = 0; b < bones.size(); ++b) {
        modelgen::XSkinRecord skin;
        skin.frameName = bones[b].name;
        // The mesh lists bones per vertex while the record wants vertices per bone, so this turns
        // the relation round. The vertex and weight lists grow in step and match entry by entry.
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            for (const Influence& inf : mesh.vertices[i].influences) {
                if (inf.bone == static_cast<int>(b)) {
                    skin.vertices.push_back(static_cast<std::uint32_t>(i));
                    skin.weights.push_back(inf.weight);
                }
            }
        }
        // The head is bound at y 49, so a vertex at y 57 becomes y 8 in the head's own space.
        skin.offset = modelgen::translationMatrix(vec3(-bind[b]));
        record.skin.push_back(std::move(skin));
    }
}

// The bone frames below `parent`, nested.
std::vector<modelgen::XFrameRecord> boneFrames(int parent) {
    // Collects the bones with this parent and recurses for their children. It ends because a
    // bone's parent has a lower index than the bone itself; -1 yields the Hips frame with the
    // other bones inside it.
    const auto& bones = figureBones();
    std::vector<modelgen::XFrameRecord> frames;
    for (std::size_t b = 0; b < bones.size(); ++b) {
        if (bones[b].parent == parent) {
            modelgen::XFrameRecord frame;
            frame.name = bones[b].name;
            frame.transform = modelgen::translationMatrix(vec3(bones[b].offset));
            frame.children = boneFrames(static_cast<int>(b));
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

// Samples each pose function for each bone at evenly spaced keys. Bones that a set leaves at rest
// get keys too, so a set describes the pose of the whole figure.
std::vector<modelgen::XAnimationSetRecord> animationSetRecords() {
    const auto& bones = figureBones();
    std::vector<modelgen::XAnimationSetRecord> sets;
    for (const AnimationSpec& spec : animationSpecs()) {
        modelgen::XAnimationSetRecord set;
        set.name = spec.name;
        for (std::size_t b = 0; b < bones.size(); ++b) {
            modelgen::XKeyRecord rotation{modelgen::XKeyKind::Rotation, {}, {}};
            modelgen::XKeyRecord position{modelgen::XKeyKind::Position, {}, {}};
            for (int k = 0; k < spec.keys; ++k) {
                const double phase = static_cast<double>(k) / (spec.keys - 1);
                // Idle's key 1 falls at 1/8 * 2.0 * 4800 = 1200 ticks. The time uses the true
                // phase even for a loop's closing key, so Idle ends at tick 9600.
                const auto time = static_cast<std::uint32_t>(std::lround(phase * spec.seconds * figureTicksPerSecond));
                // In floating point sin(2 * pi) is not exactly 0, so a loop's closing key is
                // sampled at phase 0 and repeats the first key exactly.
                const BonePose pose =
                    spec.pose(static_cast<int>(b), spec.closed && k + 1 == spec.keys ? 0.0 : phase);
                rotation.times.push_back(time);
                rotation.values.insert(rotation.values.end(),
                                       {pose.rotation[0], pose.rotation[1], pose.rotation[2], pose.rotation[3]});
                position.times.push_back(time);
                position.values.insert(position.values.end(),
                                       {pose.translation[0], pose.translation[1], pose.translation[2]});
            }
            // The scale stays at 1, so two keys at the first and last tick are enough.
            modelgen::XKeyRecord scale{modelgen::XKeyKind::Scale, {0, rotation.times.back()}, {1, 1, 1, 1, 1, 1}};
            modelgen::XAnimationRecord animation;
            // Prefixing the set keeps names such as Walk_ArmL and Idle_ArmL apart, while frameName
            // has to equal the name boneFrames gave the frame.
            animation.name = std::string(spec.name) + "_" + bones[b].name;
            animation.frameName = bones[b].name;
            animation.keys = {rotation, scale, position};
            animation.openClosed = spec.closed ? 1 : 0;
            set.animations.push_back(std::move(animation));
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

} // namespace

// Built on the first call and shared by later ones, so callers may keep the reference. The order
// of the entries is the order of the Bone values.
const std::vector<DemoBone>& figureBones() {
    static const std::vector<DemoBone> bones = {
        {"Hips", -1, {0, 23, 0}},      {"Spine", hips, {0, 9, 0}},   {"Head", spine, {0, 17, 0}},
        {"ArmL", spine, {-13, 12, 0}}, {"ArmR", spine, {13, 12, 0}}, {"LegL", hips, {-6, -1, 0}},
        {"LegR", hips, {6, -1, 0}},
    };
    return bones;
}

// One builder feeds both meshRecord and addSkin, which keeps the skin's vertex numbers in line
// with the written vertices. The Skin frame sits beside Hips under Root, so bone motion reaches
// the mesh through its weights and not through a parent frame.
modelgen::XModelRecord makeFigureModel() {
    const MeshBuilder mesh = buildFigureMesh();
    modelgen::XFrameRecord root;
    root.name = "Root";
    root.children = boneFrames(-1);
    modelgen::XFrameRecord skinFrame;
    skinFrame.name = "Skin";
    skinFrame.meshes.push_back(meshRecord(mesh, "Body", "TessiSkin", figureTextureName, 24.0));
    addSkin(skinFrame.meshes.back(), mesh);
    root.children.push_back(std::move(skinFrame));
    modelgen::XModelRecord model;
    model.ticksPerSecond = figureTicksPerSecond;
    model.frames.push_back(std::move(root));
    model.animationSets = animationSetRecords();
    return model;
}

std::string makeFigureXText() {
    return modelgen::modelText(makeFigureModel());
}

// The Mat starts with unset pixels, and the three band fills together cover all 128 rows. Colours
// are in OpenCV's blue, green, red order. u = 0.75 is column 96, the centre line of belly, eyes
// and smile.
cv::Mat makeFigureTexture() {
    cv::Mat t(128, 128, CV_8UC3);
    // Torso band (v 0 .. 0.25): orange with a pale belly at the front (u around 0.75).
    t(cv::Rect(0, 0, 128, 32)).setTo(cv::Scalar(40, 120, 240));
    cv::ellipse(t, cv::Point(96, 18), cv::Size(16, 12), 0, 0, 360, cv::Scalar(150, 210, 250), cv::FILLED);
    // Limb band (v 0.25 .. 0.5): deep blue with lighter stripes.
    t(cv::Rect(0, 32, 128, 32)).setTo(cv::Scalar(140, 70, 30));
    for (int y = 36; y < 64; y += 8) {
        cv::line(t, cv::Point(0, y), cv::Point(127, y), cv::Scalar(200, 130, 60), 2);
    }
    // Head band (v 0.5 .. 1): light orange, eyes and a smile facing -Z.
    t(cv::Rect(0, 64, 128, 64)).setTo(cv::Scalar(90, 170, 250));
    // The eyes sit 7 columns either side of 96. Row 90 is v = 0.70, about 73 degrees down from the
    // top of the head, or y 60 on the model.
    for (int eye = 0; eye < 2; ++eye) {
        const cv::Point centre(eye == 0 ? 89 : 103, 90);
        cv::circle(t, centre, 5, cv::Scalar(255, 255, 255), cv::FILLED);
        cv::circle(t, centre + cv::Point(0, 1), 2, cv::Scalar(20, 20, 20), cv::FILLED);
    }
    // Image y runs downwards, so the arc from 0 to 180 degrees is the lower half of the ellipse.
    cv::ellipse(t, cv::Point(96, 100), cv::Size(8, 5), 0, 0, 180, cv::Scalar(30, 30, 120), 2);
    return t;
}

std::string makePropXText() {
    // A crate 28 wide, 22 high, 28 deep on the plane y = 0; four vertices per side for flat normals.
    MeshBuilder mesh;
    const double hx = 14, hz = 14, top = 22;
    const cv::Vec3d normals[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const cv::Vec3d& n : normals) {
        // Two axes across the side, chosen so the corners run around it.
        const cv::Vec3d u = std::abs(n[1]) > 0.5 ? cv::Vec3d(1, 0, 0) : cv::Vec3d(-n[2], 0, n[0]);
        const cv::Vec3d v = n.cross(u);
        // The crate is centred in x and z but stands on y = 0, so only y is shifted: the lid's
        // centre is at 22, a wall's at 11 and the base's at 0.
        const cv::Vec3d centre(n[0] * hx, top / 2 + n[1] * top / 2, n[2] * hz);
        // u runs along z on the two x walls and along x elsewhere, and takes that axis's half
        // size. v is vertical on the walls, hence half the height, 11.
        const double su = std::abs(n[1]) > 0.5 ? hx : (std::abs(n[0]) > 0.5 ? hz : hx);
        const double sv = std::abs(n[1]) > 0.5 ? hz : top / 2;
        const int first = static_cast<int>(mesh.vertices.size());
        const double corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            Vertex vertex;
            vertex.position = centre + c[0] * su * u + c[1] * sv * v;
            vertex.normal = n;
            // Corner factors of -1 and 1 map to 0 and 1, so each side shows the whole texture
            // once.
            vertex.uv = {(c[0] + 1) / 2, (1 - c[1]) / 2};
            mesh.add(vertex);
        }
        mesh.triangles.push_back({first, first + 1, first + 2});
        mesh.triangles.push_back({first, first + 2, first + 3});
    }
    modelgen::XFrameRecord crate;
    crate.name = "Crate";
    crate.meshes.push_back(meshRecord(mesh, "CrateBox", "CrateWood", propTextureName, 8.0));
    modelgen::XModelRecord model;
    model.frames.push_back(std::move(crate));
    return modelgen::modelText(model);
}

// Later strokes cover earlier ones: plank seams every 16 rows, slanted grain every 7, then the
// frame and the diagonal brace, which therefore stay unbroken.
cv::Mat makePropTexture() {
    cv::Mat t(64, 64, CV_8UC3, cv::Scalar(60, 120, 170));
    for (int y = 0; y < 64; y += 16) {
        cv::line(t, cv::Point(0, y), cv::Point(63, y), cv::Scalar(30, 70, 110), 2);
    }
    for (int y = 4; y < 64; y += 7) {
        cv::line(t, cv::Point(0, y), cv::Point(63, y + 2), cv::Scalar(50, 105, 150), 1);
    }
    cv::rectangle(t, cv::Rect(0, 0, 64, 64), cv::Scalar(25, 55, 90), 4);
    cv::line(t, cv::Point(0, 0), cv::Point(63, 63), cv::Scalar(25, 55, 90), 4);
    return t;
}

} // namespace tessivo::demo
