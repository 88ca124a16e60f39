/*
 * Builds an effect's shader programs from a description and feeds them with parameter values kept
 * on the CPU side. createEffect compiles each pass and records which active uniforms and samplers
 * match which parameters. The setters then only write to the stored parameters, and upload copies
 * them to GL when beginPass or commitChanges asks for it. Calls run in the order begin, beginPass,
 * any setters followed by commitChanges, endPass, end; begun_ and pass_ guard that order. While a
 * pass is open, the device's effectPassActive flag is raised.
 */
#include "platform/gfx/effect.h"

#include "platform/gfx/gl_program.h"

#include <algorithm>
#include <cstring>

namespace tessivo {
namespace {

int floatsPerElement(GfxParamType type) {
    switch (type) {
    case GfxParamType::Matrix:
    case GfxParamType::MatrixArray:
        return 16;
    case GfxParamType::Vector:
    case GfxParamType::VectorArray:
        return 4;
    // Int and Texture parameters need no floats: their values live in intValue and texture. The
    // zero also makes upload skip them for matrix and vector uniforms.
    default:
        return 0;
    }
}

// "g_mWorld[0]" names the array g_mWorld.
std::string baseUniformName(const char* name) {
    std::string text(name);
    const std::size_t bracket = text.find('[');
    // GL reports an active array under the name of its first element, while parameters are indexed
    // by the bare name. A name without a bracket is returned unchanged.
    if (bracket != std::string::npos)
        text.resize(bracket);
    return text;
}

} // namespace

// Deletes GL objects, so the context must be current when an effect is destroyed.
GfxEffect::~GfxEffect() {
    for (Technique& technique : techniques_) {
        for (Pass& pass : technique.passes) {
            if (pass.program != 0)
                glDeleteProgram(pass.program);
        }
    }
    if (!samplerObjects_.empty()) {
        glDeleteSamplers(static_cast<GLsizei>(samplerObjects_.size()), samplerObjects_.data());
    }
}

HRESULT createEffect(GfxDevice& device, const GfxEffectDesc& desc, std::unique_ptr<GfxEffect>& out) {
    // Cleared at the start, so the caller holds null after any failure; the finished effect is
    // moved in only at the end.
    out.reset();
    if (!device.loaded || desc.techniques.empty())
        return E_FAIL;
    std::unique_ptr<GfxEffect> effect(new GfxEffect());
    // The effect keeps the device's address, so the device record must stay in place for as long
    // as passes are begun and ended.
    effect->device_ = &device;
    for (const GfxEffectParamDesc& paramDesc : desc.params) {
        GfxEffect::Param param;
        param.desc = paramDesc;
        // Storage is sized once, from type and count: a matrix array of 4 gets 64 floats, all
        // zero.
        param.floats.assign(static_cast<std::size_t>(floatsPerElement(paramDesc.type) * paramDesc.count),
                            0.0f);
        // Copies no more than fits. Two initial floats for a vector leave its last two at zero,
        // and surplus values are ignored.
        std::copy_n(paramDesc.initialFloats.begin(),
                    std::min(paramDesc.initialFloats.size(), param.floats.size()), param.floats.begin());
        param.intValue = paramDesc.initialInt;
        // The index is taken before the push, so it equals the position the parameter is about to
        // get. If a name appears twice, lookups find the later one.
        effect->paramIndex_[paramDesc.name] = static_cast<int>(effect->params_.size());
        effect->params_.push_back(std::move(param));
    }
    for (const GfxSamplerDesc& samplerDesc : desc.samplers) {
        GLuint sampler = 0;
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            samplerDesc.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (!samplerDesc.mipmapped)
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, 0.0f);
        const GLint wrap = samplerDesc.clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
        // Keeps samplerObjects_ in the same order as desc.samplers. The loop below relies on this,
        // using one index for the description, the sampler object and the texture unit.
        effect->samplerObjects_.push_back(sampler);
    }
    // Setting sampler uniforms needs each new program to be current, so the caller's program is
    // remembered and put back on both ways out.
    GLint previousProgram = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    for (const GfxTechniqueDesc& techniqueDesc : desc.techniques) {
        GfxEffect::Technique technique;
        technique.name = techniqueDesc.name;
        for (const GfxPassDesc& passDesc : techniqueDesc.passes) {
            const std::string label = desc.name + ":" + techniqueDesc.name + ":" + passDesc.name;
            GfxEffect::Pass pass;
            pass.name = passDesc.name;
            // A pass that lists feedback varyings is built from its vertex shader alone; its
            // fragment source is not used.
            pass.program = passDesc.feedbackVaryings.empty()
                               ? buildProgram(label.c_str(), passDesc.vertexSource, passDesc.fragmentSource)
                               : buildFeedbackProgram(label.c_str(), passDesc.vertexSource,
                                                      passDesc.feedbackVaryings);
            if (pass.program == 0) {
                glUseProgram(static_cast<GLuint>(previousProgram));
                return E_FAIL; // the effect's destructor deletes the passes built so far
            }
            glUseProgram(pass.program);
            GLint uniformCount = 0;
            // Asking the linked program, rather than the description, means uniforms the linker
            // removed get no binding and cost nothing at upload.
            glGetProgramiv(pass.program, GL_ACTIVE_UNIFORMS, &uniformCount);
            for (GLint i = 0; i < uniformCount; ++i) {
                char name[256];
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniform(pass.program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type,
                                   name);
                const std::string base = baseUniformName(name);
                const GLint location = glGetUniformLocation(pass.program, base.c_str());
                // Some active uniforms, such as members of uniform blocks, have no location and
                // cannot be set one by one.
                if (location < 0)
                    continue;
                if (type == GL_SAMPLER_2D) {
                    for (std::size_t s = 0; s < desc.samplers.size(); ++s) {
                        if (desc.samplers[s].samplerName != base)
                            continue;
                        auto found = effect->paramIndex_.find(desc.samplers[s].textureParam);
                        if (found == effect->paramIndex_.end())
                            continue;
                        const GLuint unit = static_cast<GLuint>(s);
                        // A sampler's unit number is stored in the program and persists, so it is
                        // set once here. upload only has to bind textures to that unit.
                        glUniform1i(location, static_cast<GLint>(unit));
                        pass.samplers.push_back({found->second, unit, effect->samplerObjects_[s]});
                    }
                    continue;
                }
                auto found = effect->paramIndex_.find(base);
                // A uniform with no parameter of the same name is left out, and the effect never
                // writes to it.
                if (found == effect->paramIndex_.end())
                    continue;
                // The array length GL reports is kept with the binding, because upload needs it to
                // limit how many elements it sends.
                pass.uniforms.push_back({found->second, location, type, size});
            }
            technique.passes.push_back(std::move(pass));
        }
        effect->techniques_.push_back(std::move(technique));
    }
    glUseProgram(static_cast<GLuint>(previousProgram));
    out = std::move(effect);
    return S_OK;
}

