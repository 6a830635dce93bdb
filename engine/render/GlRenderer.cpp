#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/CutPlanes.h"
#include "engine/render/Frustum.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// uBatched: the vertices are a batch's, baked in world space; each carries its part's number
// in the batch (from uFirstPart),
// which finds the part's state (A 255: drawn in its flat colour RGB) and its group, whose
// matrix (three rows) moves it from where it was baked. uClip: planes in world space that cut
// everything away where dot(plane, world) < 0 (GLSL ES has no clip distances: its fragments are
// discarded instead).
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aTangent;
layout(location = 5) in uint aPart;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform int uBatched;
uniform int uFirstPart;
uniform sampler2D uPartState;
uniform highp usampler2D uGroupOfPart;
uniform highp sampler2D uGroupMatrix;
uniform highp vec4 uClip[3];
uniform highp int uClipCount;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vTangent;
flat out vec4 vFlat;
void main() {
    mat4 model = uModel;
    mat3 normalMat = uNormalMat;
    vFlat = vec4(0.0);
    if (uBatched == 1) {
        uint part = uint(uFirstPart) + aPart;
        ivec2 at = ivec2(int(part % 1024u), int(part / 1024u));
        vFlat = texelFetch(uPartState, at, 0);
        uint group = texelFetch(uGroupOfPart, at, 0).r;
        ivec2 g = ivec2(int(group % 256u) * 3, int(group / 256u));
        model = transpose(mat4(texelFetch(uGroupMatrix, g, 0), texelFetch(uGroupMatrix, g + ivec2(1, 0), 0),
                               texelFetch(uGroupMatrix, g + ivec2(2, 0), 0), vec4(0.0, 0.0, 0.0, 1.0)));
        normalMat = mat3(model);  // groups move rigidly
    }
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = normalMat * aNormal;
    vUv = aUv;
    vColor = aColor;
    vTangent = vec4(mat3(model) * aTangent.xyz, aTangent.w);
#ifndef GL_ES
    gl_ClipDistance[0] = uClipCount > 0 ? dot(uClip[0], vec4(world.xyz, 1.0)) : 1.0;
    gl_ClipDistance[1] = uClipCount > 1 ? dot(uClip[1], vec4(world.xyz, 1.0)) : 1.0;
    gl_ClipDistance[2] = uClipCount > 2 ? dot(uClip[2], vec4(world.xyz, 1.0)) : 1.0;
#endif
    gl_Position = uViewProj * world;
}
)";

