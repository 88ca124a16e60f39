/*
 * Reads the bodies of Mesh and Material objects. parseMesh takes vertices and faces first, because
 * the parsers for normals, texture coordinates, colours, materials and skin weights check their
 * counts or indices against them; it then hands each known child to its parser, which fills
 * further fields of the same XMesh. Named materials are gathered in the context as they are read,
 * so material lists anywhere later in the file can copy them by name.
 */
#include "model/xfile/parse_context.h"

#include <limits>

namespace tessivo::xfile {
namespace {

Vec3 readVector(ParseContext& context, const char* what) {
    float xyz[3];
    readFloats(context, xyz, 3, what);
    return Vec3{xyz[0], xyz[1], xyz[2]};
}

// Reads nFaces polygons (count, then that many indices below indexLimit).
XFaceList readFaces(ParseContext& context, std::uint32_t indexLimit, const char* what) {
    const std::uint32_t faceCount = readDword(context, what);
    checkCount(context, faceCount, 4, what); // a corner count and at least three indices
    XFaceList faces;
    // Sized for triangles, the smallest faces accepted; lists with larger faces simply grow. 12
    // faces reserve 36 corners.
    faces.reserve(faceCount, 3 * static_cast<std::size_t>(faceCount));
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint32_t corners = readDword(context, what);
        if (corners < 3) {
            failAt(context, std::string(what) + " " + std::to_string(f) + " has " + std::to_string(corners) +
                                " corners");
        }
        // The test on the face count assumed three corners, so a larger claim is checked again
        // before addFace allocates for it.
        checkCount(context, corners, 1, what);
        // The pointer lasts only until the next addFace, so the indices are read, and any bad one
        // reported, within this turn of the loop.
        std::uint32_t* indices = faces.addFace(corners);
        const std::size_t bad = readIndices(context, indices, corners, indexLimit, what);
        // The result equals corners when all indices are in range. For indices 0 8 2 and a limit
        // of 8 it is 1, and the error names index 8 of 8.
        if (bad < corners) {
            failAt(context, std::string(what) + " " + std::to_string(f) + " uses index " +
                                std::to_string(indices[bad]) + " of " + std::to_string(indexLimit));
        }
    }
    return faces;
}

// Normals have face lists of their own, whose indices count normals, not vertices. Face f there
// belongs to face f of the mesh, so the mesh's faces must already be read.
void parseNormals(ParseContext& context, XMesh& mesh) {
    const std::uint32_t count = readDword(context, "MeshNormals count");
    checkCount(context, count, 3, "MeshNormals");
    mesh.normals.resize(count);
    for (Vec3& n : mesh.normals) {
        n = readVector(context, "normal");
    }
    mesh.normalFaces = readFaces(context, count, "normal face");
    if (mesh.normalFaces.size() != mesh.faces.size()) {
        failAt(context, "MeshNormals has " + std::to_string(mesh.normalFaces.size()) + " faces, the mesh " +
                            std::to_string(mesh.faces.size()));
    }
    // With equal corner counts, corner k of a face finds its normal at corner k of the normal
    // face.
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        if (mesh.normalFaces[f].size() != mesh.faces[f].size()) {
            failAt(context, "normal face " + std::to_string(f) + " has another corner count than its face");
        }
    }
    skipRemainingChildren(context);
}

void parseTextureCoords(ParseContext& context, XMesh& mesh) {
    const std::uint32_t count = readDword(context, "MeshTextureCoords count");
    // Coordinates carry no index and belong to vertices by position, so the two counts must be
    // equal.
    if (count != mesh.positions.size()) {
        failAt(context, "MeshTextureCoords has " + std::to_string(count) + " coordinates for " +
                            std::to_string(mesh.positions.size()) + " vertices");
    }
    checkCount(context, count, 2, "MeshTextureCoords");
    mesh.textureCoords.resize(count);
    for (auto& uv : mesh.textureCoords) {
        readFloats(context, uv.data(), 2, "texture coordinate");
    }
    skipRemainingChildren(context);
}

