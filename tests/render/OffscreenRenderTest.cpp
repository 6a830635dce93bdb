// Real rendering through SDL's offscreen video driver (Mesa's software GL where there is no GPU,
// as in CI): scenes are drawn by the engine's frame loop and checked by regions and colours.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/input/InputInjector.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiModule.h"
#include "tests/render/RenderWorld.h"

namespace {

using rendertest::maxDiff;
using rendertest::platform;
using rendertest::RenderWorld;
using rendertest::Rgb;
using rendertest::tempDir;

// Orthographic view; main colour of all cubes: #CC4D33 (204, 77, 51).
const char* kCubes = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -6],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 3.2, "backgroundColor": "#000000"}]},
  {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "ambientColor": "#404040"}]},
  {"name": "Lit", "position": [-1.1, 1.4, 0], "rotation": [30, 45, 0],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"shader": "Standard", "color": "#CC4D33"}}]},
  {"name": "Mirrored", "position": [-1.1, -1.4, 0], "rotation": [30, 45, 0], "scale": [-1, 1, 1],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"shader": "Standard", "color": "#CC4D33"}}]},
  {"name": "Unlit", "position": [1.1, 1.4, 0], "rotation": [30, 45, 0],
   "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"shader": "Unlit/Color", "color": "#CC4D33"}}]}
]})";

// Screen points at the middle of each cube face that faces the camera, nudged a little inwards.
std::vector<glm::vec2> visibleFaceCentres(const engine::GameObject& cube) {
    const engine::Camera* cam = engine::Camera::main();
    const auto& t = cube.transform();
    std::vector<glm::vec2> out;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals) {
        glm::vec3 centre = t.transformPoint(n * 0.5f);
        glm::vec3 worldNormal = glm::normalize(centre - t.position());
        // Orthographic: every cube of one rotation shows the same faces.
        if (glm::dot(worldNormal, cam->gameObject().transform().forward()) >= 0.0f) continue;
        out.push_back(glm::vec2(cam->worldToScreenPoint(t.transformPoint(n * 0.45f))));
    }
    return out;
}

}  // namespace

TEST(OffscreenRender, LitAndUnlitCubesOfOneColour) {
    RenderWorld w(kCubes);
    const Rgb flat{204, 77, 51};
    // Unlit: every visible face shows the main colour itself. 3 levels allow for rounding in the
    // colour path; multisampling only touches edges, and these points are well inside the faces.
    auto unlitFaces = visibleFaceCentres(*engine::GameObject::find("Unlit"));
    ASSERT_EQ(unlitFaces.size(), 3u);
    for (auto p : unlitFaces) EXPECT_LE(maxDiff(w.at(p), flat), 3) << "unlit face at " << p.x << "," << p.y;

    // Lit: faces turned differently to the light get clearly different shades (more than 20 levels
    // apart, far above rounding), and none is the flat colour.
    auto litFaces = visibleFaceCentres(*engine::GameObject::find("Lit"));
    ASSERT_EQ(litFaces.size(), 3u);
    std::vector<Rgb> shades;
    for (auto p : litFaces) shades.push_back(w.at(p));
    int spread = 0;
    for (std::size_t i = 0; i < shades.size(); ++i) {
        EXPECT_GT(maxDiff(shades[i], flat), 8) << "a lit face looks unlit";  // 8: several times the rounding
        for (std::size_t j = i + 1; j < shades.size(); ++j) spread = std::max(spread, maxDiff(shades[i], shades[j]));
    }
    EXPECT_GT(spread, 20);
    // Shading keeps the hue: red stays the strongest channel on every lit face.
    for (const auto& s : shades) EXPECT_GT(s.r, s.g);

    // A mirrored cube (negative scale) is the same shape, so it must look the same: with the
    // wrong faces culled its far, unlit insides would show instead. 4 levels: rounding only.
    auto mirroredFaces = visibleFaceCentres(*engine::GameObject::find("Mirrored"));
    ASSERT_EQ(mirroredFaces.size(), 3u);
    std::vector<Rgb> mirrored;
    for (auto p : mirroredFaces) mirrored.push_back(w.at(p));
    auto sum = [](const std::vector<Rgb>& v) {
        int s = 0;
        for (const auto& c : v) s += c.r + c.g + c.b;
        return s;
    };
    EXPECT_NEAR(sum(mirrored), sum(shades), 4 * 9);

    // The background between the cubes is the camera's clear colour (black); 2 levels of slack.
    EXPECT_LE(maxDiff(w.at(glm::vec2(270, 480)), Rgb{0, 0, 0}), 2);
    EXPECT_GE(w.render->samples(), 1) << "multisampling was not available";
}