// uShading: 0 "Unlit/Color" (the main colour as it is), 1 "Standard" (metal/roughness, the
// key light and the studio's image-based light, tone mapped), 2 "Unlit/SoftSpot", 3 unlit base
// colour (KHR_materials_unlit). uAlphaMode: 0 opaque, 1 mask, 2 blend. uGhost: the ghost's
// look (uGhostColor, sRGB and opacity), darker and denser where the surface turns away, so
// shapes read through one another. uCap: the back faces of a closed part a plane cuts, seen
// through the cut, are its cut face: drawn flat in the part's own colour, darkened.
constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vTangent;
flat in vec4 vFlat;
out vec4 fragColor;
uniform int uShading;
uniform int uGhost;
uniform int uCap;
uniform vec4 uGhostColor;
uniform highp vec4 uClip[3];
uniform highp int uClipCount;
uniform vec4 uColor;
uniform float uMetallic;
uniform float uRoughness;
uniform vec3 uEmissive;
uniform int uAlphaMode;
uniform float uAlphaCutoff;
uniform float uNormalScale;
uniform float uMirror;
uniform int uHasBase;
uniform int uHasMetalRough;
uniform int uHasNormal;
uniform int uHasEmissive;
uniform sampler2D uBaseTex;
uniform sampler2D uMetalRoughTex;
uniform sampler2D uNormalTex;
uniform sampler2D uEmissiveTex;
uniform samplerCube uEnv;
uniform float uEnvLod;
uniform vec3 uSH[9];
uniform mat3 uToEnv;
uniform vec3 uEnvStrength;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
const float PI = 3.14159265;
vec3 toLinear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c)); }
vec3 toSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
// Khronos PBR Neutral: colours below the shoulder stay as they are, highlights roll off.
vec3 toneMap(vec3 color) {
    const float start = 0.76;
    const float desaturation = 0.15;
    float x = min(color.r, min(color.g, color.b));
    float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
    color -= offset;
    float peak = max(color.r, max(color.g, color.b));
    if (peak < start) return color;
    const float d = 1.0 - start;
    float newPeak = 1.0 - d * d / (peak + d - start);
    color *= newPeak / peak;
    float g = 1.0 - 1.0 / (desaturation * (peak - newPeak) + 1.0);
    return mix(color, vec3(newPeak), g);
}
vec3 irradiance(vec3 n) {
    return uSH[0] * 0.282095 + uSH[1] * (0.488603 * n.y) + uSH[2] * (0.488603 * n.z) + uSH[3] * (0.488603 * n.x) +
           uSH[4] * (1.092548 * n.x * n.y) + uSH[5] * (1.092548 * n.y * n.z) + uSH[6] * (0.315392 * (3.0 * n.z * n.z - 1.0)) +
           uSH[7] * (1.092548 * n.x * n.z) + uSH[8] * (0.546274 * (n.x * n.x - n.y * n.y));
}
// Split-sum reflectance of the environment, fitted (Karis, mobile): no lookup table needed.
vec3 envBrdf(vec3 f0, float roughness, float nv) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 ab = vec2(-1.04, 1.04) * a004 + r.zw;
    return f0 * ab.x + ab.y;
}
void main() {
#ifdef GL_ES
    for (int i = 0; i < 3; ++i)
        if (i < uClipCount && dot(uClip[i], vec4(vWorld, 1.0)) < 0.0) discard;
#endif
    if (uCap == 1) {
        vec3 own = vFlat.a > 0.5 ? toLinear(vFlat.rgb) : toLinear(uColor.rgb) * vColor.rgb;
        fragColor = vec4(toSrgb(own * 0.4), 1.0);
        return;
    }
    if (uShading == 0) { fragColor = uColor; return; }
    if (uGhost == 1) {
        float facing = abs(dot(normalize(vNormal), normalize(uCameraPos - vWorld)));
        float edge = 1.0 - facing;
        fragColor = vec4(uGhostColor.rgb * (1.0 - 0.35 * edge), min(1.0, uGhostColor.a * (1.0 + 1.5 * edge * edge)));
        return;
    }
    if (vFlat.a > 0.5) { fragColor = vec4(vFlat.rgb, 1.0); return; }
    if (uShading == 2) {  // soft spot: full at the centre of the uv square, gone at its rim
        float r = length(vUv * 2.0 - 1.0);
        float fade = 1.0 - smoothstep(0.0, 1.0, r);
        fragColor = vec4(uColor.rgb, uColor.a * fade * fade);
        return;
    }
    vec4 base = vec4(toLinear(uColor.rgb), uColor.a) * vColor;
    if (uHasBase == 1) {
        vec4 t = texture(uBaseTex, vUv);
        base *= vec4(toLinear(t.rgb), t.a);
    }
    if (uAlphaMode == 1 && base.a < uAlphaCutoff) discard;
    float alpha = uAlphaMode == 2 ? base.a : 1.0;
    if (uShading == 3) { fragColor = vec4(toSrgb(base.rgb), alpha); return; }

    float metallic = uMetallic;
    float roughness = uRoughness;
    if (uHasMetalRough == 1) {
        vec4 mr = texture(uMetalRoughTex, vUv);
        roughness *= mr.g;
        metallic *= mr.b;
    }
    roughness = clamp(roughness, 0.04, 1.0);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;  // the back of a double-sided surface is lit as its own front
    if (uHasNormal == 1 && abs(vTangent.w) > 0.5) {  // w is +-1 where the mesh has tangents, 0 where not
        vec3 t = normalize(vTangent.xyz - n * dot(n, vTangent.xyz));
        vec3 b = cross(n, t) * vTangent.w * uMirror;
        vec3 m = texture(uNormalTex, vUv).xyz * 2.0 - 1.0;
        n = normalize(mat3(t, b, n) * vec3(m.xy * uNormalScale, m.z));
    }
    vec3 v = normalize(uCameraPos - vWorld);
    float nv = max(dot(n, v), 1e-4);
    vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
    vec3 diffuse = base.rgb * (1.0 - metallic);

    // The key light: GGX specular with a height-correlated Smith term, Lambert diffuse.
    vec3 l = -uLightDir;
    vec3 h = normalize(l + v);
    float nl = max(dot(n, l), 0.0);
    float nh = max(dot(n, h), 0.0);
    float a = roughness * roughness;
    float a2 = a * a;
    float dd = nh * nh * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * dd * dd);
    float visV = nl * sqrt(nv * nv * (1.0 - a2) + a2);
    float visL = nv * sqrt(nl * nl * (1.0 - a2) + a2);
    float vis = 0.5 / max(visV + visL, 1e-5);
    vec3 F = f0 + (1.0 - f0) * pow(clamp(1.0 - dot(v, h), 0.0, 1.0), 5.0);  // pow of a negative is undefined
    vec3 color = (diffuse * (1.0 - F) + PI * D * vis * F) * uLightColor * nl;

    // The studio around the model: diffuse from its irradiance, reflections from its cube map.
    vec3 envN = uToEnv * n;
    vec3 envR = uToEnv * reflect(-v, n);
    vec3 specular = textureLod(uEnv, envR, roughness * uEnvLod).rgb * envBrdf(f0, roughness, nv);
    color += (diffuse * irradiance(envN) + specular) * uEnvStrength;

    vec3 emissive = uEmissive;
    if (uHasEmissive == 1) emissive *= toLinear(texture(uEmissiveTex, vUv).rgb);
    color += emissive;
    fragColor = vec4(toSrgb(toneMap(color)), alpha);
}
)";

