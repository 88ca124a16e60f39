// The mesh, adjacency, skin and materials the hierarchy loader makes of one parsed mesh record.
#include "model/hierarchy/hierarchy.h"

#include "model/xfile/xfile.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace tessivo {

namespace {

// Marks a position that no corner has given a normal yet. Real normal indices stay below the size
// of the normal list, which facesAreSound checks before addTriangles runs.
constexpr std::uint32_t noNormal = 0xFFFFFFFFu;

Vec4 opaque(Vec3 c) {
    return Vec4{c.x, c.y, c.z, 1.0f};
}

// The face colour brings its own alpha, while specular and emissive get alpha 1 from opaque.
// Nothing is read for ambient, which keeps the default of Vec4.
Material toMaterial(const xfile::XMaterial& m) {
    Material out;
    out.diffuse = m.faceColor;
    out.specular = opaque(m.specularColor);
    out.emissive = opaque(m.emissiveColor);
    out.power = m.power;
    out.textureFilename = m.textureFilename;
    return out;
}

// Material index of polygon p: the list may be shorter than the faces (the last entry repeats).
std::uint32_t polygonMaterial(const xfile::XMesh& source, std::size_t p) {
    // Without a list every polygon takes material 0, which facesAreSound accepts even when the
    // mesh has no materials.
    if (source.faceMaterials.empty()) {
        return 0;
    }
    // A list {0, 2} over five polygons gives 0, 2, 2, 2, 2.
    return p < source.faceMaterials.size() ? source.faceMaterials[p] : source.faceMaterials.back();
}

// Whether every face has three corners or more, a material and indices that name positions (and
// normals, with as many corners); counts the triangles of the fans.
bool facesAreSound(const xfile::XMesh& source, bool hasNormals, std::size_t& triangles) {
    // At least 1, so that index 0 passes for a mesh without materials.
    const std::uint32_t materialLimit =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(source.materials.size()));
    triangles = 0;
    for (std::size_t p = 0; p < source.faces.size(); ++p) {
        const xfile::XFace polygon = source.faces[p];
        // The corner count must be tested before the subtraction below, which would wrap around
        // for a polygon of one corner.
        if (polygon.size() < 3 || polygonMaterial(source, p) >= materialLimit) {
            return false;
        }
        // A fan of n corners has n - 2 triangles: 1 for a triangle, 2 for a quad. addTriangles
        // sizes its arrays by this total and fills them through raw pointers, so both must split
        // polygons the same way.
        triangles += polygon.size() - 2;
        for (std::uint32_t index : polygon) {
            if (index >= source.positions.size()) {
                return false;
            }
        }
        if (hasNormals) {
            // Indexing by p relies on buildLoadedMesh having compared the two face counts before
            // the call.
            const xfile::XFace normals = source.normalFaces[p];
            if (normals.size() != polygon.size()) {
                return false;
            }
            for (std::uint32_t index : normals) {
                if (index >= source.normals.size()) {
                    return false;
                }
            }
        }
    }
    return true;
}

// One vertex per position with its texture coordinates and colour; normals come with the corners.
void addPositionVertices(const xfile::XMesh& source, bool hasUv, bool hasColors, Mesh& mesh) {
    // Vertex v is position v, so the corner indices of the file work as vertex indices unchanged;
    // addTriangles only appends after them.
    mesh.vertices.resize(source.positions.size());
    for (std::size_t v = 0; v < source.positions.size(); ++v) {
        MeshVertex& vertex = mesh.vertices[v];
        vertex.position = source.positions[v];
        if (hasUv) {
            vertex.uv[0] = source.textureCoords[v][0];
            vertex.uv[1] = source.textureCoords[v][1];
        }
        if (hasColors) {
            auto channel = [](float c) {
                // Clamps, then rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, and 1.0
                // becomes 255.5, cut to 255.
                return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
            };
            const Vec4 c = source.vertexColors[v];
            // Packed as 0xAARRGGBB with alpha from w: opaque red (1, 0, 0, 1) gives 0xFFFF0000.
            vertex.diffuse = channel(c.w) << 24 | channel(c.x) << 16 | channel(c.y) << 8 | channel(c.z);
        }
    }
}