TEST(OffscreenRender, TextLabelIsVisibleAndHiddenGroupsAreNot) {
    RenderWorld w(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [900, 240]},
          {"type": "Image", "color": "#FFFFFF"}],
         "children": [{"name": "Label", "components": [
          {"type": "RectTransform", "stretch": true},
          {"type": "Text", "text": "Sign in HELLO", "fontSize": 120, "color": "#000000", "alignment": "MiddleCenter"}]}]},
        {"name": "Shown", "components": [
          {"type": "RectTransform", "anchoredPosition": [-250, -300], "sizeDelta": [400, 400]},
          {"type": "CanvasGroup", "alpha": 1}],
         "children": [{"name": "Red", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Image", "color": "#FF0000"}]}]},
        {"name": "Hidden", "components": [
          {"type": "RectTransform", "anchoredPosition": [250, -300], "sizeDelta": [400, 400]},
          {"type": "CanvasGroup", "alpha": 0}],
         "children": [{"name": "Red", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Image", "color": "#FF0000"}]}]},
        {"name": "Mask", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, -750], "sizeDelta": [200, 200]}, {"type": "RectMask"}],
         "children": [{"name": "Wide", "components": [
          {"type": "RectTransform", "sizeDelta": [800, 100]}, {"type": "Image", "color": "#0000FF"}]}]}
      ]}
    ]})");
    // No camera: the frame is cleared to the theme background #F4F6F8.
    const Rgb background{244, 246, 248};

    // The label: dark glyph pixels on the white panel. Text of this size covers roughly 10-40 % of
    // its line's box; more than 3 % rules out an empty draw, less than 70 % a solid block.
    auto* rect = engine::GameObject::find("Panel")->getComponent<engine::RectTransform>();
    engine::UiRect r = rect->screenRect();
    int dark = 0, total = 0;
    for (float y = r.min.y + 4; y < r.max.y - 4; y += 2)
        for (float x = r.min.x + 4; x < r.max.x - 4; x += 2) {
            Rgb c = w.at(glm::vec2(x, y));
            ++total;
            if (c.r + c.g + c.b < 3 * 100) ++dark;
        }
    double fraction = static_cast<double>(dark) / total;
    EXPECT_GT(fraction, 0.03);
    EXPECT_LT(fraction, 0.70);
    // Beside the text, the panel is white (2 levels of slack).
    EXPECT_LE(maxDiff(w.at(glm::vec2(r.min.x + 6, r.min.y + 6)), Rgb{255, 255, 255}), 2);

    // The group at alpha 1 shows its red panel; the one at alpha 0 shows nothing at all.
    EXPECT_LE(maxDiff(w.at(w.centre("Shown")), Rgb{255, 0, 0}), 2);
    EXPECT_LE(maxDiff(w.at(w.centre("Hidden")), background), 2);

    // A masked child shows inside the mask only (the mask is 100 px wide at this scale; the
    // child 400 px): blue at the centre, background 100 px to the side.
    glm::vec2 m = w.centre("Mask");
    EXPECT_LE(maxDiff(w.at(m), Rgb{0, 0, 255}), 2);
    EXPECT_LE(maxDiff(w.at(m + glm::vec2(100, 0)), background), 2);
}