// One triangle that covers the whole view, made from gl_VertexID alone. Vertices 0, 1 and 2 give p
// = (0,0), (2,0) and (0,2), so the corners lie at (-1,-1), (3,-1) and (-1,3). The parts beyond the
// view are clipped, and what remains sees vT run from 0 to 1.
constexpr const char* kGradientVertex = R"(
out float vT;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vT = p.y;  // 0 at the bottom edge, 1 at the top edge
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The two colours are mixed as the sRGB values they are, with no step through linear light, so the
// ends of the gradient match the given colours exactly.
constexpr const char* kGradientFragment = R"(
in float vT;
out vec4 fragColor;
uniform vec4 uTop;
uniform vec4 uBottom;
void main() { fragColor = mix(uBottom, uTop, clamp(vT, 0.0, 1.0)); }
)";

// The selection ring from the silhouettes' mask: a pixel outside the mask takes the inner band's
// colour when the mask lies within the inner width in one of twelve directions, the outer's
// within the outer width, else nothing (the same band the silhouette shifted twelve ways would
// cover, for one pass over the ring's screen area instead of 24 draws of its meshes).
constexpr const char* kRingFragment = R"(
out vec4 fragColor;
uniform sampler2D uMask;
uniform vec2 uOffset;  // the viewport's origin in the target
uniform float uInner;
uniform float uOuter;
uniform vec4 uInnerColor;
uniform vec4 uOuterColor;
bool within(ivec2 p, float radius) {
    for (int d = 0; d < 12; ++d) {
        float a = 6.2831853 * float(d) / 12.0;
        ivec2 q = p + ivec2(floor(vec2(cos(a), sin(a)) * radius + 0.5));
        if (texelFetch(uMask, clamp(q, ivec2(0), textureSize(uMask, 0) - 1), 0).r > 0.5) return true;
    }
    return false;
}
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy - uOffset);
    if (texelFetch(uMask, p, 0).r > 0.5) discard;
    if (within(p, uInner)) { fragColor = uInnerColor; return; }
    if (within(p, uOuter)) { fragColor = uOuterColor; return; }
    discard;
}
)";

// The default ambient colour's linear value: the studio shines at full strength with it.
constexpr float kFullAmbient = 0.155f;
// The key light's share beside the studio's own light (its soft boxes light the model too).
constexpr float kKeyLight = 0.75f;

// The ring drawn around every mesh whose renderer asks for it (the viewer's selection): the
// flat colour alone can look much like its lit neighbours, so the renderer outlines the whole
// silhouette, over everything, in two bands that read on any machine colour and on the light
// background: the style's inner band (white) and its outer band (the program's primary colour)
// outside it. Widths as shares of the view's height (10 and 4 pixels on a 1080-pixel screen);
// the inner at least 2 pixels and the outer beyond it at least 3 (4 wide, as the shifted copies
// round), on any screen.
constexpr float kOutlineOuter = 0.009f;
constexpr float kOutlineInner = 0.004f;

}  // namespace

// Takes the light from Light::main() or falls back to the member defaults. Either way the
// directions come out in world space and the key light is scaled by kKeyLight.
GlRenderer::Lighting GlRenderer::Lighting::fromScene(const glm::quat& cameraRotation) {
    Lighting l;
    // The inverse rotation takes world directions into the camera's space, so the studio's
    // reflections stay fixed to the view while the camera orbits the model.
    l.toEnvironment = glm::mat3_cast(glm::inverse(cameraRotation));
    if (Light* light = Light::main()) {
        // A light that follows the camera has its own rotation read as relative to the camera, so
        // the camera's rotation is applied after it.
        const glm::quat rotation = light->followCamera ? cameraRotation * light->gameObject().transform().rotation()
                                                       : light->gameObject().transform().rotation();
        // Light travels along the object's +Z axis. The shader uses the negated direction as a
        // unit vector without normalising it, so it has to have length 1 here.
        l.direction = glm::normalize(rotation * glm::vec3(0.0f, 0.0f, 1.0f));
        l.color = light->color.linearRgb() * light->intensity * kKeyLight;
        // A ratio to the default ambient: a linear value of 0.155 gives strength 1, and 0.31 gives
        // 2. It is taken per channel, so a coloured ambient tints the studio's light.
        l.environment = light->ambientColor.linearRgb() / kFullAmbient;
    } else {
        // The default direction is meant relative to the camera, so it is turned into world space.
        // Its length is about 1.006 as written, hence the normalising.
        l.direction = glm::normalize(cameraRotation * l.direction);
        l.color *= kKeyLight;
    }
    return l;
}

