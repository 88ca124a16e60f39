/*
 * Builds a skinned, animated tube figure from a few sizes and counts what a model holds.
 * generateFigure makes the materials and their texture files first, then a Root frame with the
 * bone tree as its first child and the skinned body as its second, then the animation sets. Skin
 * records and animations find their bones by name, so all of them go through boneName. Heights
 * come from boneHeight alone, which keeps frames, skin offsets, weights and position keys in
 * agreement. The output depends only on the spec, as nothing random is used.
 */
#include "tools/modelgen/figure_generator.h"

#include "tools/modelgen/texture_files.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace tessivo::modelgen {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double figureHeight = 100;
constexpr std::uint32_t segments = 16;
constexpr int textureSide = 64;

std::string boneName(std::uint32_t b) {
    return "Bone" + std::to_string(b);
}

// Bone b stands on the figure's axis at its share of the height; its parent is (b - 1) / 2.
double boneHeight(std::uint32_t b, std::uint32_t bones) {
    // The half step keeps bones off both ends of the figure: 4 bones stand at 12.5, 37.5, 62.5 and
    // 87.5.
    return figureHeight * (b + 0.5) / bones;
}

// A frame's transform is relative to its parent, so this is the difference of two heights. With 4
// bones, bone 3 hangs from bone 1 and gets 87.5 - 37.5 = 50. Bone 0 must be tested first, because
// b - 1 would wrap around for it.
Vec3 boneRestOffset(std::uint32_t b, std::uint32_t bones) {
    const double parentHeight = b == 0 ? 0.0 : boneHeight((b - 1) / 2, bones);
    return {0, boneHeight(b, bones) - parentHeight, 0};
}

XFrameRecord boneFrame(std::uint32_t b, std::uint32_t bones) {
    XFrameRecord frame;
    frame.name = boneName(b);
    frame.transform = translationMatrix(boneRestOffset(b, bones));
    // The children of b are 2b + 1 and 2b + 2, the inverse of the parent rule (b - 1) / 2. The
    // bound on child ends the recursion: with 4 bones, bone 1 gets bone 3 and no second child.
    for (std::uint32_t child = 2 * b + 1; child <= 2 * b + 2 && child < bones; ++child) {
        frame.children.push_back(boneFrame(child, bones));
    }
    return frame;
}