// Splits the polygons into fans from their first corners (triangles of them in all). A position
// used with several normals becomes several vertices: the copies follow the positions, numbered in
// the order the corners meet them. Returns the position each copy was made from.
std::vector<std::uint32_t> addTriangles(const xfile::XMesh& source, bool hasNormals, std::size_t triangles,
                                        Mesh& mesh) {
    const std::size_t positions = source.positions.size();
    std::vector<std::uint32_t> normalOf(hasNormals ? positions : 0, noNormal);
    std::unordered_map<std::uint64_t, std::uint32_t> copies; // (position << 32 | normal) -> copy
    std::vector<std::uint32_t> copyPositions;
    // Gives the vertex for one corner. The first normal met at a position goes into the original
    // vertex, and each further distinct normal gets one copy. With 8 positions, position 5 met
    // with normals 2, 7, 2, 7 yields vertices 5, 8, 5, 8.
    auto cornerVertex = [&](std::uint32_t position, std::uint32_t normal) -> std::uint32_t {
        if (!hasNormals) {
            return position;
        }
        if (normalOf[position] == noNormal || normalOf[position] == normal) {
            normalOf[position] = normal;
            mesh.vertices[position].normal = source.normals[normal];
            return position;
        }
        // The index offered is the one a new copy would get at the end of the list; if the pair is
        // already known, emplace keeps the old index.
        auto [it, added] = copies.emplace(static_cast<std::uint64_t>(position) << 32 | normal,
                                          static_cast<std::uint32_t>(mesh.vertices.size()));
        if (added) {
            // Taken by value before push_back, which may move the vertices. Texture coordinates
            // and colour come along; only the normal differs.
            MeshVertex copy = mesh.vertices[position];
            copy.normal = source.normals[normal];
            mesh.vertices.push_back(copy);
            // Entry i must stay in step with vertex positions + i, because buildSkin numbers the
            // copies that way.
            copyPositions.push_back(position);
        }
        return it->second;
    };
    mesh.indices.resize(3 * triangles);
    mesh.attributes.resize(triangles);
    std::uint32_t* index = mesh.indices.data();
    std::uint32_t* attribute = mesh.attributes.data();
    for (std::size_t p = 0; p < source.faces.size(); ++p) {
        const xfile::XFace polygon = source.faces[p];
        // Without normals the polygon itself stands in, so that the corner lookups below have
        // something to index; cornerVertex then ignores the value.
        const xfile::XFace normals = hasNormals ? source.normalFaces[p] : polygon;
        const std::uint32_t material = polygonMaterial(source, p);
        // Corners are resolved one statement at a time because each call may append a vertex, and
        // the calling order decides the numbering.
        const std::uint32_t first = cornerVertex(polygon[0], normals[0]);
        std::uint32_t previous = cornerVertex(polygon[1], normals[1]);
        for (std::size_t k = 2; k < polygon.size(); ++k) {
            // Corners 0, 1, 2, 3 give the triangles (0, 1, 2) and (0, 2, 3), with the winding of
            // the polygon kept.
            const std::uint32_t next = cornerVertex(polygon[k], normals[k]);
            *index++ = first;
            *index++ = previous;
            *index++ = next;
            *attribute++ = material;
            previous = next;
        }
    }
    return copyPositions;
}