GlRenderer::~GlRenderer() {
    for (auto& [k, m] : meshes_) m.geometry.release();
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (maskFbo_) glDeleteFramebuffers(1, &maskFbo_);
    if (maskTexture_) glDeleteTextures(1, &maskTexture_);
}

bool GlRenderer::init() {
    if (!meshProgram_.build("mesh", kMeshVertex, kMeshFragment)) return false;
    if (!gradientProgram_.build("gradient", kGradientVertex, kGradientFragment)) return false;
    if (!ringProgram_.build("ring", kGradientVertex, kRingFragment)) return false;
    glGenVertexArrays(1, &emptyVao_);
    if (epoxy_is_desktop_gl()) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);  // always on in GLES 3
    studio_.upload();
    meshProgram_.use();
    meshProgram_.set("uBaseTex", 0);
    meshProgram_.set("uMetalRoughTex", 1);
    meshProgram_.set("uNormalTex", 2);
    meshProgram_.set("uEmissiveTex", 3);
    meshProgram_.set("uEnv", 4);
    meshProgram_.set("uEnvLod", studio_.maxLod());
    meshProgram_.set("uPartState", StaticBatches::kStateUnit);
    meshProgram_.set("uGroupOfPart", StaticBatches::kGroupOfPartUnit);
    meshProgram_.set("uGroupMatrix", StaticBatches::kGroupMatrixUnit);
    for (std::size_t k = 0; k < 9; ++k) meshProgram_.set(("uSH[" + std::to_string(k) + "]").c_str(), studio_.irradiance()[k]);
    return true;
}

// Finds or makes the mesh's own buffers. `data` must not be null. The returned pointer stays good
// while other meshes are added, since an unordered_map does not move its elements, but not once
// collectGarbage() has erased the entry.
const GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<const MeshData>& data) {
    auto it = meshes_.find(data.get());
    if (it != meshes_.end()) {
        // An address alone does not identify a mesh, so the weak pointer decides whether the entry
        // still belongs to living data.
        if (!it->second.data.expired()) {
            it->second.used = true;
            return &it->second;
        }
        // The address was reused by new data: the old buffers are stale.
        it->second.geometry.release();
        meshes_.erase(it);
    }
    GpuMesh m;
    m.data = data;
    m.geometry = GpuGeometry::upload(*data);
    // A new entry starts with `used` set, so the next collectGarbage() only clears the mark. The
    // buffers go at the one after, unless they are drawn in between.
    return &meshes_.emplace(data.get(), m).first->second;
}

// Returns 0 for a null picture, which applyMaterial reads as "no texture". Otherwise it works like
// gpuMesh: an entry whose picture is gone is deleted and made anew.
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
    const Texture::Sampler& sampler = texture->sampler();
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The format is plain RGBA8 and not an sRGB one, because the shader decodes colours itself
    // with toLinear and reads normal and metal/roughness values as they are. An sRGB format would
    // decode colours twice and bend the other values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels().data());
    // The minifying filters other than these two read from mip levels. Without the levels such a
    // texture would be incomplete and sample as black.
    const bool mipmapped = sampler.minFilter != GL_NEAREST && sampler.minFilter != GL_LINEAR;
    if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampler.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampler.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sampler.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, sampler.wrapT);
    textures_.emplace(texture.get(), t);
    return t.id;
}

void GlRenderer::collectGarbage() {
    closedMeshes_.collectGarbage();
    // A mesh's own buffers serve only parts drawn one by one (a highlight, a moved part, a
    // preview); the still ones draw from the batches. Buffers not drawn since the last collection
    // go, so a group highlighted once does not keep a second copy of its meshes beside the batch.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.data.expired() || !it->second.used) {
            it->second.geometry.release();
            it = meshes_.erase(it);
        } else {
            it->second.used = false;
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

// Fills the view behind everything else. With the depth test off GL writes no depth either, so the
// old depth values remain and drawCamera clears them afterwards. The three states stay disabled on
// return.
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
    Lighting lighting = Lighting::fromScene(camera.gameObject().transform().rotation());
    // The whole scene in one list, so see-through surfaces sort across every root.
    std::vector<Item> items;
    groups_.assign(1, StaticBatches::Group{});
    if (Scene* scene = camera.gameObject().scene())
        for (const auto& root : scene->roots()) collect(*root, glm::mat4(1.0f), &skip, 0, items);
    if (const GameObject* ghosts = style_.ghostsOf.get()) collectGhosts(*ghosts, style_.ghostPlacement, items);
    drawItems(items, camera.viewMatrix(), proj, lighting, &sceneBatches_, true);
}

