/*
 * Makes the generated figures for the benchmarks and turns them into .X file bytes. A spec goes
 * through generateFigure into a model record, which is edited in memory (textures cleared,
 * rotation and position keys merged into matrices) before encodeNamed serialises it. No state is
 * kept between calls.
 */
#include "bench/support/bench_models.h"

#include "tools/modelgen/model_files.h"

namespace tessivo::benchmodels {

modelgen::FigureSpec tinySizedSpec() {
    modelgen::FigureSpec spec;
    spec.vertices = 4884;
    spec.bones = 35;
    spec.influences = 4;
    spec.animationSets = 4;
    spec.keys = 40;
    spec.materials = 1;
    spec.prefix = "figure";
    return spec;
}

modelgen::FigureSpec largeSpec() {
    modelgen::FigureSpec spec;
    spec.vertices = 20000;
    spec.bones = 40;
    spec.influences = 4;
    spec.animationSets = 2;
    spec.keys = 600;
    spec.materials = 2;
    return spec;
}

void useMatrixKeys(modelgen::XModelRecord& model) {
    for (modelgen::XAnimationSetRecord& set : model.animationSets) {
        for (modelgen::XAnimationRecord& animation : set.animations) {
            const modelgen::XKeyRecord* rotation = nullptr;
            const modelgen::XKeyRecord* position = nullptr;
            for (const modelgen::XKeyRecord& keys : animation.keys) {
                // If an animation holds several key records of one kind, the last one wins.
                rotation = keys.kind == modelgen::XKeyKind::Rotation ? &keys : rotation;
                position = keys.kind == modelgen::XKeyKind::Position ? &keys : position;
            }
            // The two tracks are paired by index, so both must exist with equal key counts;
            // otherwise the animation keeps its keys. The times themselves are not compared: the
            // rotation's are used.
            if (!rotation || !position || rotation->times.size() != position->times.size()) {
                continue;
            }
            modelgen::XKeyRecord matrices{modelgen::XKeyKind::Matrix, rotation->times, {}};
            for (std::size_t k = 0; k < rotation->times.size(); ++k) {
                // Unit quaternion (w, x, y, z) to a row-vector rotation matrix.
                const double w = rotation->values[4 * k], x = rotation->values[4 * k + 1],
                             y = rotation->values[4 * k + 2], z = rotation->values[4 * k + 3];
                // A quarter turn about z (w = z = 0.7071) gives the first row 0, 1, 0, 0, so x
                // turns into y.
                const double* t = &position->values[3 * k];
                const double m[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0,
                                      2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0,
                                      2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0,
                                      t[0], t[1], t[2], 1};
                matrices.values.insert(matrices.values.end(), m, m + 16);
            }
            // Drops the scale keys too. rotation and position point into this vector, so they must
            // not be read after the assignment.
            animation.keys = {matrices};
        }
    }
}

modelgen::XModelRecord withoutTextures(modelgen::XModelRecord model) {
    std::vector<modelgen::XFrameRecord*> frames;
    for (modelgen::XFrameRecord& frame : model.frames) {
        // The pointers lead into the by-value copy, so the caller's model stays untouched. They
        // remain valid because the walk clears strings but never resizes a frame list.
        frames.push_back(&frame);
    }
    while (!frames.empty()) {
        modelgen::XFrameRecord* frame = frames.back();
        frames.pop_back();
        for (modelgen::XMeshRecord& mesh : frame->meshes) {
            for (modelgen::XMaterialRecord& material : mesh.materials) {
                material.texture.clear();
            }
        }
        for (modelgen::XFrameRecord& child : frame->children) {
            frames.push_back(&child);
        }
    }
    return model;
}

modelgen::XModelRecord largeMatrixKeyModel() {
    modelgen::XModelRecord model = withoutTextures(modelgen::generateFigure(largeSpec()).model);
    useMatrixKeys(model);
    return model;
}

std::vector<std::uint8_t> encodeNamed(const modelgen::XModelRecord& model, const char* encoding) {
    modelgen::XEncoding chosen;
    if (!modelgen::parseEncodingName(encoding, chosen)) {
        return {};
    }
    return modelgen::encodeModel(model, chosen);
}

} // namespace tessivo::benchmodels
