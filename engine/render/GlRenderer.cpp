#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
}
)";

constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
out vec4 fragColor;
uniform vec4 uColor;
uniform int uLit;
uniform int uTextured;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
vec3 toLinear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c)); }
vec3 toSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    if (uLit == 0) { fragColor = uColor; return; }
    if (uLit == 2) {  // soft spot: full at the centre of the uv square, gone at its rim
        float r = length(vUv * 2.0 - 1.0);
        float fade = 1.0 - smoothstep(0.0, 1.0, r);
        fragColor = vec4(uColor.rgb, uColor.a * fade * fade);
        return;
    }
    vec3 albedo = toLinear(uColor.rgb);
    float alpha = uColor.a;
    if (uTextured == 1) {
        vec4 t = texture(uTex, vUv);
        albedo *= toLinear(t.rgb);
        alpha *= t.a;
    }
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    fragColor = vec4(toSrgb(albedo * (uAmbient + uLightColor * diffuse)), alpha);
}
)";

constexpr const char* kGradientVertex = R"(
out float vT;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vT = p.y;  // 0 at the bottom edge, 1 at the top edge
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kGradientFragment = R"(
in float vT;
out vec4 fragColor;
uniform vec4 uTop;
uniform vec4 uBottom;
void main() { fragColor = mix(uBottom, uTop, clamp(vT, 0.0, 1.0)); }
)";

}  // namespace

GlRenderer::Lighting GlRenderer::Lighting::fromScene() {
    Lighting l;
    if (Light* light = Light::main()) {
        l.direction = glm::normalize(light->gameObject().transform().forward());
        l.color = light->color.linearRgb() * light->intensity;
        l.ambient = light->ambientColor.linearRgb();
    } else {
        l.direction = glm::normalize(l.direction);
    }
    return l;
}

GlRenderer::~GlRenderer() {
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

bool GlRenderer::init() {
    if (!meshProgram_.build("mesh", kMeshVertex, kMeshFragment)) return false;
    if (!gradientProgram_.build("gradient", kGradientVertex, kGradientFragment)) return false;
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

const GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<const MeshData>& data) {
    auto it = meshes_.find(data.get());
    if (it != meshes_.end()) {
        if (!it->second.data.expired()) return &it->second;
        // The address was reused by new data: the old buffers are stale.
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes_.erase(it);
    }
    GpuMesh m;
    m.data = data;
    std::vector<float> interleaved;
    interleaved.reserve(data->positions.size() * 8);
    for (std::size_t i = 0; i < data->positions.size(); ++i) {
        const auto& p = data->positions[i];
        const auto& n = data->normals[i];
        const auto& uv = data->uvs[i];
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->indices.size() * sizeof(std::uint32_t)),
                 data->indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    return &meshes_.emplace(data.get(), m).first->second;
}

unsigned GlRenderer::textureId(const std::shared_ptr<const Texture>& texture) {
    if (!texture) return 0;
    auto it = textures_.find(texture.get());
    if (it != textures_.end()) {
        if (!it->second.data.expired()) return it->second.id;
        glDeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    GpuTexture t;
    t.data = texture;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures_.emplace(texture.get(), t);
    return t.id;
}

void GlRenderer::collectGarbage() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.data.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.data.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::drawGradient(const Color& top, const Color& bottom) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    gradientProgram_.use();
    gradientProgram_.set("uTop", top.vec());
    gradientProgram_.set("uBottom", bottom.vec());
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void GlRenderer::drawCamera(const Camera& camera, glm::ivec2 size, const SkipFn& skip) {
    switch (camera.clearFlags) {
        case Camera::ClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case Camera::ClearFlags::Gradient:
            drawGradient(camera.gradientTop, camera.gradientBottom);
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::ClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case Camera::ClearFlags::Nothing: break;
    }
    glm::mat4 proj = camera.projectionMatrix(static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1)));
    Lighting lighting = Lighting::fromScene();
    if (Scene* scene = camera.gameObject().scene())
        for (const auto& root : scene->roots()) drawSubtree(*root, glm::mat4(1.0f), camera.viewMatrix(), proj, lighting, &skip);
}

void GlRenderer::collect(const GameObject& o, const glm::mat4& adjust, const SkipFn* skip, std::vector<Item>& out) const {
    if (!o.activeSelf()) return;
    if (skip && *skip && (*skip)(o)) return;
    for (auto* r : o.getComponents<MeshRenderer>())
        if (r->enabled() && r->mesh) out.push_back({r, adjust * o.transform().localToWorld()});
    for (const auto& child : o.children()) collect(*child, adjust, skip, out);
}

void GlRenderer::drawSubtree(const GameObject& root, const glm::mat4& adjust, const glm::mat4& view, const glm::mat4& proj,
                             const Lighting& lighting, const SkipFn* skip) {
    if (!root.activeInHierarchy()) return;
    std::vector<Item> items;
    collect(root, adjust, skip, items);
    if (items.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    meshProgram_.use();
    meshProgram_.set("uViewProj", proj * view);
    meshProgram_.set("uLightDir", lighting.direction);
    meshProgram_.set("uLightColor", lighting.color);
    meshProgram_.set("uAmbient", lighting.ambient);
    meshProgram_.set("uTex", 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const auto& item : items) drawItem(item, false);
    // See-through surfaces after the opaque ones, blended, without writing depth.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const auto& item : items) drawItem(item, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

void GlRenderer::drawItem(const Item& item, bool transparentPass) {
    const MeshData* data = item.renderer->mesh.data();
    const GpuMesh* gpu = gpuMesh(item.renderer->mesh.shared());
    glm::mat3 linear(item.model);
    // Faces run clockwise on screen seen from the front (left-handed meshes); a mirroring matrix
    // reverses that, so the front side is chosen per object.
    glFrontFace(glm::determinant(linear) < 0 ? GL_CCW : GL_CW);
    meshProgram_.set("uModel", item.model);
    meshProgram_.set("uNormalMat", glm::transpose(glm::inverse(linear)));
    glBindVertexArray(gpu->vao);
    for (std::size_t s = 0; s < data->submeshes.size(); ++s) {
        const Material& m = item.renderer->materialForSubmesh(s);
        bool transparent = m.color.a < 0.999f;
        if (transparent != transparentPass) continue;
        meshProgram_.set("uColor", m.color.vec());
        bool lit = m.kind() == Material::Kind::Standard;
        meshProgram_.set("uLit", lit ? 1 : (m.kind() == Material::Kind::SoftSpot ? 2 : 0));
        unsigned tex = lit ? textureId(m.mainTexture) : 0;
        meshProgram_.set("uTextured", tex ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        const SubMesh& sm = data->submeshes[s];
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
    }
}

}  // namespace engine
