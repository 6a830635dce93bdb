// Surface settings as a person sees them: texture wrapping, alpha modes, double-sided faces,
// vertex colours, emission and unlit materials, and the order of see-through surfaces.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "tests/render/RenderWorld.h"

using engine::Color;
using engine::GameObject;
using engine::Material;
using rendertest::maxDiff;
using rendertest::RenderWorld;
using rendertest::Rgb;

namespace {

// A camera at -Z looking along +Z (orthographic, 4 units high) and a light shining the same way.
const char* kStage = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -6],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 2, "backgroundColor": "#000000"}]},
  {"name": "Sun", "components": [{"type": "Light"}]}
]})";

// A 2 x 2 quad facing the camera at depth z, its uv running 0..uvScale across.
engine::Mesh quad(float uvScale, glm::vec4 color = glm::vec4(1.0f)) {
    engine::MeshData d;
    d.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    d.normals.assign(4, glm::vec3(0, 0, -1));
    d.uvs = {{0, 0}, {uvScale, 0}, {uvScale, 1}, {0, 1}};
    d.colors.assign(4, color);
    d.indices = {0, 2, 1, 0, 3, 2};  // clockwise seen from -Z: the front faces the camera
    return engine::Mesh::create(std::move(d));
}

GameObject& place(const std::string& name, engine::Mesh mesh, std::shared_ptr<Material> material, glm::vec3 position) {
    GameObject& o = GameObject::create(name);
    o.transform().setPosition(position);
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setSharedMaterial(std::move(material));
    return o;
}

std::shared_ptr<Material> lit(Color c) { return std::make_shared<Material>("Standard", c); }

// A picture `w` texels wide and 1 high; `texel(x)` gives each texel's RGBA.
template <typename F>
std::shared_ptr<engine::Texture> picture(int w, F texel, engine::Texture::Sampler sampler = {}) {
    std::vector<std::uint8_t> rgba;
    for (int x = 0; x < w; ++x) {
        const std::array<std::uint8_t, 4> p = texel(x);
        rgba.insert(rgba.end(), p.begin(), p.end());
    }
    return std::make_shared<engine::Texture>(w, 1, std::move(rgba), sampler);
}

// Light stripes crossed along the middle row of the quad, which spans the middle half of the
// screen's width.
int stripesAcross(const RenderWorld& w) {
    const float y = static_cast<float>(w.size.y) * 0.5f;
    const float left = static_cast<float>(w.size.x) * 0.5f - static_cast<float>(w.size.y) * 0.25f;
    const float right = static_cast<float>(w.size.x) * 0.5f + static_cast<float>(w.size.y) * 0.25f;
    int stripes = 0;
    bool inStripe = false;
    for (float x = left + 2; x < right - 2; x += 1.0f) {
        const bool light = w.at(glm::vec2(x, y)).r > 128;
        if (light && !inStripe) ++stripes;
        inStripe = light;
    }
    return stripes;
}

}  // namespace

TEST(MaterialRender, ATextureRepeatsOrStopsAtItsEdgeAsItsSamplerSays) {
    // Two texels, light then dark, nearest filtering; the quad's uv runs to 3 across: repeated,
    // three light stripes; clamped to the edge, one light stripe and then the dark edge texel.
    struct Case {
        const char* what;
        int wrap;
        int stripes;
    } cases[] = {{"repeat", 0x2901, 3}, {"clamp to edge", 0x812F, 1}, {"mirrored repeat", 0x8370, 2}};
    for (const Case& c : cases) {
        RenderWorld w(kStage);
        engine::Texture::Sampler sampler;
        sampler.wrapS = sampler.wrapT = c.wrap;
        sampler.minFilter = sampler.magFilter = 0x2600;  // GL_NEAREST: sharp stripes
        auto m = lit(Color{});
        m->unlit = true;
        m->mainTexture = picture(2, [](int x) { return x == 0 ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                                                              : std::array<std::uint8_t, 4>{20, 20, 20, 255}; }, sampler);
        place("Quad", quad(3.0f), m, glm::vec3(0.0f));
        w.redraw(2);
        w.keep(c.what);
        // "mirrored repeat" runs light-dark, dark-light, light-dark: the middle pair of lights meets.
        EXPECT_EQ(stripesAcross(w), c.stripes) << c.what;
    }
}

