/*
 * Turns the bytes of an .X file into an XScene: the header is checked, a compressed body inflated,
 * and the top-level objects are then read in file order and appended to the scene. Frames are read
 * recursively, and a { Name } inside one is resolved by copying a finished frame or mesh, within
 * budgets set from the body's size. Failures below parseXFile travel as exceptions; it alone turns
 * them into a result code and a reason, and empties the scene.
 */
#include "model/xfile/mszip.h"
#include "model/xfile/parse_context.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace tessivo::xfile {
namespace {

constexpr std::size_t headerSize = 16;

struct FileHeader {
    bool binary = false;
    bool compressed = false;
    bool doubles = false;
};

// Reads the signature at offset 0, the format at 8 and the float size at 12, each four bytes. The
// four bytes at offset 4 are not examined.
FileHeader readFileHeader(const std::uint8_t* data, std::size_t length) {
    if (length < headerSize) {
        throw XFormatError("file of " + std::to_string(length) + " bytes is shorter than the .X header");
    }
    if (std::memcmp(data, "xof ", 4) != 0) {
        throw XFormatError("not an .X file (no \"xof \" signature)");
    }
    FileHeader header;
    const std::string format(reinterpret_cast<const char*>(data) + 8, 4);
    if (format == "txt " || format == "tzip") {
        header.binary = false;
    } else if (format == "bin " || format == "bzip") {
        header.binary = true;
    } else {
        throw XFormatError("unknown .X format \"" + format + "\"");
    }
    // Only the four accepted formats get here, and of these just "tzip" and "bzip" have 'z' as
    // their second letter.
    header.compressed = format[1] == 'z';
    const std::string floatSize(reinterpret_cast<const char*>(data) + 12, 4);
    if (floatSize == "0064") {
        header.doubles = true;
    } else if (floatSize != "0032") {
        throw XFormatError("unknown float size \"" + floatSize + "\"");
    }
    return header;
}

// --- references: { Name } inside a frame instances a frame or mesh parsed earlier ---

std::uint64_t meshCost(const XMesh& mesh) {
    // The leading 1 gives even a nameless, empty mesh a cost. A mesh named "Body" with 8 positions
    // and 12 triangles, and nothing else, costs 1 + 4 + 8 + 36 = 49.
    std::uint64_t cost = 1 + mesh.name.size() + mesh.positions.size() + mesh.normals.size() +
                         mesh.textureCoords.size() + mesh.vertexColors.size() + mesh.faceMaterials.size() +
                         mesh.faces.cornerCount() + mesh.normalFaces.cornerCount();
    for (const XMaterial& material : mesh.materials) {
        cost += materialCost(material);
    }
    for (const XSkinWeights& skin : mesh.skinWeights) {
        cost += 1 + skin.transformNodeName.size() + skin.vertexIndices.size();
    }
    return cost;
}

// Covers the whole subtree, because copying a frame copies its meshes and children too.
std::uint64_t frameCost(const XFrame& frame) {
    std::uint64_t cost = 1 + frame.name.size();
    for (const XMesh& mesh : frame.meshes) {
        cost += meshCost(mesh);
    }
    for (const XFrame& child : frame.children) {
        cost += frameCost(child);
    }
    return cost;
}

// Searches depth first and tests a frame before its children, so of several frames with one name
// the first in that order is found. Each frame visited is charged to the search budget.
const XFrame* findFrameIn(ParseContext& context, const std::vector<XFrame>& frames, const std::string& name) {
    for (const XFrame& frame : frames) {
        chargeSearch(context);
        if (frame.name == name) {
            return &frame;
        }
        if (const XFrame* found = findFrameIn(context, frame.children, name)) {
            return found;
        }
    }
    return nullptr;
}

const XMesh* findMeshIn(ParseContext& context, const std::vector<XMesh>& meshes, const std::string& name) {
    for (const XMesh& mesh : meshes) {
        chargeSearch(context);
        if (mesh.name == name) {
            return &mesh;
        }
    }
    return nullptr;
}

// Looks through a frame's own meshes before those of its children. The frame itself is charged as
// well, so a deep tree without meshes still uses up budget.
const XMesh* findMeshIn(ParseContext& context, const std::vector<XFrame>& frames, const std::string& name) {
    for (const XFrame& frame : frames) {
        chargeSearch(context);
        if (const XMesh* found = findMeshIn(context, frame.meshes, name)) {
            return found;
        }
        if (const XMesh* found = findMeshIn(context, frame.children, name)) {
            return found;
        }
    }
    return nullptr;
}

// Completed frames only: earlier top-level frames, then the finished children of the open frames.
const XFrame* findCompletedFrame(ParseContext& context, const std::string& name) {
    // A top-level frame joins rootFrames only once it is parsed, so a frame still being read
    // cannot be found here.
    if (const XFrame* found = findFrameIn(context, context.scene->rootFrames, name)) {
        return found;
    }
    // Only the children of open frames are searched, not the open frames themselves; a frame
    // therefore cannot be copied into itself or its descendants while it is incomplete.
    for (const XFrame* open : context.openFrames) {
        if (const XFrame* found = findFrameIn(context, open->children, name)) {
            return found;
        }
    }
    return nullptr;
}

const XMesh* findCompletedMesh(ParseContext& context, const std::string& name) {
    if (const XMesh* found = findMeshIn(context, context.scene->topLevelMeshes, name)) {
        return found;
    }
    if (const XMesh* found = findMeshIn(context, context.scene->rootFrames, name)) {
        return found;
    }
    // Meshes already finished in an open frame can be referenced, though the frame around them
    // cannot yet.
    for (const XFrame* open : context.openFrames) {
        if (const XMesh* found = findMeshIn(context, open->meshes, name)) {
            return found;
        }
        if (const XMesh* found = findMeshIn(context, open->children, name)) {
            return found;
        }
    }
    return nullptr;
}

void addReference(ParseContext& context, XFrame& frame, const std::string& name) {
    // Frames are tried first, so a frame hides a mesh of the same name.
    if (const XFrame* referenced = findCompletedFrame(context, name)) {
        // Charged before the copy is made, so a reference that exceeds the budget allocates
        // nothing.
        spendCopyBudget(context, frameCost(*referenced), name);
        // The source may itself lie in frame.children. push_back copes with that, but the growth
        // can move the element, so referenced must not be used afterwards.
        frame.children.push_back(*referenced);
    } else if (const XMesh* mesh = findCompletedMesh(context, name)) {
        spendCopyBudget(context, meshCost(*mesh), name);
        frame.meshes.push_back(*mesh);
    } else {
        failAt(context, "reference '" + name + "' names no frame or mesh defined before it");
    }
}

void parseFrame(ParseContext& context, XFrame& frame) {
    enterObject(context);
    // The stored pointer stays good because the frame is a local of the caller, moved into its
    // parent's list only after this call has popped it. If an exception skips the pop, the whole
    // context is discarded with it.
    context.openFrames.push_back(&frame);
    std::string childTemplate;
    std::string childName;
    while (nextChild(context, childTemplate, childName)) {
        if (childTemplate.empty()) {
            addReference(context, frame, childName);
        } else if (childTemplate == "FrameTransformMatrix") {
            // The level is counted here because the matrix has no parser of its own; parseFrame
            // and parseMesh count theirs themselves, and entering twice would halve the permitted
            // depth.
            enterObject(context);
            frame.transform = readMatrix(context, "FrameTransformMatrix");
            skipRemainingChildren(context);
            leaveObject(context);
        } else if (childTemplate == "Frame") {
            XFrame child;
            child.name = childName;
            parseFrame(context, child);
            frame.children.push_back(std::move(child));
        } else if (childTemplate == "Mesh") {
            XMesh mesh;
            mesh.name = childName;
            parseMesh(context, mesh);
            frame.meshes.push_back(std::move(mesh));
        } else {
            enterObject(context);
            skipObjectBody(context);
            leaveObject(context);
        }
    }
    // Must come before the return, since the caller then moves the frame and the pointer would
    // name an emptied one.
    context.openFrames.pop_back();
    leaveObject(context);
}

// Skips a template declaration: its name, then the braced body.
void skipTemplate(ParseContext& context) {
    const Token name = nextToken(context.tokens);
    if (name.kind != TokenKind::Name) {
        failAt(context, "template without a name");
    }
    const Token open = nextToken(context.tokens);
    if (open.kind != TokenKind::OpenBrace) {
        failAt(context, "template '" + std::string(name.text) + "' without '{'");
    }
    // Declarations are not used to interpret the data; the parsers have the layouts of the
    // templates they know built in.
    skipObjectBody(context);
}

void parseTopLevel(ParseContext& context) {
    XScene& scene = *context.scene;
    for (;;) {
        skipSeparators(context);
        const Token token = nextToken(context.tokens);
        if (token.kind == TokenKind::End) {
            return;
        }
        if (token.kind == TokenKind::Template) {
            skipTemplate(context);
            continue;
        }
        if (token.kind == TokenKind::OpenBrace) {
            skipObjectBody(context); // a top-level reference instances nothing
            continue;
        }
        if (token.kind != TokenKind::Name) {
            failAt(context, "expected a data object at the top level");
        }
        const std::string identifier(token.text);
        const std::string name = readObjectHeader(context, identifier.c_str());
        if (identifier == "Frame") {
            XFrame frame;
            frame.name = name;
            parseFrame(context, frame);
            scene.rootFrames.push_back(std::move(frame));
        } else if (identifier == "Mesh") {
            XMesh mesh;
            mesh.name = name;
            parseMesh(context, mesh);
            scene.topLevelMeshes.push_back(std::move(mesh));
        } else if (identifier == "Material") {
            // The local is dropped at the end of this branch. parseMaterial itself keeps a copy in
            // namedMaterials if the material has a name; an unnamed one is read and forgotten.
            XMaterial material; // kept only for references from MeshMaterialList
            material.name = name;
            parseMaterial(context, material);
        } else if (identifier == "AnimationSet") {
            XAnimationSet set;
            set.name = name;
            parseAnimationSet(context, set);
            scene.animationSets.push_back(std::move(set));
        } else if (identifier == "AnimTicksPerSecond") {
            enterObject(context);
            scene.ticksPerSecond = readDword(context, "AnimTicksPerSecond");
            skipRemainingChildren(context);
            leaveObject(context);
        } else {
            // An unknown object is still counted as a level and read to its '}', so that the next
            // token starts a new top-level object.
            enterObject(context);
            skipObjectBody(context);
            leaveObject(context);
        }
    }
}

void parseWholeFile(const std::uint8_t* data, std::size_t length, XScene& scene) {
    const FileHeader header = readFileHeader(data, length);
    // Declared outside the branch because body points into it once the data is inflated.
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* body = data + headerSize;
    // Cannot wrap, as readFileHeader has refused files shorter than the header.
    std::size_t bodyLength = length - headerSize;
    if (header.compressed) {
        std::string error;
        if (!inflateMsZip(body, bodyLength, inflated, error)) {
            throw XFormatError(error);
        }
        body = inflated.data();
        bodyLength = inflated.size();
    }
    ParseContext context;
    context.tokens = makeTokenReader(body, bodyLength, header.binary, header.doubles);
    context.scene = &scene;
    // Both budgets follow the inflated size. A body of 1,000 bytes allows copies costing 1,000 and
    // 1,016,000 visited records; the fixed million leaves small files room. Widening before the
    // multiplication avoids overflow where size_t has 32 bits.
    context.copyBudget = bodyLength;
    context.searchBudget = 16 * static_cast<std::uint64_t>(bodyLength) + 1'000'000;
    parseTopLevel(context);
}

} // namespace

std::int32_t parseXFile(const std::uint8_t* data, std::size_t length, XScene& out, std::string* error) {
    out = XScene{};
    std::string reason;
    std::int32_t result = xOk;
    try {
        // A null pointer with length 0 passes this test and is refused as too short by
        // readFileHeader, before any byte is read.
        if (data == nullptr && length > 0) {
            throw XFormatError("no data");
        }
        parseWholeFile(data, length, out);
    } catch (const XFormatError& e) {
        reason = e.what();
        result = xErrorFail;
    } catch (const std::bad_alloc&) {
        reason = "out of memory while reading the file";
        // Containers throw length_error when asked for more than they could ever hold, so it is
        // reported like a failed allocation.
        result = xErrorOutOfMemory;
    } catch (const std::length_error&) {
        reason = "out of memory while reading the file";
        result = xErrorOutOfMemory;
    }
    if (result != xOk) {
        // Objects parsed before the failure are dropped, so the caller gets a complete scene or an
        // empty one.
        out = XScene{};
    }
    // The text is optional. On success it is set to an empty string, which clears any message from
    // an earlier call.
    if (error != nullptr) {
        *error = reason;
    }
    return result;
}

} // namespace tessivo::xfile