// An unknown name returns an error and leaves the current technique selected.
HRESULT GfxEffect::setTechnique(const std::string& name) {
    for (std::size_t i = 0; i < techniques_.size(); ++i) {
        if (techniques_[i].name == name) {
            technique_ = static_cast<int>(i);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

const std::string& GfxEffect::technique() const {
    // createEffect refuses a description without techniques, so there is an entry to name here.
    return techniques_[static_cast<std::size_t>(technique_)].name;
}

HRESULT GfxEffect::begin(unsigned* passCount, std::uint32_t /*flags*/) {
    if (begun_)
        return E_FAIL;
    // Remembered so that end can restore whatever program was in use before the effect; the passes
    // in between replace it freely.
    glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram_);
    begun_ = true;
    if (passCount != nullptr) {
        *passCount = static_cast<unsigned>(techniques_[static_cast<std::size_t>(technique_)].passes.size());
    }
    return S_OK;
}

HRESULT GfxEffect::beginPass(unsigned pass) {
    const Technique& technique = techniques_[static_cast<std::size_t>(technique_)];
    // Fails outside begin and end, while another pass is still open, or for an index past the
    // technique's last pass. A pass_ of -1 means none is open.
    if (!begun_ || pass_ >= 0 || pass >= technique.passes.size())
        return E_FAIL;
    pass_ = static_cast<int>(pass);
    // The program must be current before upload runs, because the glUniform calls write to the
    // current program.
    glUseProgram(technique.passes[pass].program);
    upload(technique.passes[pass]);
    device_->effectPassActive = true;
    return S_OK;
}

// Needed when parameters change inside an open pass, since the setters do not reach GL themselves.
// It sends all of the pass's bindings again, not just the changed ones.
HRESULT GfxEffect::commitChanges() {
    if (pass_ < 0)
        return E_FAIL;
    upload(techniques_[static_cast<std::size_t>(technique_)].passes[static_cast<std::size_t>(pass_)]);
    return S_OK;
}

HRESULT GfxEffect::endPass() {
    if (pass_ < 0)
        return E_FAIL;
    // The pass's program stays bound until the next beginPass or end. Lowering the flag is what
    // hands drawing back to the fixed path.
    pass_ = -1;
    device_->effectPassActive = false;
    return S_OK;
}

HRESULT GfxEffect::end() {
    if (!begun_)
        return E_FAIL;
    // A pass left open is closed first, so effectPassActive cannot stay raised after the effect
    // has ended.
    if (pass_ >= 0)
        endPass();
    begun_ = false;
    glUseProgram(static_cast<GLuint>(savedProgram_));
    return S_OK;
}

void GfxEffect::upload(const Pass& pass) {
    for (const UniformBinding& binding : pass.uniforms) {
        const Param& param = params_[static_cast<std::size_t>(binding.param)];
        const float* floats = param.floats.data();
        // Sends the smaller of the shader's array length and the parameter's count. A shader array
        // of 50 fed from a parameter of 4 gets its first 4 elements, and the rest keep their
        // values.
        const GLsizei elements = std::min<GLsizei>(binding.size, std::max(1, param.desc.count));
        switch (binding.glType) {
        case GL_FLOAT_MAT4:
            // The parameter's type is checked against the uniform's, so a vector declared as a
            // matrix in the shader is skipped instead of being read as 16 floats.
            if (floatsPerElement(param.desc.type) == 16)
                glUniformMatrix4fv(binding.location, elements, GL_FALSE, floats);
            break;
        case GL_FLOAT_VEC4:
            if (floatsPerElement(param.desc.type) == 4)
                glUniform4fv(binding.location, elements, floats);
            break;
        case GL_FLOAT_VEC3:
            // Vectors are stored four floats apart, but glUniform3fv expects them packed. The
            // stored values 1 2 3 4 5 6 7 8 are sent as 1 2 3 5 6 7, dropping each w.
            if (floatsPerElement(param.desc.type) == 4) {
                std::vector<float> packed;
                for (GLsizei e = 0; e < elements; ++e)
                    packed.insert(packed.end(), floats + 4 * e, floats + 4 * e + 3);
                glUniform3fv(binding.location, elements, packed.data());
            }
            break;
        case GL_INT:
            if (param.desc.type == GfxParamType::Int)
                glUniform1i(binding.location, param.intValue);
            break;
        default:
            break;
        }
    }
    for (const SamplerBinding& binding : pass.samplers) {
        const Param& param = params_[static_cast<std::size_t>(binding.param)];
        glActiveTexture(GL_TEXTURE0 + binding.unit);
        // A parameter without a texture binds name 0, which clears the unit instead of leaving the
        // previous pass's texture there.
        glBindTexture(GL_TEXTURE_2D, param.texture ? textureGlName(*param.texture) : 0);
        // A bound sampler object overrides the texture's own filter and wrap settings, so one
        // texture can be sampled differently by different passes.
        glBindSampler(binding.unit, binding.sampler);
    }
    // Leaves unit 0 active whatever units the loop visited, so later texture calls start from a
    // known unit.
    glActiveTexture(GL_TEXTURE0);
}

// Looks up a parameter and accepts either of two types, which lets the matrix and vector calls
// serve both single values and arrays. A wrong type gives null just like an unknown name, so
// callers need one test for both.
GfxEffect::Param* GfxEffect::findParam(const std::string& name, GfxParamType a, GfxParamType b) {
    auto found = paramIndex_.find(name);
    if (found == paramIndex_.end())
        return nullptr;
    Param& param = params_[static_cast<std::size_t>(found->second)];
    return param.desc.type == a || param.desc.type == b ? &param : nullptr;
}

const GfxEffect::Param* GfxEffect::findParam(const std::string& name, GfxParamType a, GfxParamType b) const {
    // The lookup itself modifies nothing, so the const version borrows it and hands the result
    // back as const.
    return const_cast<GfxEffect*>(this)->findParam(name, a, b);
}

HRESULT GfxEffect::setMatrix(const std::string& name, const Mat4& value) {
    // Also works on an array parameter, where it replaces element 0 and leaves the others.
    return setMatrixArray(name, &value, 1);
}

HRESULT GfxEffect::setMatrixArray(const std::string& name, const Mat4* values, int count) {
    Param* param = findParam(name, GfxParamType::Matrix, GfxParamType::MatrixArray);
    // A count above the declared size is refused whole, with nothing written. A smaller count
    // updates the leading elements and keeps the tail, and 0 succeeds without a change.
    if (param == nullptr || values == nullptr || count < 0 || count > param->desc.count)
        return E_INVALIDARG;
    for (int i = 0; i < count; ++i)
        std::memcpy(param->floats.data() + 16 * i, &values[i].m[0][0], 16 * sizeof(float));
    return S_OK;
}

HRESULT GfxEffect::setVector(const std::string& name, Vec4 value) {
    return setVectorArray(name, &value, 1);
}

HRESULT GfxEffect::setVectorArray(const std::string& name, const Vec4* values, int count) {
    Param* param = findParam(name, GfxParamType::Vector, GfxParamType::VectorArray);
    if (param == nullptr || values == nullptr || count < 0 || count > param->desc.count)
        return E_INVALIDARG;
    for (int i = 0; i < count; ++i) {
        // Elements lie four floats apart: element 2 starts at float 8. upload relies on the same
        // spacing.
        float* element = param->floats.data() + 4 * i;
        element[0] = values[i].x;
        element[1] = values[i].y;
        element[2] = values[i].z;
        element[3] = values[i].w;
    }
    return S_OK;
}

HRESULT GfxEffect::setInt(const std::string& name, int value) {
    Param* param = findParam(name, GfxParamType::Int, GfxParamType::Int);
    if (param == nullptr)
        return E_INVALIDARG;
    param->intValue = value;
    return S_OK;
}

HRESULT GfxEffect::setTexture(const std::string& name, const GfxTextureRef& texture) {
    Param* param = findParam(name, GfxParamType::Texture, GfxParamType::Texture);
    if (param == nullptr)
        return E_INVALIDARG;
    // Null is accepted and means no texture. The binding itself waits for the next upload.
    param->texture = texture;
    return S_OK;
}

HRESULT GfxEffect::getMatrix(const std::string& name, int element, Mat4& out) const {
    const Param* param = findParam(name, GfxParamType::Matrix, GfxParamType::MatrixArray);
    // The element is checked against the declared count, and out is left untouched on failure. A
    // single matrix has element 0 if its count is 1.
    if (param == nullptr || element < 0 || element >= param->desc.count)
        return E_INVALIDARG;
    std::memcpy(&out.m[0][0], param->floats.data() + 16 * element, 16 * sizeof(float));
    return S_OK;
}

HRESULT GfxEffect::getVector(const std::string& name, int element, Vec4& out) const {
    const Param* param = findParam(name, GfxParamType::Vector, GfxParamType::VectorArray);
    if (param == nullptr || element < 0 || element >= param->desc.count)
        return E_INVALIDARG;
    // Reads the stored copy, so it returns the last value set even if no pass has sent it to GL
    // yet.
    const float* f = param->floats.data() + 4 * element;
    out = Vec4{f[0], f[1], f[2], f[3]};
    return S_OK;
}

HRESULT GfxEffect::getInt(const std::string& name, int& out) const {
    const Param* param = findParam(name, GfxParamType::Int, GfxParamType::Int);
    if (param == nullptr)
        return E_INVALIDARG;
    out = param->intValue;
    return S_OK;
}

HRESULT GfxEffect::getTexture(const std::string& name, GfxTextureRef& out) const {
    const Param* param = findParam(name, GfxParamType::Texture, GfxParamType::Texture);
    if (param == nullptr)
        return E_INVALIDARG;
    out = param->texture;
    return S_OK;
}

// Losing or resetting the device changes nothing here: programs, samplers and parameter values all
// stay as they are.
void GfxEffect::onLostDevice() {}

void GfxEffect::onResetDevice() {}

} // namespace tessivo