void GlRenderer::collect(const GameObject& o, const glm::mat4& adjust, const SkipFn* skip, std::size_t group, std::vector<Item>& out) {
    if (!o.activeSelf()) return;
    if (skip && *skip && (*skip)(o)) return;
    if (o.getComponent<RenderGroup>()) {
        const glm::mat4 world = adjust * o.transform().localToWorld();
        group = groups_.size();
        groups_.push_back({&o, world, glm::inverse(world)});
    }
    for (auto* r : o.getComponents<MeshRenderer>())
        if (r->enabled() && r->mesh) out.push_back({r, adjust * o.transform().localToWorld(), group, false, r->highlight.ghost});
    for (const auto& child : o.children()) collect(*child, adjust, skip, group, out);
}

void GlRenderer::collectGhosts(const GameObject& o, const glm::mat4& placement, std::vector<Item>& out) const {
    if (o.activeInHierarchy()) {  // shown itself: only what is switched off below it is a ghost
        for (const auto& child : o.children()) collectGhosts(*child, placement, out);
        return;
    }
    std::vector<const GameObject*> stack{&o};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        for (auto* r : g->getComponents<MeshRenderer>())
            if (r->enabled() && r->mesh) out.push_back({r, placement * g->transform().localToWorld(), 0, false, true});
        for (const auto& child : g->children()) stack.push_back(child.get());
    }
}

void GlRenderer::drawSubtree(const GameObject& root, const glm::mat4& adjust, const glm::mat4& view, const glm::mat4& proj,
                             const Lighting& lighting, const SkipFn* skip) {
    if (!root.activeInHierarchy()) return;
    std::vector<Item> items;
    groups_.assign(1, StaticBatches::Group{});
    collect(root, adjust, skip, 0, items);
    drawItems(items, view, proj, lighting, nullptr, false);
}

void GlRenderer::setClipping(bool on) {
    const std::size_t count = on ? std::min(style_.clipPlaneCount, RenderStyle::kMaxClipPlanes) : 0;
    meshProgram_.set("uClipCount", static_cast<int>(count));
    for (std::size_t k = 0; k < count; ++k) meshProgram_.set(("uClip[" + std::to_string(k) + "]").c_str(), style_.clipPlanes[k]);
    if (!epoxy_is_desktop_gl()) return;
    for (std::size_t k = 0; k < RenderStyle::kMaxClipPlanes; ++k) {
        if (k < count) glEnable(static_cast<GLenum>(GL_CLIP_DISTANCE0 + k));
        else glDisable(static_cast<GLenum>(GL_CLIP_DISTANCE0 + k));
    }
}

