#pragma once
// A .X model as plain records (frames, meshes with materials and skins, animation sets), and the
// one place that turns them into .X tokens. The demo's figures and the generated test figures
// are written through it.
#include "tools/modelgen/x_tokens.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::modelgen {

using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;
using Matrix = std::array<double, 16>; // row-vector convention, translation in elements 12..14

Matrix identityMatrix();
Matrix translationMatrix(const Vec3& t);

struct XMaterialRecord {
    std::string name; // empty: an unnamed material
    std::array<double, 4> faceColor{1, 1, 1, 1};
    double power = 16;
    Vec3 specular{0.3, 0.3, 0.3};
    Vec3 emissive{0, 0, 0};
    std::string texture; // TextureFilename; empty: none
};

// One bone's share of the mesh: the frame it follows, the vertices it moves, and the offset matrix
// that carries the mesh's space into the bone's.
struct XSkinRecord {
    std::string frameName;
    std::vector<std::uint32_t> vertices;
    std::vector<double> weights;
    Matrix offset = identityMatrix();
};

struct XMeshRecord {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<Vec3> normals;                          // one per vertex, indexed by faces; empty: none
    std::vector<Vec2> textureCoords;                    // one per vertex; empty: none
    std::vector<XMaterialRecord> materials;             // empty: no MeshMaterialList
    std::vector<std::uint32_t> faceMaterials;           // one per face
    std::vector<std::string> materialReferences;        // names of global materials, after materials
    std::vector<XSkinRecord> skin;                      // empty: not skinned
};

struct XFrameRecord {
    std::string name;
    Matrix transform = identityMatrix();
    std::vector<XMeshRecord> meshes;
    std::vector<XFrameRecord> children;
};

enum class XKeyKind : std::uint32_t { Rotation = 0, Scale = 1, Position = 2, Matrix = 4 };

struct XKeyRecord {
    XKeyKind kind = XKeyKind::Rotation;
    std::vector<std::uint32_t> times;
    std::vector<double> values; // 4 (w, x, y, z), 3 or 16 per key, keys after each other
};

struct XAnimationRecord {
    std::string name;
    std::string frameName;
    std::vector<XKeyRecord> keys;
    int openClosed = -1; // AnimationOptions: 0 open, 1 closed; -1: none
};

struct XAnimationSetRecord {
    std::string name;
    std::vector<XAnimationRecord> animations;
};

struct XModelRecord {
    std::uint32_t ticksPerSecond = 0; // 0: no AnimTicksPerSecond
    std::vector<XMaterialRecord> globalMaterials;
    std::vector<XFrameRecord> frames;
    std::vector<XMeshRecord> topLevelMeshes;
    std::vector<XAnimationSetRecord> animationSets;
};

// The model's body as tokens (no header).
XTokens modelTokens(const XModelRecord& model);

// The whole file in the chosen encoding.
std::vector<std::uint8_t> encodeModel(const XModelRecord& model, const XEncoding& encoding);

// The text form as a string, header included.
std::string modelText(const XModelRecord& model);

} // namespace tessivo::modelgen
