/*
 * Turns shader bodies into linked GL programs. Each body is put behind a shared prelude and
 * compiled, then the shaders are linked under fixed attribute locations, so one vertex array
 * layout fits programs built here. A failed compile or link prints the GL's log, frees what was
 * made so far and comes back as 0. The clip control flag is shared state that is read while the
 * prelude is written, so it has to be set before programs are built: a finished program keeps the
 * depth mapping it was compiled with.
 */
#include "platform/gfx/gl_program.h"

#include <cstdio>
#include <vector>

namespace tessivo {
namespace {

bool clipControl = false;

// Prints a shader or program info log with the shader's name.
void printLog(const char* name, const char* stage, const std::string& log) {
    std::fprintf(stderr, "shader %s (%s) failed:\n%s\n", name, stage, log.c_str());
}

// Returns a compiled shader that the caller must delete or hand to linkProgram, or 0 with the
// shader already deleted.
GLuint compileStage(const char* name, GLenum stage, const std::string& body) {
    const std::string text = shaderPrelude() + body;
    GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating NUL and is 0 when there is no log; the
        // one-byte minimum keeps log.data() a valid empty string then.
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        printLog(name, stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

bool clipControlActive() {
    return clipControl;
}

void setClipControlActive(bool active) {
    clipControl = active;
}

std::string shaderPrelude() {
    std::string text = "#version 330 core\n";
    text += clipControl ? "#define TESSIVO_REMAP_DEPTH 0\n" : "#define TESSIVO_REMAP_DEPTH 1\n";
    // The remap takes z from 0..w to -w..w: with w = 2, z = 0 becomes -2, z = 1 becomes 0 and z =
    // 2 stays 2. The closing #line restarts the numbering, so line numbers in a compile log count
    // from the body and not from the prelude.
    text += "vec4 tessivoClipPosition(vec4 c) {\n"
            "#if TESSIVO_REMAP_DEPTH\n"
            "    c.z = 2.0 * c.z - c.w;\n"
            "#endif\n"
            "    return c;\n"
            "}\n"
            "#line 1\n";
    return text;
}

namespace {

// Links the vertex shader with the fragment shader (0: none, for a program that only captures its
// vertex outputs) under the shared attribute and output names; `varyings` are captured interleaved.
GLuint linkProgram(const char* name, GLuint vertex, GLuint fragment, const std::vector<std::string>& varyings) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    if (fragment != 0)
        glAttachShader(program, fragment);
    // Attribute locations, the output binding and the captured varyings take effect only at the
    // next link, so they must be set before glLinkProgram.
    glBindAttribLocation(program, kAttribPosition, "a_position");
    glBindAttribLocation(program, kAttribBlendWeights, "a_blendWeights");
    glBindAttribLocation(program, kAttribBlendIndices, "a_blendIndices");
    glBindAttribLocation(program, kAttribNormal, "a_normal");
    glBindAttribLocation(program, kAttribDiffuse, "a_diffuse");
    glBindAttribLocation(program, kAttribUv, "a_uv");
    if (fragment != 0)
        glBindFragDataLocation(program, 0, "o_color");
    if (!varyings.empty()) {
        std::vector<const char*> names;
        for (const std::string& v : varyings)
            names.push_back(v.c_str());
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program);
    // The shaders are used up here whether or not the link succeeds. Deleting an attached shader
    // only marks it; the GL frees it together with the program.
    glDeleteShader(vertex);
    if (fragment != 0)
        glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        printLog(name, "link", log.data());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

GLuint buildProgram(const char* name, const std::string& vertexBody, const std::string& fragmentBody) {
    GLuint vertex = compileStage(name, GL_VERTEX_SHADER, vertexBody);
    if (vertex == 0)
        return 0;
    GLuint fragment = compileStage(name, GL_FRAGMENT_SHADER, fragmentBody);
    if (fragment == 0) {
        // linkProgram, which would delete the vertex shader, is not reached on this path.
        glDeleteShader(vertex);
        return 0;
    }
    return linkProgram(name, vertex, fragment, {});
}

GLuint buildFeedbackProgram(const char* name, const std::string& vertexBody,
                            const std::vector<std::string>& varyings) {
    GLuint vertex = compileStage(name, GL_VERTEX_SHADER, vertexBody);
    if (vertex == 0)
        return 0;
    return linkProgram(name, vertex, 0, varyings);
}

} // namespace tessivo