void GlRenderer::drawItems(std::vector<Item>& items, const glm::mat4& view, const glm::mat4& proj, const Lighting& lighting,
                           StaticBatches* batches, bool clip) {
    if (items.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    meshProgram_.use();
    const glm::mat4 viewProj = proj * view;
    meshProgram_.set("uViewProj", viewProj);
    const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
    meshProgram_.set("uCameraPos", eye);
    meshProgram_.set("uLightDir", lighting.direction);
    meshProgram_.set("uLightColor", lighting.color);
    meshProgram_.set("uEnvStrength", lighting.environment);
    meshProgram_.set("uToEnv", lighting.toEnvironment);
    meshProgram_.set("uBatched", 0);
    meshProgram_.set("uGhost", 0);
    meshProgram_.set("uCap", 0);
    meshProgram_.set("uGhostColor", style_.ghost.vec());
    setClipping(clip);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, studio_.cubeMap());
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    GpuGeometry::setMissingAttributeValues();

    // Each submesh in view goes to a batch, to the opaque, ghost or blended list; a closed solid
    // one a plane cuts also to the caps.
    const Frustum frustum(viewProj);
    const CutPlanes cuts = clip ? CutPlanes(style_.clipPlanes.data(), style_.clipPlaneCount) : CutPlanes{};
    std::vector<Draw> opaque;
    std::vector<Draw> ghosts;
    std::vector<Draw> blended;
    std::vector<Draw> caps;
    for (int attempt = 0; attempt < 2; ++attempt) {  // again after baking new parts
        if (batches) batches->beginFrame(cuts, &closedMeshes_);
        opaque.clear();
        ghosts.clear();
        blended.clear();
        caps.clear();
        for (std::size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            const MeshData* data = item.renderer->mesh.data();
            Bounds box;
            bool boxed = false, inView = false;
            CutPlanes::Side side = CutPlanes::Side::Kept;
            item.ownRing = false;
            for (std::size_t s = 0; s < data->submeshes.size(); ++s) {
                const Material& m = item.renderer->materialForSubmesh(s);
                if (batches && StaticBatches::accepts(m, item.model) &&
                    batches->claim(*item.renderer, s, item.model, m, frustum, groups_[item.group], item.ghost))
                    continue;
                item.ownRing = item.renderer->highlight.outline && !item.ghost;
                if (!boxed) {
                    box = item.renderer->mesh.bounds().transformed(item.model);
                    inView = frustum.mayContain(box);
                    side = cuts.side(box);
                    boxed = true;
                }
                if (!inView) continue;
                const bool uncut = m.kind() == Material::Kind::SoftSpot;  // the floor's shadow stays whole
                if (side == CutPlanes::Side::Gone && !uncut) continue;
                if (item.ghost) {
                    ghosts.push_back({i, s, &m, 0.0f});
                } else if (m.blended()) {
                    const glm::vec3 centre = box.center();
                    blended.push_back({i, s, &m, glm::dot(centre - eye, centre - eye)});
                } else {
                    opaque.push_back({i, s, &m, 0.0f});
                    if (side == CutPlanes::Side::Cut && !uncut && m.alphaMode != Material::AlphaMode::Mask &&
                        closedMeshes_.closed(item.renderer->mesh.shared()))
                        caps.push_back({i, s, &m, 0.0f});
                }
            }
        }
        if (!batches || attempt > 0 || !batches->bakeNewParts()) break;
    }

    const auto drawBatches = [&](StaticBatches::Pass pass, const std::function<void(const Material&, std::uint32_t)>& apply) {
        meshProgram_.set("uBatched", 1);
        meshProgram_.set("uModel", glm::mat4(1.0f));
        meshProgram_.set("uNormalMat", glm::mat3(1.0f));
        meshProgram_.set("uMirror", 1.0f);
        glFrontFace(GL_CW);  // baked in world space, none mirrored
        drawCalls_ += batches->draw(pass, apply);
        meshProgram_.set("uBatched", 0);
    };
    const auto solid = [this](const Material& m, std::uint32_t firstPart) {
        applyMaterial(m);
        meshProgram_.set("uFirstPart", static_cast<int>(firstPart));
    };
    if (batches) {
        batches->prepare();
        drawBatches(StaticBatches::Pass::Solid, solid);
    }
    // The rest one object at a time, grouped by material and mesh so state changes least.
    std::sort(opaque.begin(), opaque.end(), [&](const Draw& a, const Draw& b) {
        if (a.material != b.material) return a.material < b.material;
        return items[a.item].renderer->mesh.data() < items[b.item].renderer->mesh.data();
    });
    std::size_t boundItem = items.size();
    bool whole = false;  // drawing uncut (the shadow) now
    const auto cutFor = [&](bool uncut) {
        if (clip && uncut != whole) setClipping(!uncut);
        whole = uncut;
    };
    for (const Draw& d : opaque) {
        if (d.item != boundItem) bindItem(items[d.item]);
        boundItem = d.item;
        cutFor(d.material->kind() == Material::Kind::SoftSpot);
        drawSubmesh(*items[d.item].renderer->mesh.data(), d.submesh, *d.material);
    }
    cutFor(false);
    // The caps: the back faces of the cut closed parts, behind the solid faces still standing,
    // seen only through the cut, where they stand for the solid the plane goes through. An open
    // mesh gets none: its inside would show as a face that is not there.
    if (!caps.empty() || (batches && batches->hasQueued(StaticBatches::Pass::Cap))) {
        meshProgram_.set("uCap", 1);
        glCullFace(GL_FRONT);
        const auto capped = [this](const Material& m, std::uint32_t firstPart) {
            applyMaterial(m);
            meshProgram_.set("uFirstPart", static_cast<int>(firstPart));
            glEnable(GL_CULL_FACE);  // a double-sided part too: only its back faces are the cap
        };
        if (batches) drawBatches(StaticBatches::Pass::Cap, capped);
        boundItem = items.size();
        for (const Draw& d : caps) {
            if (d.item != boundItem) bindItem(items[d.item]);
            boundItem = d.item;
            capped(*d.material, 0);
            const SubMesh& sm = items[d.item].renderer->mesh.data()->submeshes[d.submesh];
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
            ++drawCalls_;
        }
        glCullFace(GL_BACK);
        meshProgram_.set("uCap", 0);
    }
    // Ghosts over the solid parts, tested against their depth and writing none: they never hide
    // a solid part, and one ghost shows through another. Front faces only, so each layer of a
    // closed part adds one veil.
    if (!ghosts.empty() || (batches && batches->hasQueued(StaticBatches::Pass::Ghost))) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        const auto ghostly = [this](const Material& m, std::uint32_t firstPart) {
            applyMaterial(m);
            meshProgram_.set("uFirstPart", static_cast<int>(firstPart));
            meshProgram_.set("uGhost", 1);
            glEnable(GL_CULL_FACE);
        };
        if (batches) {
            meshProgram_.set("uBatched", 1);
            meshProgram_.set("uModel", glm::mat4(1.0f));
            meshProgram_.set("uNormalMat", glm::mat3(1.0f));
            glFrontFace(GL_CW);
            drawCalls_ += batches->draw(StaticBatches::Pass::Ghost, ghostly);
            meshProgram_.set("uBatched", 0);
        }
        boundItem = items.size();
        for (const Draw& d : ghosts) {
            if (d.item != boundItem) bindItem(items[d.item]);
            boundItem = d.item;
            ghostly(*d.material, 0);
            const SubMesh& sm = items[d.item].renderer->mesh.data()->submeshes[d.submesh];
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
            ++drawCalls_;
        }
        meshProgram_.set("uGhost", 0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // See-through surfaces after the opaque ones, the farthest first, blended over what lies
    // behind them, without writing depth.
    if (!blended.empty()) {
        std::stable_sort(blended.begin(), blended.end(), [](const Draw& a, const Draw& b) { return a.distance > b.distance; });
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        boundItem = items.size();
        for (const Draw& d : blended) {
            if (d.item != boundItem) bindItem(items[d.item]);
            boundItem = d.item;
            cutFor(d.material->kind() == Material::Kind::SoftSpot);
            drawSubmesh(*items[d.item].renderer->mesh.data(), d.submesh, *d.material);
        }
        cutFor(false);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    drawOutlines(items, batches, viewProj);
    if (batches) batches->endFrame();
    setClipping(false);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

void GlRenderer::drawOutlines(const std::vector<Item>& items, StaticBatches* batches, const glm::mat4& viewProj) {
    std::vector<std::size_t> outlined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].ownRing) outlined.push_back(i);
    }
    const bool batched = batches && batches->hasQueued(StaticBatches::Pass::Ring);
    if (outlined.empty() && !batched) return;
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const glm::ivec2 size(std::max(viewport[2], 1), std::max(viewport[3], 1));
    const float height = static_cast<float>(size.y);
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    // The silhouettes, whole even where other parts stand in front of them, into the mask.
    if (!maskFbo_ || maskSize_ != size) {
        if (!maskFbo_) glGenFramebuffers(1, &maskFbo_);
        if (maskTexture_) glDeleteTextures(1, &maskTexture_);
        glGenTextures(1, &maskTexture_);
        glBindTexture(GL_TEXTURE_2D, maskTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, maskFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, maskTexture_, 0);
        maskSize_ = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, maskFbo_);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    meshProgram_.set("uShading", 0);
    meshProgram_.set("uColor", glm::vec4(1.0f));
    if (batched) {
        meshProgram_.set("uBatched", 1);
        meshProgram_.set("uModel", glm::mat4(1.0f));
        meshProgram_.set("uNormalMat", glm::mat3(1.0f));
        drawCalls_ += batches->draw(StaticBatches::Pass::Ring, [this](const Material&, std::uint32_t firstPart) {
            meshProgram_.set("uFirstPart", static_cast<int>(firstPart));
        });
        meshProgram_.set("uBatched", 0);
    }
    for (std::size_t i : outlined) {
        bindItem(items[i]);
        const MeshData& data = *items[i].renderer->mesh.data();
        drawCalls_ += data.submeshes.size();
        for (const SubMesh& sm : data.submeshes)
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
    }

    // The bands around them, over everything, in one pass over the ringed parts' screen area.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    const float inner = std::max(2.0f, kOutlineInner * height);
    const float outer = std::max(inner + 4.0f, kOutlineOuter * height);
    glm::vec2 low(static_cast<float>(size.x)), high(0.0f);
    bool whole = false;
    for (const Item& item : items) {
        if (!item.renderer->highlight.outline || item.ghost || whole) continue;
        const Bounds box = item.renderer->mesh.bounds().transformed(item.model);
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1) ? box.max.x : box.min.x, (c & 2) ? box.max.y : box.min.y, (c & 4) ? box.max.z : box.min.z);
            const glm::vec4 clip = viewProj * glm::vec4(corner, 1.0f);
            if (clip.w <= 1e-6f) {  // behind the eye: the whole view
                whole = true;
                break;
            }
            const glm::vec2 at = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(size);
            low = glm::min(low, at);
            high = glm::max(high, at);
        }
    }
    if (!whole) {
        const glm::ivec2 from = glm::clamp(glm::ivec2(glm::floor(low - outer - 2.0f)), glm::ivec2(0), size);
        const glm::ivec2 to = glm::clamp(glm::ivec2(glm::ceil(high + outer + 2.0f)), glm::ivec2(0), size);
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport[0] + from.x, viewport[1] + from.y, std::max(to.x - from.x, 0), std::max(to.y - from.y, 0));
    }
    ringProgram_.use();
    ringProgram_.set("uMask", 0);
    ringProgram_.set("uOffset", glm::vec2(static_cast<float>(viewport[0]), static_cast<float>(viewport[1])));
    ringProgram_.set("uInner", inner);
    ringProgram_.set("uOuter", outer);
    ringProgram_.set("uInnerColor", style_.ringInner.vec());
    ringProgram_.set("uOuterColor", style_.ringOuter.vec());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, maskTexture_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    meshProgram_.use();
    glEnable(GL_DEPTH_TEST);
}