TEST(MaterialRender, AlphaIsIgnoredCutOutOrBlendedAsTheMaterialSays) {
    // A white quad whose left half is see-through (alpha 0.3) in front of a red one.
    struct Case {
        Material::AlphaMode mode;
        const char* what;
        Rgb expectLeft;  // what a person sees through the left half
        int tolerance;
    } cases[] = {
        // Opaque: alpha ignored, the white quad hides the red (lit white comes out light grey or
        // white; 60 levels cover the shading, well apart from red).
        {Material::AlphaMode::Opaque, "opaque", Rgb{235, 235, 235}, 60},
        // Mask at cut-off 0.5: the left half is cut away, the red quad shows as it is.
        {Material::AlphaMode::Mask, "mask", Rgb{255, 0, 0}, 12},
        // Blend: 30 % white over red (blended on the sRGB values the screen holds): 0.3 x 255.
        {Material::AlphaMode::Blend, "blend", Rgb{255, 77, 77}, 8},
    };
    for (const Case& c : cases) {
        RenderWorld w(kStage);
        auto behind = std::make_shared<Material>("Unlit/Color", Color{1, 0, 0, 1});
        place("Behind", quad(1.0f), behind, glm::vec3(0, 0, 1));
        auto front = lit(Color{});
        front->alphaMode = c.mode;
        front->unlit = true;  // colour exactly as given, so the check can be tight
        front->mainTexture = picture(2, [](int x) { return std::array<std::uint8_t, 4>{255, 255, 255, static_cast<std::uint8_t>(x == 0 ? 77 : 255)}; },
                                     engine::Texture::Sampler{0x812F, 0x812F, 0x2600, 0x2600});
        place("Front", quad(1.0f), front, glm::vec3(0, 0, 0));
        w.redraw(2);
        w.keep(c.what);
        const glm::vec2 centre = glm::vec2(w.size) * 0.5f;
        const Rgb left = w.at(centre - glm::vec2(static_cast<float>(w.size.y) * 0.12f, 0.0f));
        const Rgb right = w.at(centre + glm::vec2(static_cast<float>(w.size.y) * 0.12f, 0.0f));
        EXPECT_LE(maxDiff(left, c.expectLeft), c.tolerance) << c.what << ": " << left.r << "," << left.g << "," << left.b;
        EXPECT_LE(maxDiff(right, Rgb{255, 255, 255}), 3) << c.what << ": the opaque half is white";
    }
}

TEST(MaterialRender, SeeThroughSurfacesBlendFarthestFirstWhateverTheirOrderInTheScene) {
    RenderWorld w(kStage);
    // The near blue glass comes first in the scene; the far red glass is behind it.
    auto blue = std::make_shared<Material>("Unlit/Color", Color{0, 0, 1, 0.6f});
    auto red = std::make_shared<Material>("Unlit/Color", Color{1, 0, 0, 0.6f});
    place("Near", quad(1.0f), blue, glm::vec3(0, 0, 0));
    place("Far", quad(1.0f), red, glm::vec3(0, 0, 1));
    w.redraw(2);
    // Drawn far first, the near blue lies on top: more blue than red. In scene order the red
    // would be drawn last over the blue and dominate.
    const Rgb p = w.at(glm::vec2(w.size) * 0.5f);
    EXPECT_GT(p.b, p.r + 40) << p.r << "," << p.g << "," << p.b;
}

