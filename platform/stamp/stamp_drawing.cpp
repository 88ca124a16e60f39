#include "platform/stamp/stamp_drawing.h"

#include "platform/gfx/gl_program.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace tessivo {
namespace {

// GL objects of the stamp pass, made on first use in the current context.
struct StampPass {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
};
StampPass pass;

// Stamps drawn for the loading picture since the last regular frame; main thread only.
std::vector<Stamp> loadingStamps;

// Shader bodies; buildProgram puts the GLSL version line in front.
constexpr const char* vertexSource = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() {
    uv = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The copy keeps colour only: a stretching blit replaces the window's pixels.
constexpr const char* fragmentSource = R"(
in vec2 uv;
uniform sampler2D picture;
out vec4 colour;
void main() {
    colour = vec4(texture(picture, uv).rgb, 1.0);
}
)";

bool makePass() {
    if (pass.program != 0) {
        return true;
    }
    const GLuint program = buildProgram("stamp", vertexSource, fragmentSource);
    if (program == 0) {
        return false;
    }
    pass.program = program;
    glGenVertexArrays(1, &pass.vertexArray);
    glGenBuffers(1, &pass.vertexBuffer);
    // Called inside a pass, whose saved state puts the caller's bindings back.
    glBindVertexArray(pass.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, pass.vertexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    return true;
}

// The GL state a stamp pass changes, saved before and put back after.
class SavedState {
public:
    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        glGetIntegerv(GL_POLYGON_MODE, polygonMode_.data());
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour_.data());
        for (std::size_t i = 0; i < unpackNames.size(); ++i) {
            glGetIntegerv(unpackNames[i], &unpack_[i]);
        }
        for (std::size_t i = 0; i < capabilityNames.size(); ++i) {
            capabilities_[i] = glIsEnabled(capabilityNames[i]);
        }
    }
    ~SavedState() {
        glUseProgram(static_cast<GLuint>(program_));
        glBindVertexArray(static_cast<GLuint>(vertexArray_));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        glBindSampler(0, static_cast<GLuint>(sampler_));
        glActiveTexture(static_cast<GLenum>(activeTexture_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        // Core profiles keep one polygon mode for both faces.
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode_[0]));
        glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
        glClearColor(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3]);
        for (std::size_t i = 0; i < unpackNames.size(); ++i) {
            glPixelStorei(unpackNames[i], unpack_[i]);
        }
        for (std::size_t i = 0; i < capabilityNames.size(); ++i) {
            if (capabilities_[i]) {
                glEnable(capabilityNames[i]);
            } else {
                glDisable(capabilityNames[i]);
            }
        }
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    static constexpr std::array<GLenum, 7> capabilityNames = {
        GL_BLEND,        GL_DEPTH_TEST,         GL_STENCIL_TEST,     GL_CULL_FACE,
        GL_SCISSOR_TEST, GL_RASTERIZER_DISCARD, GL_FRAMEBUFFER_SRGB,
    };
    static constexpr std::array<GLenum, 4> unpackNames = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,
                                                          GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS};

private:
    GLint program_ = 0, vertexArray_ = 0, arrayBuffer_ = 0, activeTexture_ = 0, texture_ = 0, sampler_ = 0;
    GLint drawFramebuffer_ = 0, unpackBuffer_ = 0;
    std::array<GLint, 4> viewport_{};
    std::array<GLint, 2> polygonMode_{};
    std::array<GLboolean, 4> colourMask_{};
    std::array<GLfloat, 4> clearColour_{};
    std::array<GLint, unpackNames.size()> unpack_{};
    std::array<GLboolean, capabilityNames.size()> capabilities_{};
};

// Sets the state every stamp draw relies on: the window's back buffer, no tests, plain copy.
void prepareBackBuffer(int width, int height) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    for (GLenum capability : SavedState::capabilityNames) {
        glDisable(capability);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
}

// One axis of a stamp clipped to the back buffer: pixel edges and the picture coordinates there.
struct Span {
    double first, last;     // window pixels, first < last
    double firstUv, lastUv; // 0 … 1 across the picture
};