// Makes one item current: its buffers, matrices and winding. Must come before drawSubmesh, which
// sets none of these.
void GlRenderer::bindItem(const Item& item) {
    const GpuMesh* gpu = gpuMesh(item.renderer->mesh.shared());
    glm::mat3 linear(item.model);
    // Faces run clockwise on screen seen from the front (left-handed meshes); a mirroring matrix
    // reverses that, so the front side is chosen per object.
    const bool mirrored = glm::determinant(linear) < 0;
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    // The shader builds the bitangent with a cross product, which does not flip along with a
    // mirroring matrix such as scale (-1, 1, 1). This sign flips it, so bumps do not turn into
    // dents.
    meshProgram_.set("uMirror", mirrored ? -1.0f : 1.0f);
    meshProgram_.set("uModel", item.model);
    meshProgram_.set("uNormalMat", GpuGeometry::normalMatrix(linear));
    // Bound last because a first use in gpuMesh() uploads the mesh and leaves no vertex array
    // bound. The array also remembers the index buffer.
    glBindVertexArray(gpu->geometry.vao);
}

// Serves single draws and the batches' callback alike. It sets every material uniform each time,
// since values left by the previous material would otherwise show on this one.
void GlRenderer::applyMaterial(const Material& m) {
    // Colour and surface; the textures only where the shading reads them.
    const bool standard = m.kind() == Material::Kind::Standard;
    meshProgram_.set("uShading", standard ? (m.unlit ? 3 : 1) : (m.kind() == Material::Kind::SoftSpot ? 2 : 0));
    meshProgram_.set("uColor", m.color.vec());
    meshProgram_.set("uMetallic", m.metallic);
    meshProgram_.set("uRoughness", m.roughness);
    meshProgram_.set("uEmissive", m.emissive);
    meshProgram_.set("uAlphaMode", m.alphaMode == Material::AlphaMode::Mask ? 1 : (m.blended() ? 2 : 0));
    meshProgram_.set("uAlphaCutoff", m.alphaCutoff);
    meshProgram_.set("uNormalScale", m.normalScale);
    const struct {
        const char* flag;
        const std::shared_ptr<const Texture>* texture;
    } slots[] = {{"uHasBase", &m.mainTexture},
                 {"uHasMetalRough", &m.metallicRoughnessTexture},
                 {"uHasNormal", &m.normalTexture},
                 {"uHasEmissive", &m.emissiveTexture}};
    for (unsigned unit = 0; unit < 4; ++unit) {
        // Kinds other than Standard get id 0 even if they hold pictures, so nothing is uploaded
        // for them. An id of 0 also clears the flag, and the shader then skips that picture.
        const unsigned id = standard ? textureId(*slots[unit].texture) : 0;
        meshProgram_.set(slots[unit].flag, id ? 1 : 0);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, id);
    }
    // Set per material because neighbouring draws can differ. The shader turns the normal round on
    // back faces, so both sides are lit.
    if (m.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
}

void GlRenderer::drawSubmesh(const MeshData& data, std::size_t submesh, const Material& m) {
    applyMaterial(m);
    const SubMesh& sm = data.submeshes[submesh];
    // With an index buffer bound, the last argument is a byte offset and not an address:
    // firstIndex 300 becomes 1200.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * sizeof(std::uint32_t)));
    ++drawCalls_;
}

}  // namespace engine
