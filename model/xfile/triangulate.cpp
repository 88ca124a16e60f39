/*
 * Fans each polygon into triangles and records its face index per triangle; normal triangles are
 * built in step, or not at all.
 */
#include "model/xfile/xfile.h"

namespace tessivo::xfile {

XTriangles triangulateFaces(const XMesh& mesh) {
    XTriangles result;
    // One face with a different corner count drops the normals of the whole mesh, so normalIndices
    // is either empty or parallel to vertexIndices.
    bool withNormals = mesh.normalFaces.size() == mesh.faces.size() && !mesh.normals.empty();
    for (std::size_t f = 0; withNormals && f < mesh.faces.size(); ++f) {
        withNormals = mesh.normalFaces[f].size() == mesh.faces[f].size();
    }
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const XFace face = mesh.faces[f];
        for (std::size_t i = 1; i + 1 < face.size(); ++i) {
            result.vertexIndices.push_back({face[0], face[i], face[i + 1]});
            if (withNormals) {
                const XFace normals = mesh.normalFaces[f];
                result.normalIndices.push_back({normals[0], normals[i], normals[i + 1]});
            }
            result.sourceFaces.push_back(static_cast<std::uint32_t>(f));
        }
    }
    return result;
}

} // namespace tessivo::xfile
