/*
 * Draws Dear ImGui's vertex and index lists with one shader program, one vertex array and two
 * buffers that are refilled for each list. init must succeed before render is called, and
 * uploadAtlas supplies the texture whose name the draw commands carry back in TextureId. Drawing
 * walks the lists in order, clips each command with the scissor test and sets the whole state
 * again after a callback. These calls, and the destructor once objects exist, need the GL context
 * current.
 */
#include "engine/ui/UiGlBackend.h"

#include <cstdint>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

namespace engine {
namespace {

// The locations 0, 1 and 2 must agree with the attribute pointers set in init.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// Vertex colour multiplies the texture, so a solid shape has to sample a white texel to keep its
// own colour.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

}  // namespace

// A name stays 0 until it is generated, so destroying a backend whose init failed deletes nothing
// that was never made.
UiGlBackend::~UiGlBackend() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (atlas_) glDeleteTextures(1, &atlas_);
}

bool UiGlBackend::init() {
    if (!program_.build("ui", kVertex, kFragment)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // The vertex array is bound first because it records the index buffer binding and the
    // attribute layout that follow.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Colours are four bytes, normalised on the way in: 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    return true;
}

unsigned UiGlBackend::uploadAtlas(const unsigned char* rgba, int width, int height) {
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Rows are tightly packed, with no padding expected between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The texture has a single level, and GL's default minifying filter expects mipmaps; without
    // this line it would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return atlas_;
}

void UiGlBackend::setUpState(glm::ivec2 size) {
    glViewport(0, 0, size.x, size.y);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that translucent shapes don't make an opaque target
    // see-through: 0.5 over 1.0 gives 0.5 + 1.0 * 0.5 = 1.0, where the colour factors would give
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    program_.use();
    // Draw lists use pixels with the origin at the top left.
    program_.set("uProj", glm::ortho(0.0f, static_cast<float>(size.x), static_cast<float>(size.y), 0.0f));
    program_.set("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
}

void UiGlBackend::render(const ImDrawData& data, glm::ivec2 size) {
    setUpState(size);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker, not a function that can be called; it asks only for
                // the state to be set again.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                setUpState(size);
                continue;
            }
            const ImVec4& c = cmd.ClipRect;
            // An empty rectangle draws nothing, and a negative width or height would be a GL error
            // in glScissor.
            if (c.z <= c.x || c.w <= c.y) continue;
            // Clip rectangles count from the top, the scissor box from the bottom. In a target
            // 1000 pixels high, a clip from y 100 to 300 becomes a box at y 700 with height 200.
            glScissor(static_cast<GLint>(c.x), static_cast<GLint>(static_cast<float>(size.y) - c.w),
                      static_cast<GLsizei>(c.z - c.x), static_cast<GLsizei>(c.w - c.y));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.TextureId)));
            // VtxOffset: where the list restarted its 16-bit indices (past 65,536 vertices).
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset) * sizeof(ImDrawIdx)),
                                     static_cast<GLint>(cmd.VtxOffset));
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace engine