// Clips the destination interval [start, start + extent) (mirrored when extent < 0) to [0, size).
// Computed in doubles so that extents near the 32-bit limits keep exact picture coordinates.
bool clipSpan(std::int32_t start, std::int32_t extent, int size, Span& out) {
    const double a = start;
    const double b = a + extent;
    const double first = std::max(std::min(a, b), 0.0);
    const double last = std::min(std::max(a, b), static_cast<double>(size));
    if (!(first < last)) {
        return false;
    }
    out = {first, last, (first - a) / extent, (last - a) / extent};
    return true;
}

void uploadPicture(const DecodedImage& picture) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 picture.bgra.data());
    // Nearest texels: pixels are repeated or dropped, never blended, as a colour-on-colour stretch does.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Draws one stamp with the pass's objects bound and the back buffer prepared.
bool drawPrepared(const Stamp& stamp, int width, int height) {
    const DecodedImage& picture = stamp.picture;
    if (picture.empty() ||
        picture.bgra.size() < static_cast<std::size_t>(picture.width) * picture.height * 4) {
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (picture.width > maxSize || picture.height > maxSize) {
        return false;
    }
    Span across;
    Span down;
    if (!clipSpan(stamp.rect.x, stamp.rect.width, width, across) ||
        !clipSpan(stamp.rect.y, stamp.rect.height, height, down)) {
        return false;
    }
    // Window pixels, y down from the top-left, to clip space, y up.
    auto clipX = [&](double x) { return static_cast<float>(2.0 * x / width - 1.0); };
    auto clipY = [&](double y) { return static_cast<float>(1.0 - 2.0 * y / height); };
    // Texture row 0 holds the picture's top row.
    const auto u0 = static_cast<float>(across.firstUv);
    const auto u1 = static_cast<float>(across.lastUv);
    const auto v0 = static_cast<float>(down.firstUv);
    const auto v1 = static_cast<float>(down.lastUv);
    // clang-format off
    const std::array<float, 16> vertices = {
        clipX(across.first), clipY(down.first), u0, v0,
        clipX(across.last),  clipY(down.first), u1, v0,
        clipX(across.first), clipY(down.last),  u0, v1,
        clipX(across.last),  clipY(down.last),  u1, v1,
    };
    // clang-format on
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    uploadPicture(picture);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    return true;
}

// Draws stamps in order inside one saved-state pass; clears to black first when asked.
int drawStamps(const std::vector<Stamp>& stamps, int width, int height, bool clearFirst) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    SavedState saved;
    prepareBackBuffer(width, height);
    if (clearFirst) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (stamps.empty() || !makePass()) {
        return 0;
    }
    glUseProgram(pass.program);
    glBindVertexArray(pass.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, pass.vertexBuffer);
    int drawn = 0;
    for (const Stamp& stamp : stamps) {
        drawn += drawPrepared(stamp, width, height) ? 1 : 0;
    }
    return drawn;
}

} // namespace

void drawPendingStamps(int backBufferWidth, int backBufferHeight) {
    const std::vector<Stamp> stamps = takeQueuedStamps();
    loadingStamps.clear();
    if (!stamps.empty()) {
        drawStamps(stamps, backBufferWidth, backBufferHeight, false);
    }
}

bool drawLoadingStamps(int backBufferWidth, int backBufferHeight) {
    std::vector<Stamp> arrived = takeQueuedStamps();
    if (arrived.empty()) {
        return false;
    }
    for (Stamp& stamp : arrived) {
        // Kept stamps that a newer one covers could never show again.
        std::erase_if(loadingStamps,
                      [&](const Stamp& kept) { return stampRectCovers(stamp.rect, kept.rect); });
        loadingStamps.push_back(std::move(stamp));
    }
    drawStamps(loadingStamps, backBufferWidth, backBufferHeight, true);
    return true;
}

std::size_t loadingStampCount() {
    return loadingStamps.size();
}

void releaseStampDrawing() {
    discardQueuedStamps();
    loadingStamps.clear();
    if (pass.program != 0) {
        glDeleteProgram(pass.program);
        glDeleteVertexArrays(1, &pass.vertexArray);
        glDeleteBuffers(1, &pass.vertexBuffer);
    }
    pass = StampPass{};
}

} // namespace tessivo
