#pragma once
// Effects: named techniques whose passes are GLSL 330 programs, and named parameters (matrices,
// vectors, ints, textures) kept by the effect and sent to the pass's program on beginPass and
// commitChanges.
//
// GLSL conventions: a parameter reaches the uniform of the same name (a float3 uniform takes the
// first three components of a vector); a sampler uniform is fed by the texture parameter its
// GfxSamplerDesc names; vertex inputs are a_position, a_blendWeights, a_blendIndices, a_normal,
// a_diffuse, a_uv and the colour output o_color; vertex shaders pass their clip position through
// tessivoClipPosition. Matrices go up row by row as they are, so `M * v` in GLSL is p x M.
#include "platform/gfx/device.h"
#include "common/result/result.h"
#include "platform/gfx/texture.h"
#include "common/math/math3d.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessivo {

// Kinds of effect parameters.
enum class GfxParamType { Matrix, MatrixArray, Vector, VectorArray, Int, Texture };

// One parameter: its name, kind, element count (arrays) and initial value (floats: 16 per matrix or
// 4 per vector, missing ones 0).
struct GfxEffectParamDesc {
    std::string name;
    GfxParamType type = GfxParamType::Vector;
    int count = 1;
    std::vector<float> initialFloats;
    int initialInt = 0;
};

// One sampler: the GLSL sampler uniform, the texture parameter feeding it and its filtering.
struct GfxSamplerDesc {
    std::string samplerName;
    std::string textureParam;
    bool mipmapped = true; // linear mip filter; false samples level 0 only
    bool clamp = false;    // clamp to the edge texels; false wraps
};

// One pass: a name and the bodies (without version line) of its two shaders. A pass that names
// feedback varyings has a vertex shader only: it draws nothing and its outputs are captured by
// streamSubset (platform/gfx/skinned_stream.h) in the order named.
struct GfxPassDesc {
    std::string name;
    std::string vertexSource;
    std::string fragmentSource;
    std::vector<std::string> feedbackVaryings;
};

// One technique: a name and its passes.
struct GfxTechniqueDesc {
    std::string name;
    std::vector<GfxPassDesc> passes;
};

// A whole effect to build.
struct GfxEffectDesc {
    std::string name;
    std::vector<GfxEffectParamDesc> params;
    std::vector<GfxSamplerDesc> samplers;
    std::vector<GfxTechniqueDesc> techniques;
};

// A built effect. Made by createEffect on the GL thread; destroy it there too.
class GfxEffect {
public:
    ~GfxEffect();
    GfxEffect(const GfxEffect&) = delete;
    GfxEffect& operator=(const GfxEffect&) = delete;

    // Selects the technique by name; fails (keeping the old one) for an unknown name.
    HRESULT setTechnique(const std::string& name);
    // The selected technique's name (the first technique until one is selected).
    const std::string& technique() const;

    // Starts the technique: keeps the current GL program to restore at end, reports the pass count.
    HRESULT begin(unsigned* passCount, std::uint32_t flags);
    // Makes pass `pass` current and sends every parameter to its program.
    HRESULT beginPass(unsigned pass);
    // Sends the parameters changed inside a pass (all of them) to the pass's program.
    HRESULT commitChanges();
    // Ends the current pass.
    HRESULT endPass();
    // Ends the technique and restores the GL program that was current at begin.
    HRESULT end();

    // Parameter setters; fail for unknown names, the wrong kind or too many elements.
    HRESULT setMatrix(const std::string& name, const Mat4& value);
    HRESULT setMatrixArray(const std::string& name, const Mat4* values, int count);
    HRESULT setVector(const std::string& name, Vec4 value);
    HRESULT setVectorArray(const std::string& name, const Vec4* values, int count);
    HRESULT setInt(const std::string& name, int value);
    // The effect keeps a reference to the texture; null sets no texture.
    HRESULT setTexture(const std::string& name, const GfxTextureRef& texture);

    // Parameter getters for inspection; fail like the setters.
    HRESULT getMatrix(const std::string& name, int element, Mat4& out) const;
    HRESULT getVector(const std::string& name, int element, Vec4& out) const;
    HRESULT getInt(const std::string& name, int& out) const;
    HRESULT getTexture(const std::string& name, GfxTextureRef& out) const;

    // Device loss and reset: nothing lives in lost memory; kept for the callers' sequence.
    void onLostDevice();
    void onResetDevice();

private:
    friend HRESULT createEffect(GfxDevice& device, const GfxEffectDesc& desc,
                                std::unique_ptr<GfxEffect>& out);
    struct Param {
        GfxEffectParamDesc desc;
        std::vector<float> floats;
        int intValue = 0;
        GfxTextureRef texture;
    };
    struct UniformBinding {
        int param = -1;
        GLint location = -1;
        GLenum glType = 0;
        GLint size = 1;
    };
    struct SamplerBinding {
        int param = -1;
        GLuint unit = 0;
        GLuint sampler = 0;
    };
    struct Pass {
        std::string name;
        GLuint program = 0;
        std::vector<UniformBinding> uniforms;
        std::vector<SamplerBinding> samplers;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };

    GfxEffect() = default;
    Param* findParam(const std::string& name, GfxParamType a, GfxParamType b);
    const Param* findParam(const std::string& name, GfxParamType a, GfxParamType b) const;
    void upload(const Pass& pass);

    GfxDevice* device_ = nullptr;
    std::vector<Param> params_;
    std::unordered_map<std::string, int> paramIndex_;
    std::vector<Technique> techniques_;
    std::vector<GLuint> samplerObjects_;
    int technique_ = 0;
    int pass_ = -1;
    bool begun_ = false;
    GLint savedProgram_ = 0;
};

// Builds every pass of the effect on the current context. On a compile or link failure the
// shader's name and log go to stderr and the result is E_FAIL with out null. The caller owns out.
HRESULT createEffect(GfxDevice& device, const GfxEffectDesc& desc, std::unique_ptr<GfxEffect>& out);

} // namespace tessivo
