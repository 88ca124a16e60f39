/*
 * Turns model records into one stream of .X tokens, which encodeX then writes in the wanted
 * encoding. modelTokens walks the model from the top, and each helper writes one block, from its
 * begin to its matching end, with the nested blocks inside. The separators matter for the text
 * form: a semicolon closes a member or a structure, and a comma parts the elements of an array.
 * Records are written as they stand, without checks, so the malformed models can pass through with
 * their faults.
 */
#include "tools/modelgen/x_model.h"

#include <algorithm>
#include <set>

namespace tessivo::modelgen {
namespace {

// The first closing semicolon ends the array of 16 numbers, the second the matrix structure around
// it.
void writeMatrix(XTokens& out, const Matrix& m) {
    for (std::size_t i = 0; i < 16; ++i) {
        out.real(m[i]);
        if (i < 15) {
            out.comma();
        }
    }
    out.semicolon().semicolon().lineBreak();
}

// Each colour channel takes its own semicolon and the colour one more, as in "r;g;b;a;;". The face
// colour has four channels, the specular and emissive colours three.
void writeMaterial(XTokens& out, const XMaterialRecord& material) {
    out.begin("Material", material.name);
    for (double c : material.faceColor) {
        out.real(c).semicolon();
    }
    out.semicolon().lineBreak().real(material.power).semicolon().lineBreak();
    for (const Vec3* colour : {&material.specular, &material.emissive}) {
        for (double c : *colour) {
            out.real(c).semicolon();
        }
        out.semicolon().lineBreak();
    }
    if (!material.texture.empty()) {
        out.begin("TextureFilename").string(material.texture).semicolon().lineBreak().end();
    }
    out.end();
}

// Each face carries its own corner count, so triangles, quads and faces with two corners all go
// through here. A triangle reads "3;0,1,17;," and the last one ends in ";;" to close the array.
void writeFaces(XTokens& out, const std::vector<std::vector<std::uint32_t>>& faces) {
    out.dwordMember(static_cast<std::uint32_t>(faces.size()));
    for (std::size_t f = 0; f < faces.size(); ++f) {
        out.integer(static_cast<std::uint32_t>(faces[f].size())).semicolon();
        for (std::size_t i = 0; i < faces[f].size(); ++i) {
            out.integer(faces[f][i]);
            if (i + 1 < faces[f].size()) {
                out.comma();
            }
        }
        out.semicolon();
        (f + 1 < faces.size() ? out.comma() : out.semicolon()).lineBreak();
    }
}

std::vector<double> flatten3(const std::vector<Vec3>& v) {
    std::vector<double> flat;
    for (const Vec3& e : v) {
        flat.insert(flat.end(), e.begin(), e.end());
    }
    return flat;
}

// Writes the skin header and then one block per bone. The header states the most bones on one
// vertex and on one face, so both are counted before anything is written.
void writeSkin(XTokens& out, const XMeshRecord& mesh) {
    // Sets, so a bone that lists the same vertex twice counts once.
    std::vector<std::set<std::size_t>> perVertex(mesh.positions.size());
    for (std::size_t b = 0; b < mesh.skin.size(); ++b) {
        for (std::uint32_t v : mesh.skin[b].vertices) {
            // Vertices past the end are left out of the counts but still written below, which lets
            // a bad skin index reach the file.
            if (v < perVertex.size()) {
                perVertex[v].insert(b);
            }
        }
    }
    std::size_t mostPerVertex = 0;
    for (const auto& bones : perVertex) {
        mostPerVertex = std::max(mostPerVertex, bones.size());
    }
    std::size_t mostPerFace = 0;
    for (const auto& face : mesh.faces) {
        std::set<std::size_t> used;
        for (std::uint32_t corner : face) {
            if (corner < perVertex.size()) {
                // Joins the bones of all corners: corners with {0, 1}, {1, 2} and {1, 2} make 3
                // for the face.
                used.insert(perVertex[corner].begin(), perVertex[corner].end());
            }
        }
        mostPerFace = std::max(mostPerFace, used.size());
    }
    out.begin("XSkinMeshHeader")
        .dwordMember(static_cast<std::uint32_t>(mostPerVertex))
        .dwordMember(static_cast<std::uint32_t>(mostPerFace))
        .dwordMember(static_cast<std::uint32_t>(mesh.skin.size()))
        .end();
    for (const XSkinRecord& bone : mesh.skin) {
        out.begin("SkinWeights").string(bone.frameName).semicolon().lineBreak();
        out.dwordMember(static_cast<std::uint32_t>(bone.vertices.size()));
        // A bone without vertices writes a count of 0 and goes straight on to its matrix.
        // Otherwise the weights must match the vertices in number and order, since only the vertex
        // count is written.
        if (!bone.vertices.empty()) {
            out.dwordArray(bone.vertices);
            for (std::size_t i = 0; i < bone.weights.size(); ++i) {
                out.real(bone.weights[i]);
                if (i + 1 < bone.weights.size()) {
                    out.comma();
                }
            }
            out.semicolon().lineBreak();
        }
        writeMatrix(out, bone.offset);
        out.end();
    }
}

void writeMesh(XTokens& out, const XMeshRecord& mesh) {
    out.begin("Mesh", mesh.name);
    out.dwordMember(static_cast<std::uint32_t>(mesh.positions.size()));
    out.floatStructs(flatten3(mesh.positions), 3);
    writeFaces(out, mesh.faces);
    if (!mesh.normals.empty()) {
        out.begin("MeshNormals").dwordMember(static_cast<std::uint32_t>(mesh.normals.size()));
        out.floatStructs(flatten3(mesh.normals), 3);
        // Normals are held one per vertex, so the mesh's own faces serve as their index list too.
        writeFaces(out, mesh.faces);
        out.end();
    }
    if (!mesh.textureCoords.empty()) {
        std::vector<double> flat;
        for (const Vec2& uv : mesh.textureCoords) {
            flat.insert(flat.end(), uv.begin(), uv.end());
        }
        out.begin("MeshTextureCoords").dwordMember(static_cast<std::uint32_t>(mesh.textureCoords.size()));
        out.floatStructs(flat, 2).end();
    }
    // Face materials index the inline materials first and the references after them, in the order
    // written below. Without either, the whole list is left out, even if faceMaterials has
    // entries.
    const std::size_t materialCount = mesh.materials.size() + mesh.materialReferences.size();
    if (materialCount > 0) {
        out.begin("MeshMaterialList").dwordMember(static_cast<std::uint32_t>(materialCount));
        out.dwordMember(static_cast<std::uint32_t>(mesh.faceMaterials.size()));
        if (mesh.faceMaterials.empty()) {
            // An empty index list still needs its closing semicolon.
            out.semicolon().lineBreak();
        } else {
            out.dwordArray(mesh.faceMaterials);
        }
        for (const XMaterialRecord& material : mesh.materials) {
            writeMaterial(out, material);
        }
        for (const std::string& reference : mesh.materialReferences) {
            out.reference(reference);
        }
        out.end();
    }
    if (!mesh.skin.empty()) {
        writeSkin(out, mesh);
    }
    out.end();
}

// The transform comes before the meshes and child frames. Children are written inside their
// parent's block, and this nesting is what records the tree.
void writeFrame(XTokens& out, const XFrameRecord& frame) {
    out.begin("Frame", frame.name);
    out.begin("FrameTransformMatrix");
    writeMatrix(out, frame.transform);
    out.end();
    for (const XMeshRecord& mesh : frame.meshes) {
        writeMesh(out, mesh);
    }
    for (const XFrameRecord& child : frame.children) {
        writeFrame(out, child);
    }
    out.end();
}

// The kind goes into the file as its enum value, so those values are part of the format and can't
// be renumbered. values is one flat list and must hold perKey numbers for each time; rotation key
// 2 reads entries 8 to 11. A key looks like "480;4;w,x,y,z;;," and the last one ends in ";;;".
void writeKeys(XTokens& out, const XKeyRecord& keys) {
    const std::size_t perKey = keys.kind == XKeyKind::Rotation ? 4 : keys.kind == XKeyKind::Matrix ? 16 : 3;
    out.begin("AnimationKey").dwordMember(static_cast<std::uint32_t>(keys.kind));
    out.dwordMember(static_cast<std::uint32_t>(keys.times.size()));
    for (std::size_t k = 0; k < keys.times.size(); ++k) {
        out.integer(keys.times[k]).semicolon().integer(static_cast<std::uint32_t>(perKey)).semicolon();
        for (std::size_t i = 0; i < perKey; ++i) {
            out.real(keys.values[k * perKey + i]);
            if (i + 1 < perKey) {
                out.comma();
            }
        }
        out.semicolon().semicolon();
        (k + 1 < keys.times.size() ? out.comma() : out.semicolon()).lineBreak();
    }
    out.end();
}

void writeAnimationSet(XTokens& out, const XAnimationSetRecord& set) {
    out.begin("AnimationSet", set.name);
    for (const XAnimationRecord& animation : set.animations) {
        out.begin("Animation", animation.name);
        // Ties the animation to its frame by name, which is why the frame names must match
        // exactly.
        out.reference(animation.frameName);
        for (const XKeyRecord& keys : animation.keys) {
            writeKeys(out, keys);
        }
        // A negative openClosed means no options block at all, and the test also keeps it from
        // being cast to a huge unsigned number.
        if (animation.openClosed >= 0) {
            out.begin("AnimationOptions")
                .dwordMember(static_cast<std::uint32_t>(animation.openClosed))
                .dwordMember(1)
                .end();
        }
        out.end();
    }
    out.end();
}

} // namespace

Matrix identityMatrix() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The translation sits in the last row, entries 12 to 14, which is the layout for row vectors
// multiplied from the left.
Matrix translationMatrix(const Vec3& t) {
    Matrix m = identityMatrix();
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    return m;
}

// Things come before what refers to them: global materials ahead of the meshes that name them, and
// frames ahead of the animation sets. A tick rate of 0 writes no AnimTicksPerSecond block.
XTokens modelTokens(const XModelRecord& model) {
    XTokens out;
    if (model.ticksPerSecond > 0) {
        out.begin("AnimTicksPerSecond").dwordMember(model.ticksPerSecond).end();
    }
    for (const XMaterialRecord& material : model.globalMaterials) {
        writeMaterial(out, material);
    }
    for (const XFrameRecord& frame : model.frames) {
        writeFrame(out, frame);
    }
    for (const XMeshRecord& mesh : model.topLevelMeshes) {
        writeMesh(out, mesh);
    }
    for (const XAnimationSetRecord& set : model.animationSets) {
        writeAnimationSet(out, set);
    }
    return out;
}

// All encodings start from the same tokens, so files of one model differ in form and number
// precision but not in structure.
std::vector<std::uint8_t> encodeModel(const XModelRecord& model, const XEncoding& encoding) {
    return encodeX(modelTokens(model), encoding);
}

// Uses the encoding a default XEncoding stands for and copies its bytes one for one into the
// string.
std::string modelText(const XModelRecord& model) {
    const std::vector<std::uint8_t> bytes = encodeModel(model, XEncoding{});
    return std::string(bytes.begin(), bytes.end());
}

} // namespace tessivo::modelgen