XMeshRecord bodyMesh(const FigureSpec& spec, std::vector<XMaterialRecord> materials) {
    XMeshRecord mesh;
    mesh.name = "BodyMesh";
    // Rounds up to whole rings: 600 vertices need 38 rings, which gives 608. At least two rings
    // are kept because rings - 1 is a divisor below and one ring would have no faces.
    const std::uint32_t rings = std::max<std::uint32_t>(2, (spec.vertices + segments - 1) / segments);
    for (std::uint32_t r = 0; r < rings; ++r) {
        const double along = static_cast<double>(r) / (rings - 1);
        const double radius = 10 + 2 * std::sin(along * 7);
        for (std::uint32_t s = 0; s < segments; ++s) {
            const double angle = 2 * pi * s / segments;
            mesh.positions.push_back({radius * std::cos(angle), figureHeight * along, radius * std::sin(angle)});
            mesh.normals.push_back({std::cos(angle), 0, std::sin(angle)});
            mesh.textureCoords.push_back({static_cast<double>(s) / segments, along});
        }
    }
    // One band even without materials, so that bands - 1 below can't wrap around.
    const std::uint32_t bands = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(materials.size()));
    for (std::uint32_t r = 0; r + 1 < rings; ++r) {
        // Splits the rows between the materials from the bottom up. With 38 rings and 2 materials,
        // rows 0 to 18 get band 0 and rows 19 to 36 get band 1. With more materials than rows,
        // some materials get no face.
        const std::uint32_t band = std::min(bands - 1, r * bands / (rings - 1));
        for (std::uint32_t s = 0; s < segments; ++s) {
            // The remainder joins the last column to the first: for s = 15, b is column 0 of the
            // same ring, so the tube closes without extra vertices.
            const std::uint32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            const std::uint32_t c = a + segments, d = b + segments;
            mesh.faces.push_back({a, b, d});
            mesh.faces.push_back({a, d, c});
            mesh.faceMaterials.push_back(band);
            mesh.faceMaterials.push_back(band);
        }
    }
    mesh.materials = std::move(materials);
    if (mesh.materials.empty()) {
        mesh.faceMaterials.clear();
    }
    // Each vertex follows its nearest bones, the nearer the more.
    const std::uint32_t bones = spec.bones;
    // The clamp needs bones to be at least 1, which generateFigure makes sure of before it calls
    // this.
    const std::uint32_t influences = std::clamp<std::uint32_t>(spec.influences, 1, bones);
    mesh.skin.resize(bones);
    for (std::uint32_t b = 0; b < bones; ++b) {
        mesh.skin[b].frameName = boneName(b);
        // Undoes the bone's height, which is the sum of the rest offsets down its chain, so the
        // two cancel when the bones are at rest.
        mesh.skin[b].offset = translationMatrix({0, -boneHeight(b, bones), 0});
    }
    std::vector<std::uint32_t> order(bones);
    for (std::uint32_t v = 0; v < mesh.positions.size(); ++v) {
        const double y = mesh.positions[v][1];
        // Starts each vertex from the same order, so its choice of bones doesn't depend on the
        // vertex before it.
        std::iota(order.begin(), order.end(), 0u);
        std::partial_sort(order.begin(), order.begin() + influences, order.end(),
                          [&](std::uint32_t a, std::uint32_t b) {
                              return std::abs(y - boneHeight(a, bones)) < std::abs(y - boneHeight(b, bones));
                          });
        std::vector<double> shares(influences);
        for (std::uint32_t i = 0; i < influences; ++i) {
            // The added 1 avoids a division by zero when a vertex is level with a bone. With 4
            // bones and 3 influences, a vertex at height 0 is 12.5, 37.5 and 62.5 away and ends up
            // with weights of about 0.64, 0.22 and 0.14, which sum to 1.
            shares[i] = 1.0 / (1.0 + std::abs(y - boneHeight(order[i], bones)));
        }
        const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
        for (std::uint32_t i = 0; i < influences; ++i) {
            mesh.skin[order[i]].vertices.push_back(v);
            mesh.skin[order[i]].weights.push_back(shares[i] / total);
        }
    }
    return mesh;
}

XAnimationSetRecord animationSet(const FigureSpec& spec, std::uint32_t set) {
    XAnimationSetRecord result;
    result.name = "Set" + std::to_string(set);
    const bool partial = spec.partialLastSet && set + 1 == spec.animationSets;
    const std::uint32_t keys = std::max<std::uint32_t>(2, spec.keys);
    const std::uint32_t lastTime = (keys - 1) * spec.ticksPerKey;
    for (std::uint32_t b = 0; b < spec.bones; b += partial ? 2 : 1) {
        XAnimationRecord animation;
        animation.name = result.name + "_" + boneName(b);
        animation.frameName = boneName(b);
        animation.openClosed = set % 2 == 0 ? 1 : 0;
        XKeyRecord rotation{XKeyKind::Rotation, {}, {}};
        XKeyRecord position{XKeyKind::Position, {}, {}};
        // Scale has two keys however many the others have, so the key lists of one animation can
        // differ in length and times. Its second key falls on the last rotation key: 9 keys of 480
        // ticks end at 3840.
        XKeyRecord scale{XKeyKind::Scale, {0, lastTime}, {1, 1, 1, 1, 1, 1}};
        const Vec3 rest = boneRestOffset(b, spec.bones);
        const double amplitude = 0.2 + 0.1 * set;
        const int axis = static_cast<int>(b % 3);
        for (std::uint32_t k = 0; k < keys; ++k) {
            // The last key repeats the first, so looping sets close without a jump.
            const double phase = k + 1 == keys ? 0.0 : 2 * pi * k / (keys - 1);
            const double angle = amplitude * std::sin(phase + 0.7 * b + set);
            const double half = angle / 2;
            rotation.times.push_back(k * spec.ticksPerKey);
            // A unit quaternion with its scalar part first. Bones 0, 1 and 2 turn about the third,
            // first and second axis, and the pattern then repeats.
            rotation.values.insert(rotation.values.end(), {std::cos(half), axis == 1 ? std::sin(half) : 0.0,
                                                           axis == 2 ? std::sin(half) : 0.0,
                                                           axis == 0 ? std::sin(half) : 0.0});
            position.times.push_back(k * spec.ticksPerKey);
            // Only bone 0 moves, rising from its rest place by up to 4 and coming back by the last
            // key. The other bones hold their rest offset in every key.
            const double bob = b == 0 ? 2 * (1 - std::cos(phase)) : 0.0;
            position.values.insert(position.values.end(), {rest[0], rest[1] + bob, rest[2]});
        }
        animation.keys = {rotation, scale, position};
        result.animations.push_back(std::move(animation));
    }
    return result;
}