TEST(OffscreenRender, GradientBackgroundScreenshotAndUiPreview) {
    RenderWorld w(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "clearFlags": "Gradient", "gradientTop": "#FFFFFF", "gradientBottom": "#A0A0A0"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Row", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [300, 300]}],
         "children": [{"name": "Preview", "scale": [200, 200, 200], "rotation": [20, 30, 0],
           "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"shader": "Unlit/Color", "color": "#00A000"}}]}]}
      ]}
    ]})", engine::Orientation::Landscape);
    ASSERT_EQ(w.size, glm::ivec2(960, 540));
    // Top and bottom rows take the gradient's ends; 4 levels: the first and last rows sit half a
    // row inside the ramp (about 0.2 levels here) plus rounding.
    EXPECT_LE(maxDiff(w.at(glm::vec2(10, 539)), Rgb{255, 255, 255}), 4);
    EXPECT_LE(maxDiff(w.at(glm::vec2(10, 0)), Rgb{160, 160, 160}), 4);
    Rgb mid = w.at(glm::vec2(10, 270));
    EXPECT_GT(mid.r, 170);
    EXPECT_LT(mid.r, 245);

    // The cube under the UI element is drawn in its canvas space, at the element's centre.
    EXPECT_LE(maxDiff(w.at(w.centre("Row")), Rgb{0, 160, 0}), 3);  // unlit: only rounding
    // Automation finds that content where it is drawn (half a pixel: the pivot's rounding).
    glm::vec2 preview = w.centre("Row/Preview");
    EXPECT_NEAR(preview.x, w.centre("Row").x, 0.5f);
    EXPECT_NEAR(preview.y, w.centre("Row").y, 0.5f);

    // The screenshot is the same frame with its top row first.
    auto file = tempDir() / "shot.png";
    ASSERT_TRUE(w.render->screenshot(file.string()));
    int sw = 0, sh = 0, n = 0;
    unsigned char* png = stbi_load(file.c_str(), &sw, &sh, &n, 3);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(sw, 960);
    EXPECT_EQ(sh, 540);
    Rgb top{png[0], png[1], png[2]};
    std::size_t topRight = (static_cast<std::size_t>(sw) - 1) * 3;  // the whole width was captured
    Rgb topEnd{png[topRight], png[topRight + 1], png[topRight + 2]};
    std::size_t last = (static_cast<std::size_t>(sh - 1) * static_cast<std::size_t>(sw)) * 3;
    Rgb bottom{png[last], png[last + 1], png[last + 2]};
    stbi_image_free(png);
    EXPECT_LE(maxDiff(top, Rgb{255, 255, 255}), 4);
    EXPECT_LE(maxDiff(topEnd, Rgb{255, 255, 255}), 4);
    EXPECT_LE(maxDiff(bottom, Rgb{160, 160, 160}), 4);
}

