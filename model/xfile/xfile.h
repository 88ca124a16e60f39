#pragma once
// The DirectX .X file reader: text, binary and MSZIP-compressed files with 32- or 64-bit floats,
// parsed into plain records that keep what the file says (names byte-exact, polygons as written,
// references resolved). Turning them into frames and mesh containers is the hierarchy loader's job.
#include "common/math/math3d.h"
#include "model/xfile/face_list.h"
#include "model/xfile/key_values.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessivo::xfile {

// One Material: diffuse colour with alpha, specular power and colour, emissive colour, and the
// file name of its TextureFilename child ("" when it has none), bytes as written: the text between
// the quotes is not unescaped, so a text file's "tiny\\skin.dds" keeps both backslashes (Windows
// paths treat the pair as one separator).
struct XMaterial {
    std::string name;
    Vec4 faceColor{1, 1, 1, 1};
    float power = 0;
    Vec3 specularColor;
    Vec3 emissiveColor;
    std::string textureFilename;
};

// One SkinWeights record: the frame it names, the influenced vertices with their weights, and the
// bone's offset matrix (rows as stored: row-vector convention).
struct XSkinWeights {
    std::string transformNodeName;
    std::vector<std::uint32_t> vertexIndices;
    std::vector<float> weights;
    Mat4 matrixOffset;
};

// One Mesh with its optional children, indices already checked against their arrays.
struct XMesh {
    std::string name;
    std::vector<Vec3> positions;
    XFaceList faces;                                 // polygons, each >= 3 vertex indices
    std::vector<Vec3> normals;                       // MeshNormals as written (not normalised), or empty
    XFaceList normalFaces;                           // one per face, same corner counts
    std::vector<std::array<float, 2>> textureCoords; // MeshTextureCoords, one per vertex, or empty
    std::vector<Vec4> vertexColors;                  // MeshVertexColors (r, g, b, a) per vertex, or empty;
                                                     // vertices the list leaves out are (1, 1, 1, 1)
    bool hasVertexColors = false;
    std::vector<std::uint32_t> faceMaterials; // MeshMaterialList: one material index per face, or
                                              // empty; a list shorter than the faces repeats its
                                              // last index; every index < max(1, materials.size())
    std::vector<XMaterial> materials;         // inline or resolved by reference, in list order
    bool hasSkinHeader = false;               // XSkinMeshHeader present
    std::uint16_t maxSkinWeightsPerVertex = 0;
    std::uint16_t maxSkinWeightsPerFace = 0;
    std::uint16_t boneCount = 0;
    std::vector<XSkinWeights> skinWeights;
};

// One Frame: its name, FrameTransformMatrix (identity when absent), meshes and child frames in
// file order.
struct XFrame {
    std::string name;
    Mat4 transform;
    std::vector<XMesh> meshes;
    std::vector<XFrame> children;
};

// Key types of AnimationKey; a file's type 3 (16 values) is read as Matrix.
enum class XKeyType : std::uint32_t { Rotation = 0, Scale = 1, Position = 2, Matrix = 4 };

// One key: its time in ticks and its values as written (rotation: w, x, y, z, not normalised;
// scale and position: x, y, z; matrix: 16 values row by row).
struct XTimedKey {
    std::uint32_t time = 0;
    XKeyValues values;
};

// One AnimationKey block.
struct XAnimationKey {
    XKeyType type = XKeyType::Rotation;
    std::vector<XTimedKey> keys;
};

// One Animation: the frame it drives (the { Name } reference) and its key blocks.
struct XAnimation {
    std::string name;
    std::string frameName;
    std::vector<XAnimationKey> keys;
    bool openClosedPresent = false; // AnimationOptions present
    std::uint32_t openClosed = 1;   // 1: closed (loops), 0: open
    std::uint32_t positionQuality = 1;
};

// One AnimationSet.
struct XAnimationSet {
    std::string name;
    std::vector<XAnimation> animations;
};

// A whole file. Meshes outside any frame are kept in topLevelMeshes, in file order.
struct XScene {
    std::vector<XFrame> rootFrames;
    std::vector<XMesh> topLevelMeshes;
    std::vector<XAnimationSet> animationSets;
    std::uint32_t ticksPerSecond = 0; // AnimTicksPerSecond, 0 when the file has none
};

// Result codes (negative = failure), as the platform layer passes them on.
inline constexpr std::int32_t xOk = 0;
inline constexpr std::int32_t xErrorFail = static_cast<std::int32_t>(0x80004005);        // malformed file
inline constexpr std::int32_t xErrorOutOfMemory = static_cast<std::int32_t>(0x8007000E); // allocation refused

// A mesh's polygons split into triangles the way D3DX splits them: a fan from each polygon's first
// corner, (0, i, i + 1) for i = 1 .. n - 2, in face order.
struct XTriangles {
    std::vector<std::array<std::uint32_t, 3>> vertexIndices; // indices into XMesh::positions
    std::vector<std::array<std::uint32_t, 3>> normalIndices; // into XMesh::normals; empty without them
    std::vector<std::uint32_t> sourceFaces;                  // the XMesh::faces entry of each triangle
};

// Triangulates mesh.faces (and mesh.normalFaces alongside); the caller owns the result.
XTriangles triangulateFaces(const XMesh& mesh);

// Parses a whole .X file held in memory into out. Returns xOk, or a failure code with a one-line
// reason in *error (when error is not null); out is then left empty. Never allocates more than the
// remaining bytes can justify.
std::int32_t parseXFile(const std::uint8_t* data, std::size_t length, XScene& out,
                        std::string* error = nullptr);

} // namespace tessivo::xfile