void parseVertexColors(ParseContext& context, XMesh& mesh) {
    const std::uint32_t count = readDword(context, "MeshVertexColors count");
    // An entry is a vertex index and four colour components, five numbers. The number of entries
    // need not match the vertices.
    checkCount(context, count, 5, "MeshVertexColors");
    // Vertices the list leaves out stay opaque white.
    mesh.vertexColors.assign(mesh.positions.size(), Vec4{1, 1, 1, 1});
    mesh.hasVertexColors = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t index = readDword(context, "vertex colour index");
        if (index >= mesh.positions.size()) {
            failAt(context, "vertex colour for vertex " + std::to_string(index) + " of " +
                                std::to_string(mesh.positions.size()));
        }
        // If a vertex is listed twice, the later colour replaces the earlier one.
        Vec4& c = mesh.vertexColors[index];
        c.x = readFloat(context, "vertex colour");
        c.y = readFloat(context, "vertex colour");
        c.z = readFloat(context, "vertex colour");
        c.w = readFloat(context, "vertex colour");
    }
    skipRemainingChildren(context);
}

// The first material of a given name wins. The pointer leads into namedMaterials, so it must be
// used before another material is parsed, which may move the vector's elements.
const XMaterial* findMaterial(ParseContext& context, const std::string& name) {
    for (const XMaterial& material : context.namedMaterials) {
        chargeSearch(context);
        if (material.name == name) {
            return &material;
        }
    }
    return nullptr;
}

void parseMaterialList(ParseContext& context, XMesh& mesh) {
    const std::uint32_t declared = readDword(context, "MeshMaterialList material count");
    const std::uint32_t indexCount = readDword(context, "MeshMaterialList face count");
    checkCount(context, indexCount, 1, "MeshMaterialList");
    std::vector<std::uint32_t> indices(indexCount);
    // No limit can be applied yet, because the materials follow as children; the range is checked
    // at the end. The returned place is ignored since no value can reach anyDword.
    readIndices(context, indices.data(), indices.size(), anyDword, "face material index");
    std::string childTemplate;
    std::string childName;
    while (nextChild(context, childTemplate, childName)) {
        if (childTemplate == "Material") {
            XMaterial material;
            material.name = childName;
            parseMaterial(context, material);
            mesh.materials.push_back(std::move(material));
        } else if (childTemplate.empty()) {
            const XMaterial* material = findMaterial(context, childName);
            if (material == nullptr) {
                failAt(context, "material reference '" + childName + "' names no material");
            }
            // Charged before the copy, so a long list of references to one large material cannot
            // grow the scene past the budget.
            spendCopyBudget(context, materialCost(*material), childName);
            mesh.materials.push_back(*material);
        } else {
            enterObject(context);
            skipObjectBody(context);
            leaveObject(context);
        }
    }
    (void)declared; // the materials given are what the faces index; the count is advisory
    // Fewer indices than faces: the last one stands for the remaining faces (a single "0" covers
    // the whole mesh); extra indices are dropped.
    mesh.faceMaterials.assign(mesh.faces.size(), indices.empty() ? 0 : indices.back());
    // Overwrites the fill value wherever the file gives an index. For four faces and indices 0 1,
    // the fill is 1 1 1 1 and the result 0 1 1 1.
    for (std::size_t f = 0; f < mesh.faces.size() && f < indices.size(); ++f) {
        mesh.faceMaterials[f] = indices[f];
    }
    // A list without materials leaves the mesh to the loader's default material, index 0.
    const std::size_t limit = mesh.materials.empty() ? 1 : mesh.materials.size();
    // Runs on the final assignment, so surplus indices that were dropped are not checked, while a
    // bad last index is caught if it was spread over faces. Without materials only index 0 passes.
    for (std::size_t f = 0; f < mesh.faceMaterials.size(); ++f) {
        if (mesh.faceMaterials[f] >= limit) {
            failAt(context, "face " + std::to_string(f) + " uses material " +
                                std::to_string(mesh.faceMaterials[f]) + " of " +
                                std::to_string(mesh.materials.size()));
        }
    }
}

void parseSkinHeader(ParseContext& context, XMesh& mesh) {
    std::uint32_t values[3];
    for (std::uint32_t& value : values) {
        value = readDword(context, "XSkinMeshHeader");
        // 65,535 is accepted and 65,536 refused, so the narrowing casts below lose nothing.
        if (value > std::numeric_limits<std::uint16_t>::max()) {
            failAt(context, "XSkinMeshHeader value " + std::to_string(value) + " does not fit a WORD");
        }
    }
    mesh.hasSkinHeader = true;
    mesh.maxSkinWeightsPerVertex = static_cast<std::uint16_t>(values[0]);
    mesh.maxSkinWeightsPerFace = static_cast<std::uint16_t>(values[1]);
    mesh.boneCount = static_cast<std::uint16_t>(values[2]);
    skipRemainingChildren(context);
}