TEST(OffscreenRender, ThemedTemplatesDrawTheirLook) {
    RenderWorld w(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Image", "color": "background"}], "children": [
        {"name": "Bar", "template": "prefabs/UI/TopBar", "overrides": [{"path": "Title", "type": "Text", "text": "Your machines"}]},
        {"name": "AppName", "template": "prefabs/UI/Title", "components": [{"type": "RectTransform", "anchoredPosition": [0, 600]}]},
        {"name": "InputEmail", "template": "prefabs/UI/TextField", "components": [{"type": "RectTransform", "anchoredPosition": [0, 400]}],
         "overrides": [{"path": "Placeholder", "type": "Text", "text": "E-mail"}]},
        {"name": "InputPassword", "template": "prefabs/UI/PasswordField", "components": [{"type": "RectTransform", "anchoredPosition": [0, 248]}],
         "overrides": [{"path": "Placeholder", "type": "Text", "text": "Password"}]},
        {"name": "LoginButton", "template": "prefabs/UI/PrimaryButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, 96]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Sign in"}]},
        {"name": "ForgotPassword", "template": "prefabs/UI/Link", "components": [{"type": "RectTransform", "anchoredPosition": [0, -56]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Forgot password?"}]},
        {"name": "Accept", "template": "prefabs/UI/ToggleRow", "components": [{"type": "RectTransform", "anchoredPosition": [0, -208]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "I accept the privacy statement"}, {"path": "Switch", "type": "Toggle", "isOn": true}]},
        {"name": "Speed", "template": "prefabs/UI/SliderRow", "components": [{"type": "RectTransform", "anchoredPosition": [0, -400]}]},
        {"name": "Machine", "template": "prefabs/UI/Tile", "components": [{"type": "RectTransform", "anchoredPosition": [-254, -640]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Machines"}]},
        {"name": "Basket", "template": "prefabs/UI/Tile", "components": [{"type": "RectTransform", "anchoredPosition": [254, -640]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Basket"}, {"path": "Icon", "type": "Icon", "icon": "basket"}]},
        {"name": "DemoButton", "template": "prefabs/UI/SecondaryButton", "components": [
           {"type": "RectTransform", "anchoredPosition": [0, -880]}, {"type": "Button", "interactable": false}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Try the demo"}]}
      ]}
    ]})");
    const Rgb primary{0x1F, 0x5F, 0xAF}, surface{255, 255, 255}, background{0xF4, 0xF6, 0xF8};
    // Inside the primary button, clear of its label and rounded corners: the primary colour
    // (2 levels: rounding only, the fill is flat).
    auto* button = engine::GameObject::find("LoginButton")->getComponent<engine::RectTransform>();
    engine::UiRect b = button->screenRect();
    EXPECT_LE(maxDiff(w.at(glm::vec2(b.min.x + 40, b.center().y)), primary), 2);
    // The label is drawn over it in white: some pixels of the button's middle are near white.
    int light = 0;
    for (float x = b.center().x - 80; x < b.center().x + 80; x += 1)
        if (w.at(glm::vec2(x, b.center().y)).b > 230 && w.at(glm::vec2(x, b.center().y)).r > 200) ++light;
    EXPECT_GT(light, 3);
    // A text field is a white surface on the grey background.
    EXPECT_LE(maxDiff(w.at(w.centre("InputEmail") + glm::vec2(150, 0)), surface), 2);
    EXPECT_LE(maxDiff(w.at(glm::vec2(8, w.centre("InputEmail").y)), background), 2);
    // The disabled secondary button is 40 % opaque: its primary border blends towards the
    // background, so it is clearly lighter than the primary colour (more than 60 levels on red).
    auto* demo = engine::GameObject::find("DemoButton")->getComponent<engine::RectTransform>();
    engine::UiRect d = demo->screenRect();
    Rgb border = w.at(glm::vec2(d.center().x, d.max.y - 0.75f));
    EXPECT_GT(border.r, primary.r + 60);
    EXPECT_LT(border.r, background.r);

    // A focused text field's border turns primary (its top edge, sampled inside the stroke:
    // 40 levels allow the stroke's anti-aliased edge; unfocused it is the light divider grey).
    auto* email = engine::GameObject::find("InputEmail")->getComponent<engine::RectTransform>();
    engine::UiRect e = email->screenRect();
    glm::vec2 edge(e.center().x, e.max.y - 1.5f);  // the middle row of the 2-3 pixel stroke
    EXPECT_GT(maxDiff(w.at(edge), primary), 100);
    engine::InputInjector::pointerDown(e.center());
    engine::InputInjector::pointerUp(e.center());
    engine::InputInjector::text("anna@example.com");
    w.redraw(2);
    EXPECT_LE(maxDiff(w.at(edge), primary), 40);
    EXPECT_EQ(engine::UiModule::displayedText(*engine::GameObject::find("InputEmail")), "anna@example.com");
    if (const char* dir = std::getenv("PV_RENDER_SHOTS")) w.render->screenshot((std::filesystem::path(dir) / "FocusedField.png").string());
}

// The keyboard's focus: after Tab a ring of the theme's focus colour stands around the focused
// control, on every side, and nowhere else; the next Tab takes it to the next control, a tap takes
// it away. Keys and the tap come through the injected input path.
TEST(OffscreenRender, TheFocusRingGoesAroundTheFocusedControlOnly) {
    RenderWorld w(R"({"objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "Image", "color": "background"}], "children": [
        {"name": "LoginButton", "template": "prefabs/UI/PrimaryButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, 300]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Sign in"}]},
        {"name": "DemoButton", "template": "prefabs/UI/SecondaryButton", "components": [{"type": "RectTransform", "anchoredPosition": [0, -300]}],
         "overrides": [{"path": "Label", "type": "Text", "text": "Try the demo"}]}
      ]}
    ]})");
    const engine::Color ring = engine::Theme::current().focusRing;
    const Rgb focusColour{static_cast<int>(std::lround(ring.r * 255)), static_cast<int>(std::lround(ring.g * 255)),
                          static_cast<int>(std::lround(ring.b * 255))};
    const Rgb background{0xF4, 0xF6, 0xF8};
    // The four middles of the ring around a control: past the halo, in the middle of the stroke.
    auto around = [&](const char* name) {
        const engine::UiRect r = engine::GameObject::find(name)->getComponent<engine::RectTransform>()->screenRect();
        const float scale = engine::GameObject::find(name)->getComponent<engine::RectTransform>()->scaleFactor();
        const engine::Theme& t = engine::Theme::current();
        const float out = std::max(t.focusRingGap * scale, 1.0f) + std::max(t.focusRingWidth * scale, 2.0f) * 0.5f;
        const glm::vec2 c = r.center();
        return std::vector<Rgb>{w.at({c.x, r.max.y + out}), w.at({c.x, r.min.y - out}), w.at({r.min.x - out, c.y}), w.at({r.max.x + out, c.y})};
    };
    auto ringed = [&](const char* name) {
        int sides = 0;
        for (const Rgb& px : around(name)) sides += maxDiff(px, focusColour) <= 40 ? 1 : 0;
        return sides;
    };
    auto bare = [&](const char* name) {
        int sides = 0;
        for (const Rgb& px : around(name)) sides += maxDiff(px, background) <= 3 ? 1 : 0;
        return sides;
    };
    EXPECT_EQ(bare("LoginButton"), 4) << "no ring before the keyboard is used";
    EXPECT_EQ(bare("DemoButton"), 4);

    engine::InputInjector::key(engine::Key::Tab);
    w.redraw(2);
    w.keep("sign-in-focused");
    EXPECT_EQ(ringed("LoginButton"), 4) << "a ring on every side of the focused button";
    EXPECT_EQ(bare("DemoButton"), 4);

    engine::InputInjector::key(engine::Key::Tab);
    w.redraw(2);
    EXPECT_EQ(bare("LoginButton"), 4);
    EXPECT_EQ(ringed("DemoButton"), 4);

    const glm::vec2 empty(10.0f, 10.0f);
    engine::InputInjector::pointerDown(empty);
    engine::InputInjector::pointerUp(empty);
    w.redraw(2);
    EXPECT_EQ(bare("LoginButton"), 4) << "a tap takes the ring away";
    EXPECT_EQ(bare("DemoButton"), 4);
}