TEST(MaterialRender, DoubleSidedFacesShowTheirBackLitAndSingleSidedOnesDoNot) {
    for (bool doubleSided : {false, true}) {
        RenderWorld w(kStage);
        auto m = lit(Color{0.2f, 0.8f, 0.2f, 1});
        m->doubleSided = doubleSided;
        GameObject& q = place("Quad", quad(1.0f), m, glm::vec3(0.0f));
        q.transform().setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));  // its back to the camera
        w.redraw(2);
        const Rgb p = w.at(glm::vec2(w.size) * 0.5f);
        if (doubleSided) {
            // Lit as a front: clearly green, not a dark back side (the normal is turned to the viewer).
            EXPECT_GT(p.g, 120) << "double-sided";
            EXPECT_GT(p.g, p.r + 60) << "double-sided";
        } else {
            EXPECT_LE(maxDiff(p, Rgb{0, 0, 0}), 2) << "single-sided: the back is culled";
        }
    }
}

TEST(MaterialRender, VertexColoursEmissionAndUnlitShowTheirOwnColours) {
    struct Case {
        const char* what;
        std::function<void(Material&)> setUp;
        glm::vec4 vertexColor;
        Rgb expect;
        int tolerance;
    } cases[] = {
        // A white unlit material shows the vertex colour as it is (linear 0.2 is sRGB 124).
        {"vertex colour", [](Material& m) { m.unlit = true; }, glm::vec4(0.2f, 1.0f, 0.2f, 1.0f), Rgb{124, 255, 124}, 4},
        // A black surface that glows: the emission's red (a linear 0.5 stays below the tone
        // map's shoulder: sRGB 188), plus the faint grey reflection any glossy black surface
        // has (about 4 % of the studio's light: up to 55 levels on a dark channel).
        {"emission", [](Material& m) { m.color = Color{0, 0, 0, 1}; m.emissive = glm::vec3(0.5f, 0.0f, 0.0f); },
         glm::vec4(1.0f), Rgb{195, 30, 30}, 25},
        // Unlit: the base colour exactly, whatever the light.
        {"unlit", [](Material& m) { m.color = Color{0.8f, 0.4f, 0.2f, 1}; m.unlit = true; }, glm::vec4(1.0f), Rgb{204, 102, 51}, 3},
    };
    for (const Case& c : cases) {
        RenderWorld w(kStage);
        auto m = lit(Color{});
        c.setUp(*m);
        place("Quad", quad(1.0f, c.vertexColor), m, glm::vec3(0.0f));
        w.redraw(2);
        const Rgb p = w.at(glm::vec2(w.size) * 0.5f);
        EXPECT_LE(maxDiff(p, c.expect), c.tolerance) << c.what << ": " << p.r << "," << p.g << "," << p.b;
    }
}