void parseSkinWeights(ParseContext& context, XMesh& mesh) {
    XSkinWeights skin;
    skin.transformNodeName = readString(context, "SkinWeights frame name");
    const std::uint32_t count = readDword(context, "SkinWeights count");
    // Each entry needs an index and a weight, two numbers.
    checkCount(context, count, 2, "SkinWeights");
    skin.vertexIndices.resize(count);
    // All the indices come first and all the weights after them, so the two arrays are parallel:
    // weights[i] applies to vertexIndices[i].
    const std::size_t bad =
        readIndices(context, skin.vertexIndices.data(), count, mesh.positions.size(), "skin vertex index");
    if (bad < count) {
        failAt(context, "skin weight for vertex " + std::to_string(skin.vertexIndices[bad]) + " of " +
                            std::to_string(mesh.positions.size()));
    }
    skin.weights.resize(count);
    readFloats(context, skin.weights.data(), count, "skin weight");
    skin.matrixOffset = readMatrix(context, "SkinWeights offset matrix");
    // A mesh may hold several SkinWeights objects; each adds one entry for the node it names.
    mesh.skinWeights.push_back(std::move(skin));
    skipRemainingChildren(context);
}

} // namespace

// Eleven numbers come in fixed order before any child: four of face colour, the power, three
// specular and three emissive. Top-level materials and those inside a material list both pass
// through here.
void parseMaterial(ParseContext& context, XMaterial& material) {
    enterObject(context);
    material.faceColor.x = readFloat(context, "Material colour");
    material.faceColor.y = readFloat(context, "Material colour");
    material.faceColor.z = readFloat(context, "Material colour");
    material.faceColor.w = readFloat(context, "Material colour");
    material.power = readFloat(context, "Material power");
    material.specularColor = readVector(context, "Material specular colour");
    material.emissiveColor = readVector(context, "Material emissive colour");
    std::string childTemplate;
    std::string childName;
    while (nextChild(context, childTemplate, childName)) {
        // Both spellings are accepted. If a material has more than one such child, the last name
        // stays.
        if (childTemplate == "TextureFilename" || childTemplate == "TextureFileName") {
            enterObject(context);
            material.textureFilename = readString(context, "TextureFilename");
            skipRemainingChildren(context);
            leaveObject(context);
        } else if (!childTemplate.empty()) {
            enterObject(context);
            skipObjectBody(context);
            leaveObject(context);
        }
    }
    // Stored only after the children are read, so copies made for references include the texture
    // name. An unnamed material could not be referenced and is not kept.
    if (!material.name.empty()) {
        context.namedMaterials.push_back(material);
    }
    leaveObject(context);
}

void parseMesh(ParseContext& context, XMesh& mesh) {
    enterObject(context);
    const std::uint32_t vertexCount = readDword(context, "Mesh vertex count");
    checkCount(context, vertexCount, 3, "Mesh vertex list");
    mesh.positions.resize(vertexCount);
    for (Vec3& p : mesh.positions) {
        p = readVector(context, "vertex");
    }
    // Vertex indices must be below vertexCount, so a mesh without vertices can only have an empty
    // face list.
    mesh.faces = readFaces(context, vertexCount, "face");

    std::string childTemplate;
    std::string childName;
    while (nextChild(context, childTemplate, childName)) {
        if (childTemplate.empty()) {
            continue; // references inside a mesh carry nothing the records keep
        }
        // Entered only once a reference is ruled out, as a reference has no body to leave. The
        // child parsers below rely on this and do not count the level themselves.
        enterObject(context);
        if (childTemplate == "MeshNormals") {
            parseNormals(context, mesh);
        } else if (childTemplate == "MeshTextureCoords") {
            parseTextureCoords(context, mesh);
        } else if (childTemplate == "MeshVertexColors") {
            parseVertexColors(context, mesh);
        } else if (childTemplate == "MeshMaterialList") {
            parseMaterialList(context, mesh);
        } else if (childTemplate == "XSkinMeshHeader") {
            parseSkinHeader(context, mesh);
        } else if (childTemplate == "SkinWeights") {
            parseSkinWeights(context, mesh);
        } else {
            // Reads past the unknown child's '}', so that the next nextChild call looks at the
            // mesh's own level again.
            skipObjectBody(context);
        }
        leaveObject(context);
    }
    leaveObject(context);
}

} // namespace tessivo::xfile