TEST(OffscreenRender, EveryIconDrawsStrokesInItsCell) {
    const std::vector<std::string> icons = {"eye",  "eyeClosed", "search", "undo",  "reset",   "basket",  "help",    "back",
                                            "close", "phone",    "plus",   "minus", "check",   "spinner", "machine", "settings"};
    std::string cells;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        int col = static_cast<int>(i % 4), row = static_cast<int>(i / 4);
        cells += std::string(i ? "," : "") + R"({"name": ")" + icons[i] + R"(", "components": [
            {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [200, 200],
             "anchoredPosition": [)" + std::to_string(40 + col * 250) + ", " + std::to_string(-40 - row * 250) + R"(]},
            {"type": "Icon", "icon": ")" + icons[i] + R"(", "size": 160, "stroke": 10, "color": "#000000"}]})";
    }
    RenderWorld w(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" + cells + "]}]}");
    for (const auto& name : icons) {
        SCOPED_TRACE(name);
        engine::UiRect r = engine::GameObject::find(name)->getComponent<engine::RectTransform>()->screenRect();
        int dark = 0;
        for (float y = r.min.y; y < r.max.y; y += 1)
            for (float x = r.min.x; x < r.max.x; x += 1)
                if (w.at(glm::vec2(x, y)).r < 128) ++dark;
        // A 100 px box with 5 px strokes: even the minus sign covers over 200 pixels; 150 rules
        // out an icon that draws nothing or a stray dot, 60 % one that fills its box.
        EXPECT_GT(dark, 150);
        EXPECT_LT(dark, static_cast<int>(r.size().x * r.size().y * 0.6f));
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(tempDir(), ec);
    return rc;
}

TEST(OffscreenRender, ASoftSpotFadesFromItsCentreToNothingAtItsRim) {
    // A white quad facing the camera on black, drawn with the soft shadow's shader.
    RenderWorld w(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -6],
       "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 3.2, "backgroundColor": "#000000"}]},
      {"name": "Spot", "scale": [4, 4, 1],
       "components": [{"type": "MeshRenderer", "mesh": "Quad", "material": {"shader": "Unlit/SoftSpot", "color": [1, 1, 1, 0.9]}}]}
    ]})");
    const engine::Camera* cam = engine::Camera::main();
    auto at = [&](float x, float y) { return w.at(glm::vec2(cam->worldToScreenPoint({x, y, 0}))); };
    const Rgb centre = at(0, 0), half = at(1, 0), rim = at(1.95f, 0), corner = at(1.9f, 1.9f);
    // Bright in the middle, clearly fainter half way out, and (nearly) gone at the rim and in the
    // corners of the square: 10 levels are far above rounding.
    EXPECT_GT(centre.r, 150);
    EXPECT_GT(centre.r, half.r + 40);
    EXPECT_GT(half.r, rim.r + 10);
    EXPECT_LE(rim.r, 10);
    EXPECT_LE(corner.r, 10);
}