// Frames without a bone count too, so a generated figure has two more frames than bones, Root and
// Body. Bones are skin records, so one that skins two meshes counts twice.
void countFrames(const XFrameRecord& frame, FigureCounts& counts) {
    ++counts.frames;
    for (const XMeshRecord& mesh : frame.meshes) {
        counts.vertices += mesh.positions.size();
        counts.faces += mesh.faces.size();
        counts.bones += mesh.skin.size();
    }
    for (const XFrameRecord& child : frame.children) {
        countFrames(child, counts);
    }
}

} // namespace

GeneratedFigure generateFigure(const FigureSpec& spec) {
    FigureSpec s = spec;
    s.bones = std::max<std::uint32_t>(1, s.bones);
    GeneratedFigure figure;
    std::vector<XMaterialRecord> materials;
    for (std::uint32_t m = 0; m < s.materials; ++m) {
        XMaterialRecord material;
        material.name = "Mat" + std::to_string(m);
        material.faceColor = {0.6 + 0.4 * (m % 2), 0.8, 1.0 - 0.1 * (m % 5), 1.0};
        material.power = 8.0 + 4 * m;
        const bool dds = s.ddsTexture && m == 0;
        material.texture = s.prefix + "_skin" + std::to_string(m) + (dds ? ".dds" : ".tga");
        // The file is stored under the very name the material holds, and this must happen before
        // the material is moved away. The index is also the seed, so each texture has its own
        // pattern.
        figure.textures.push_back({material.texture, dds ? makeDdsTexture(textureSide, textureSide, int(m))
                                                         : makeTgaTexture(textureSide, textureSide, int(m))});
        materials.push_back(std::move(material));
    }
    XFrameRecord root;
    root.name = "Root";
    // The bone tree goes in before the body; bodyOf in malformed_models.cpp looks for the mesh
    // under the second child.
    root.children.push_back(boneFrame(0, s.bones));
    XFrameRecord body;
    body.name = "Body";
    body.meshes.push_back(bodyMesh(s, std::move(materials)));
    root.children.push_back(std::move(body));
    figure.model.ticksPerSecond = s.ticksPerSecond;
    figure.model.frames.push_back(std::move(root));
    for (std::uint32_t set = 0; set < s.animationSets; ++set) {
        figure.model.animationSets.push_back(animationSet(s, set));
    }
    return figure;
}

FigureCounts countFigure(const XModelRecord& model) {
    FigureCounts counts;
    for (const XFrameRecord& frame : model.frames) {
        countFrames(frame, counts);
    }
    for (const XMeshRecord& mesh : model.topLevelMeshes) {
        counts.vertices += mesh.positions.size();
        counts.faces += mesh.faces.size();
        counts.bones += mesh.skin.size();
    }
    counts.animationSets = model.animationSets.size();
    for (const XAnimationSetRecord& set : model.animationSets) {
        for (const XAnimationRecord& animation : set.animations) {
            for (const XKeyRecord& keys : animation.keys) {
                counts.keys += keys.times.size();
            }
        }
    }
    return counts;
}

std::string describeFigure(const XModelRecord& model) {
    const FigureCounts c = countFigure(model);
    return std::to_string(c.vertices) + " vertices, " + std::to_string(c.faces) + " faces, " +
           std::to_string(c.bones) + " bones, " + std::to_string(c.frames) + " frames, " +
           std::to_string(c.animationSets) + " animation sets, " + std::to_string(c.keys) + " keys";
}

} // namespace tessivo::modelgen