// The skin of the mesh: each bone's weighted positions, each followed by the copies made of it in
// their order. Null with E_FAIL for weights that do not match their vertices.
HRESULT buildSkin(const xfile::XMesh& source, const std::vector<std::uint32_t>& copyPositions,
                  std::uint32_t vertexCount, std::shared_ptr<SkinInfo>& out) {
    const std::size_t positions = source.positions.size();
    // The copies of position v: copiesByPosition[copyStart[v]] up to copiesByPosition[copyStart[v + 1]].
    std::vector<std::uint32_t> copyStart(positions + 1, 0);
    // Counts are stored one place up so that the running sum turns them into starts. With 4
    // positions and copies made from {2, 0, 2}, copyStart becomes {0, 1, 1, 3, 3} and
    // copiesByPosition {5, 4, 6}: position 2 owns copies 4 and 6.
    for (std::uint32_t position : copyPositions) {
        ++copyStart[position + 1];
    }
    for (std::size_t v = 1; v <= positions; ++v) {
        copyStart[v] += copyStart[v - 1];
    }
    // A separate write cursor per position; copyStart itself must stay intact for the lookups
    // below.
    std::vector<std::uint32_t> next(copyStart.begin(), copyStart.end() - 1);
    std::vector<std::uint32_t> copiesByPosition(copyPositions.size());
    for (std::size_t i = 0; i < copyPositions.size(); ++i) {
        copiesByPosition[next[copyPositions[i]]++] = static_cast<std::uint32_t>(positions + i);
    }
    auto skin = std::make_shared<SkinInfo>();
    // Includes the copies, since convertToBlendedMesh rejects a skin whose count differs from that
    // of the mesh.
    skin->vertexCount = vertexCount;
    skin->bones.reserve(source.skinWeights.size());
    for (const xfile::XSkinWeights& weights : source.skinWeights) {
        if (weights.vertexIndices.size() != weights.weights.size()) {
            return E_FAIL;
        }
        SkinBone bone;
        bone.name = weights.transformNodeName;
        bone.offset = weights.matrixOffset;
        bone.vertices.reserve(weights.vertexIndices.size());
        bone.weights.reserve(weights.vertexIndices.size());
        for (std::size_t i = 0; i < weights.vertexIndices.size(); ++i) {
            const std::uint32_t v = weights.vertexIndices[i];
            // The file's weights name positions, so the limit is the position count and not
            // vertexCount, which also covers copies.
            if (v >= positions) {
                return E_FAIL;
            }
            bone.vertices.push_back(v);
            bone.weights.push_back(weights.weights[i]);
            // Copies share the weights of their position; otherwise the surface would tear along
            // normal seams when the bones move.
            for (std::uint32_t c = copyStart[v]; c < copyStart[v + 1]; ++c) {
                bone.vertices.push_back(copiesByPosition[c]);
                bone.weights.push_back(weights.weights[i]);
            }
        }
        skin->bones.push_back(std::move(bone));
    }
    out = std::move(skin);
    return S_OK;
}

} // namespace

// Input is checked before anything is built. The skin waits for addTriangles, which settles the
// copies and the final vertex count. On each failure returned here, out is left empty.
HRESULT buildLoadedMesh(const xfile::XMesh& source, LoadedMesh& out) try {
    out = LoadedMesh{};
    const std::size_t positions = source.positions.size();
    const bool hasNormals = !source.normals.empty();
    const bool hasUv = !source.textureCoords.empty();
    const bool hasColors = source.hasVertexColors && !source.vertexColors.empty();
    std::size_t triangles = 0;
    // facesAreSound comes last because it indexes normalFaces by polygon, which needs the size
    // comparison to have passed.
    if ((hasNormals && source.normalFaces.size() != source.faces.size()) ||
        (hasUv && source.textureCoords.size() != positions) ||
        (hasColors && source.vertexColors.size() != positions) ||
        !facesAreSound(source, hasNormals, triangles)) {
        return E_FAIL;
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->components = vertexPosition | (hasNormals ? vertexNormal : 0u) | (hasUv ? vertexTexCoord : 0u) |
                       (hasColors ? vertexDiffuse : 0u);
    addPositionVertices(source, hasUv, hasColors, *mesh);
    const std::vector<std::uint32_t> copyPositions = addTriangles(source, hasNormals, triangles, *mesh);
    if (!source.skinWeights.empty()) {
        const HRESULT result =
            buildSkin(source, copyPositions, static_cast<std::uint32_t>(mesh->vertices.size()), out.skin);
        if (failed(result)) {
            return result;
        }
    }
    out.materials.reserve(source.materials.size());
    for (const xfile::XMaterial& material : source.materials) {
        out.materials.push_back(toMaterial(material));
    }
    // Must read the mesh before it is moved away. Adjacency matches by position, so faces on both
    // sides of a normal seam still count as neighbours.
    out.adjacency = computeAdjacency(*mesh);
    out.mesh = std::move(mesh);
    return S_OK;
} catch (const std::bad_alloc&) {
    // Drops whatever was filled in before memory ran out.
    out = LoadedMesh{};
    return E_OUTOFMEMORY;
}

} // namespace tessivo