// The viewer's selection switches a part to "Unlit/Color": its flat colour alone can look much
// like the lit one, so the renderer rings the part's silhouette with a white band and a band of
// the theme's blue. What a person sees, left of a yellow part: the black background before, then
// white at the part's edge and blue a little further out; the part itself stays yellow and its
// lit neighbour on the right looks the same as before.
namespace {

// WCAG relative luminance and contrast ratio of two 8-bit colours.
double luminance(const Rgb& c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The ring follows the renderer's highlight state, not the shader: a group's meshes are drawn
// flat and ringed, a selected single mesh keeps its lit material and is ringed all the same, and
// a flat material without the highlight is just a flat material.
TEST(MaterialRender, TheRingFollowsTheHighlightStateWithABlueBandOfThreePixelsThatStandsOut) {
    RenderWorld w(kStage, engine::Orientation::Landscape);  // wide enough for both parts
    w.render->style().ringOuter = Color::hex(0x1F5FAF);     // as the app sets it: its primary blue
    const Color yellow{0.95f, 0.8f, 0.15f, 1};
    const Color lightGrey{0.85f, 0.86f, 0.88f, 1};  // the demo machine's cabinet is this light
    GameObject& part = place("Part", quad(1.0f), lit(yellow), glm::vec3(-1.1f, 0, 0));
    GameObject& neighbour = place("Neighbour", quad(1.0f), lit(lightGrey), glm::vec3(1.1f, 0, 0));
    w.redraw(2);
    // The view is 4 units high: a unit is a quarter of the screen's height.
    const float unit = static_cast<float>(w.size.y) * 0.25f;
    const glm::vec2 centre = glm::vec2(w.size) * 0.5f;
    const glm::vec2 partEdge = centre + glm::vec2(-2.1f * unit, 0.0f);  // the part's left edge
    const float h = static_cast<float>(w.size.y);
    const glm::vec2 nearEdge = partEdge - glm::vec2(0.002f * h, 0.0f);
    const glm::vec2 furtherOut = partEdge - glm::vec2(0.0065f * h, 0.0f);
    const glm::vec2 partInside = centre + glm::vec2(-1.1f * unit, 0.0f);
    const glm::vec2 neighbourInside = centre + glm::vec2(1.1f * unit, 0.0f);
    const glm::vec2 neighbourEdge = centre + glm::vec2(2.1f * unit, 0.0f);
    const glm::vec2 neighbourOutside = neighbourEdge + glm::vec2(0.004f * h, 0.0f);
    const Rgb neighbourLit = w.at(neighbourInside);
    EXPECT_LE(maxDiff(w.at(nearEdge), Rgb{0, 0, 0}), 2) << "unselected: no ring";
    EXPECT_LE(maxDiff(w.at(furtherOut), Rgb{0, 0, 0}), 2) << "unselected: no ring";

    // A flat material alone is no selection.
    auto* partRenderer = part.getComponent<engine::MeshRenderer>();
    partRenderer->material().setShader("Unlit/Color");
    w.redraw(2);
    EXPECT_LE(maxDiff(w.at(furtherOut), Rgb{0, 0, 0}), 2) << "no ring without the highlight";

    // A group's mesh: flat and ringed.
    partRenderer->highlight.outline = true;
    w.redraw(2);
    w.keep("selected");
    EXPECT_LE(maxDiff(w.at(nearEdge), Rgb{255, 255, 255}), 3) << "the white band at the edge";
    EXPECT_LE(maxDiff(w.at(furtherOut), Rgb{0x1F, 0x5F, 0xAF}), 3) << "the blue band outside it";
    EXPECT_LE(maxDiff(w.at(partInside), Rgb{242, 204, 38}), 3) << "the part: its own colour, flat";
    EXPECT_LE(maxDiff(w.at(neighbourInside), neighbourLit), 2) << "the neighbour is unchanged";
    EXPECT_LE(maxDiff(w.at(neighbourOutside), Rgb{0, 0, 0}), 2) << "no ring around the neighbour";

    // A single mesh: lit as before, ringed. Walk out from its edge: white, then at least three
    // pixels of blue, which stands 3:1 against the light part and against the viewer's light
    // background (white to #D9DDE2).
    neighbour.getComponent<engine::MeshRenderer>()->highlight.outline = true;
    w.redraw(2);
    w.keep("single");
    EXPECT_LE(maxDiff(w.at(neighbourInside), neighbourLit), 2) << "a single mesh keeps its lit look";
    int blue = 0;
    for (int dx = 0; dx < 40; ++dx)
        if (maxDiff(w.at(neighbourEdge + glm::vec2(static_cast<float>(dx), 0.0f)), Rgb{0x1F, 0x5F, 0xAF}) <= 3) ++blue;
    EXPECT_GE(blue, 3) << "at the edge " << w.at(neighbourEdge).r << "," << w.at(neighbourEdge).g << "," << w.at(neighbourEdge).b
                       << "; 6 px out " << w.at(neighbourEdge + glm::vec2(6, 0)).r << "," << w.at(neighbourEdge + glm::vec2(6, 0)).g;
    const Rgb ring{0x1F, 0x5F, 0xAF};
    EXPECT_GE(contrast(ring, neighbourLit), 3.0);
    EXPECT_GE(contrast(ring, Rgb{255, 255, 255}), 3.0);
    EXPECT_GE(contrast(ring, Rgb{0xD9, 0xDD, 0xE2}), 3.0);
}