namespace {

// `rows` cards stacked in a masked viewport five cards tall, and a grid of `tiles` small
// rounded tiles in plain view; the grid's last tile is red, every other one blue.
std::string longListAndTileGrid(int rows, int tiles, int tilesPerRow) {
    std::string cards;
    for (int i = 0; i < rows; ++i)
        cards += std::string(i ? "," : "") + R"({"name": "Row)" + std::to_string(i) + R"(", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, )" +
                 std::to_string(-i * 120) + R"(], "sizeDelta": [0, 100]},
          {"type": "Image", "color": "#00A000", "cornerRadius": 24, "borderWidth": 2, "borderColor": "#005000"}],
         "children": [{"name": "Label", "components": [{"type": "RectTransform", "stretch": true},
          {"type": "Text", "text": "Machine number )" + std::to_string(i) + R"(", "fontSize": 40, "color": "#FFFFFF"}]}]})";
    std::string grid;
    const float cell = 1080.0f / static_cast<float>(tilesPerRow);
    for (int i = 0; i < tiles; ++i) {
        const float x = -540.0f + cell * (static_cast<float>(i % tilesPerRow) + 0.5f);
        const float y = 900.0f - cell * static_cast<float>(i / tilesPerRow);
        grid += std::string(i ? "," : "") + R"({"name": "Tile)" + std::to_string(i) + R"(", "components": [
          {"type": "RectTransform", "anchoredPosition": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" +
                std::to_string(cell * 0.8f) + ", " + std::to_string(cell * 0.8f) + R"(]},
          {"type": "Image", "color": ")" + (i == tiles - 1 ? "#FF0000" : "#0000FF") + R"(", "cornerRadius": 6}]})";
    }
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Viewport", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, -600], "sizeDelta": [900, 600]}, {"type": "RectMask"}],
         "children": [{"name": "Content", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, )" +
           std::to_string(rows * 120) + R"(]}], "children": [)" + cards + R"(]}]},
        {"name": "Grid", "components": [{"type": "RectTransform", "stretch": true}], "children": [)" + grid + R"(]}]}]})";
}

}  // namespace

// A list far longer than its viewport draws only what the viewport shows: before, every card
// went into one 16-bit draw list and ImGui aborted the program from about 350 of them. And a
// screen that really shows more than 65,536 vertices draws all of them (vertex offsets).
TEST(OffscreenRender, ALongMaskedListAndAFullScreenOfTilesDrawWhatIsSeen) {
    {
        RenderWorld w(longListAndTileGrid(5000, 0, 1));
        EXPECT_LT(w.ui->lastDrawnVertices(), 20000u) << "cards outside the viewport were drawn";
        // The first card shows in the viewport, green; the one below the viewport's bottom edge does not.
        glm::vec2 first = w.centre("Viewport/Content/Row0");
        EXPECT_LE(maxDiff(w.at(first + glm::vec2(-200, 0)), Rgb{0, 160, 0}), 3);
        auto* viewport = engine::GameObject::find("Viewport")->getComponent<engine::RectTransform>();
        EXPECT_LE(maxDiff(w.at(glm::vec2(first.x - 200, viewport->screenRect().min.y - 10)), Rgb{244, 246, 248}), 2);
    }
    {
        RenderWorld w(longListAndTileGrid(0, 3600, 60));
        ASSERT_GT(w.ui->lastDrawnVertices(), 65536u) << "the grid is too small to need a second index range";
        // The first and the last tile, drawn from either end of the vertex buffer, show their colours.
        EXPECT_LE(maxDiff(w.at(w.centre("Grid/Tile0")), Rgb{0, 0, 255}), 3);
        EXPECT_LE(maxDiff(w.at(w.centre("Grid/Tile3599")), Rgb{255, 0, 0}), 3);
        EXPECT_LE(maxDiff(w.at(w.centre("Grid/Tile1800")), Rgb{0, 0, 255}), 3);
    }
}
