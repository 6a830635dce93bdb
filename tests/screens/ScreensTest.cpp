// Every scene of the app on a small phone (also with a notch and a home bar, which become side bands
// in the viewer's landscape), a tall phone, a 10-inch tablet held either way and a desktop window at
// its first and at a resized size, offline (the strip shows). A person looks at the contact sheet;
// the test reads the UI's own rectangles and the texts as drawn: every control and text lies on the
// screen clear of the insets, no control on another, nothing under the offline strip, every
// single-line text fits or ends in an ellipsis, every control can be reached (on the screen, or in a
// list that scrolls to it); phones turn per scene while tablets and windows keep their size; on the
// wide screens every scene spans the width or stands in two columns. In English at 100% and 160%
// text on every screen, at 130% on the small phone (contact sheets screens.png, screens-160.png, ...).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "app/core/Language.h"
#include "app/core/Scenes.h"
#include "app/core/ScenesManager.h"
#include "app/main/AppComponents.h"
#include "app/viewer/tools/SectionPanel.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderModule.h"
#include "engine/input/Input.h"
#include "engine/ui/Accessible.h"
#include "engine/ui/AccessibleLabel.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawnText.h"
#include "engine/ui/EdgeStrip.h"
#include "engine/ui/Messages.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Icon.h"
#include "engine/ui/Image.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRaycaster.h"
#include "tests/support/TestEngine.h"

namespace {

enum class Shape { Phone, Tablet, Desktop };

struct Screen {
    const char* name;
    glm::ivec2 pixels;  // as the user holds it, or the window's size
    float dpi;
    engine::ScreenInsets insets;  // as in portrait
    Shape shape;
    bool usesWidth;  // every scene spans the width or stands in two columns
};

// The desktop window's density: a 540 x 960 window shows the reference canvas at half size.
constexpr float kDesktopDpi = engine::PlatformBase::kReferencePixelsPerPoint * 0.5f * 160.0f;

const Screen kScreens[] = {
    {"small phone 720x1280 @320", {720, 1280}, 320.0f, {48, 0, 0, 0}, Shape::Phone, false},
    // A notch and a home bar: in the viewer's landscape they are bands at the left and right.
    {"phone with notch and home bar 720x1280 @320", {720, 1280}, 320.0f, {96, 0, 64, 0}, Shape::Phone, false},
    {"tall phone 1080x2400 @420", {1080, 2400}, 420.0f, {132, 0, 66, 0}, Shape::Phone, false},
    {"tablet 1600x2560 @320", {1600, 2560}, 320.0f, {48, 0, 0, 0}, Shape::Tablet, false},
    {"tablet 2560x1600 @320", {2560, 1600}, 320.0f, {48, 0, 0, 0}, Shape::Tablet, true},
    {"desktop 540x960", {540, 960}, kDesktopDpi, {}, Shape::Desktop, false},
    {"desktop resized 1280x900", {1280, 900}, kDesktopDpi, {}, Shape::Desktop, true},
};

const char* const kSceneNames[] = {"PrivacyStatement", "Login", "Register", "Menu", "MachineList", "RuntimeViewer",
                               "basket", "RequestPrice", "Settings", "Help", "RequestMachine"};

constexpr int kThumbHeight = 360;

bool below(const engine::GameObject& o, const engine::GameObject& ancestor) {
    for (const engine::GameObject* p = o.parent(); p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// The list an element scrolls in: its rows scroll under the list's edges by design.
engine::ScrollRect* listOf(const engine::GameObject& o) {
    for (const engine::GameObject* p = o.parent(); p; p = p->parent())
        if (auto* list = p->getComponent<engine::ScrollRect>()) return list;
    return nullptr;
}

bool inList(const engine::GameObject& o) { return listOf(o) != nullptr; }

std::string path(const engine::GameObject& o) {
    std::string s = o.name();
    for (const engine::GameObject* p = o.parent(); p; p = p->parent()) s = p->name() + "/" + s;
    return s;
}

// Tree order of every object of the scene: what is drawn later lies on top.
void number(const engine::GameObject& o, std::map<const engine::GameObject*, int>& order) {
    order[&o] = static_cast<int>(order.size());
    for (const auto& c : o.children()) number(*c, order);
}

bool belowStrip(const engine::GameObject& o) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p->getComponent<engine::EdgeStrip>()) return true;
    return false;
}

struct Item {
    engine::GameObject* object;
    engine::UiRect rect;  // screen pixels: a control's rectangle, a text's drawn lines
    engine::UiRect box;   // the element's own rectangle (a text's box, wider than its lines)
};

// What is wrong with the layout on the screen now, one line each; the items seen are returned in
// shown (controls, texts and list viewports a person can see and reach).
std::vector<std::string> layoutFaults(glm::vec2 screen, const engine::ScreenInsets& in, engine::UiModule& ui,
                                      engine::Engine& eng, float pixelsPerDp, std::vector<Item>& shown) {
    std::vector<std::string> faults;
    const float slack = 0.5f;  // rounding of pixels
    std::map<const engine::GameObject*, int> order;
    for (const auto& root : eng.scene().roots()) number(*root, order);
    auto offScreen = [&](const engine::UiRect& r) {
        return r.max.x <= 0.0f || r.max.y <= 0.0f || r.min.x >= screen.x || r.min.y >= screen.y;
    };
    // Covered where a finger would touch it by something drawn later (a dialog, a loading card): not in use.
    auto covered = [&](const engine::GameObject& o, glm::vec2 at) {
        auto hits = engine::UiRaycaster::hitsAt(at);
        if (hits.empty() || hits.front() == &o || below(*hits.front(), o) || below(o, *hits.front())) return false;
        return order[hits.front()] > order[&o];
    };
    auto placement = [&](const std::string& what, const engine::UiRect& r) {
        if (r.min.x < -slack || r.min.y < -slack || r.max.x > screen.x + slack || r.max.y > screen.y + slack)
            faults.push_back(what + " is cut off by the screen's edge");
        else if (r.min.x < in.left - slack || r.min.y < in.bottom - slack || r.max.x > screen.x - in.right + slack ||
                 r.max.y > screen.y - in.top + slack)
            faults.push_back(what + " lies under a safe-area inset");
    };
    std::vector<Item> placed;
    // A gloved finger needs 44 x 44 dp to hit a control: rows of a list included.
    const float target = 44.0f * pixelsPerDp - slack;
    for (engine::Selectable* s : engine::UiRaycaster::selectables()) {
        engine::GameObject& o = s->gameObject();
        auto* rt = o.getComponent<engine::RectTransform>();
        if (!rt) continue;
        engine::UiRect r = rt->screenRect();
        const engine::UiRect hit = s->hitRect();
        if (!offScreen(r) && (hit.size().x < target || hit.size().y < target)) {
            std::ostringstream out;
            out << path(o) << "'s hit area is " << hit.size().x / pixelsPerDp << " x " << hit.size().y / pixelsPerDp << " dp, under 44 x 44";
            faults.push_back(out.str());
        }
        if (engine::ScrollRect* list = listOf(o)) {
            // A row may lie outside the list's window, but scrolling must bring all of it in: it
            // lies within the content, across the window's width, and is no taller than the window.
            const auto* view = list->gameObject().getComponent<engine::RectTransform>();
            const engine::RectTransform* content = list->contentRect();
            if (!view || !content || offScreen(view->screenRect()) || !list->gameObject().activeInHierarchy()) continue;
            const engine::UiRect v = view->screenRect(), c = content->screenRect();
            const bool across = list->horizontal || (r.min.x >= v.min.x - slack && r.max.x <= v.max.x + slack);
            const bool along = !list->vertical || (r.min.y >= c.min.y - slack && r.max.y <= c.max.y + slack && r.size().y <= v.size().y + slack);
            if (!across || !along) faults.push_back(path(o) + " cannot be scrolled into its list's window");
            continue;
        }
        // Wholly off the screen to one side: the next page of a sliding form, not shown yet. Above
        // or below the screen nothing brings it back: there is no list to scroll it in.
        if (offScreen(r) && r.max.x > 0.0f && r.min.x < screen.x) {
            faults.push_back(path(o) + " lies off the screen where nothing scrolls to it");
            continue;
        }
        if (offScreen(r) || covered(o, r.center())) continue;
        placement(path(o), r);
        placed.push_back({&o, r, r});
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const auto &a = placed[i], &b = placed[j];
            if (below(*a.object, *b.object) || below(*b.object, *a.object)) continue;
            glm::vec2 lo = glm::max(a.rect.min, b.rect.min), hi = glm::min(a.rect.max, b.rect.max);
            if (hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f) faults.push_back(path(*a.object) + " overlaps " + path(*b.object));
        }
    for (const engine::DrawnText& d : ui.drawnTexts()) {
        auto& o = d.text->gameObject();
        if (d.lines.empty() || inList(o) || offScreen(d.ink) || covered(o, d.ink.center())) continue;
        placement("the text of " + path(o), d.ink);
        // One line: it fits its box, or is cut with a sign that it was.
        if (!d.text->wrap || d.text->maxLines == 1) {
            const std::string& line = d.lines.front();
            const bool fits = d.widths.front() <= d.box.size().x + 1.0f;
            const bool marked = line.size() >= 3 && line.compare(line.size() - 3, 3, "\xE2\x80\xA6") == 0;
            if (!fits) faults.push_back("the text of " + path(o) + " runs out of its box");
            else if (line != d.text->text && !marked) faults.push_back("the text of " + path(o) + " is cut without an ellipsis");
        }
        placed.push_back({&o, d.ink, d.box});
    }
    std::vector<engine::ScrollRect*> lists;
    for (const auto& root : eng.scene().roots())
        for (engine::ScrollRect* l : root->getComponentsInChildren<engine::ScrollRect>()) lists.push_back(l);
    for (engine::ScrollRect* list : lists) {
        auto& o = list->gameObject();
        auto* rt = o.getComponent<engine::RectTransform>();
        if (rt && !inList(o) && !offScreen(rt->screenRect())) placed.push_back({&o, rt->screenRect(), rt->screenRect()});
    }
    // The offline strip and other edge strips take room: nothing of the rest lies under them.
    std::vector<engine::GameObject*> strips;
    for (const auto& root : eng.scene().roots())
        for (engine::RectTransform* rt : root->getComponentsInChildren<engine::RectTransform>())
            if (rt->gameObject().getComponent<engine::EdgeStrip>() && rt->gameObject().activeInHierarchy()) strips.push_back(&rt->gameObject());
    for (engine::GameObject* strip : strips) {
        const engine::UiRect sr = strip->getComponent<engine::RectTransform>()->screenRect();
        for (const Item& it : placed) {
            if (it.object == strip || below(*it.object, *strip) || inList(*it.object)) continue;
            glm::vec2 lo = glm::max(it.rect.min, sr.min), hi = glm::min(it.rect.max, sr.max);
            if (hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f) faults.push_back(path(*it.object) + " lies under the strip " + path(*strip));
        }
    }
    for (const Item& it : placed)
        if (!belowStrip(*it.object)) shown.push_back(it);
    return faults;
}

// The scene uses the width: what it shows (the elements' own boxes) spans 80% of the safe area's
// width, or stands in two columns (a line with no item across it, each side spanning a quarter).
std::string widthFault(const std::vector<Item>& items, float left, float right) {
    if (items.empty()) return "";
    const float width = right - left;
    float lo = items.front().box.min.x, hi = items.front().box.max.x;
    for (const Item& it : items) lo = std::min(lo, it.box.min.x), hi = std::max(hi, it.box.max.x);
    if (hi - lo >= 0.8f * width) return "";
    std::vector<Item> sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.box.min.x < b.box.min.x; });
    float leftEnd = sorted.front().box.max.x;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].box.min.x >= leftEnd) {
            float rightEnd = sorted[i].box.max.x;
            for (std::size_t j = i; j < sorted.size(); ++j) rightEnd = std::max(rightEnd, sorted[j].box.max.x);
            if (leftEnd - lo >= 0.25f * width && rightEnd - sorted[i].box.min.x >= 0.25f * width) return "";
        }
        leftEnd = std::max(leftEnd, sorted[i].box.max.x);
    }
    std::ostringstream out;
    out << "the content spans " << static_cast<int>(100.0f * (hi - lo) / width) << "% of the width in one column";
    return out.str();
}

// Scales a frame (rows top first) down to a thumbnail kThumbHeight high.
std::vector<std::uint8_t> thumbnail(const std::vector<std::uint8_t>& rgba, glm::ivec2 size, int& width) {
    const float scale = static_cast<float>(kThumbHeight) / static_cast<float>(size.y);
    width = std::max(1, static_cast<int>(static_cast<float>(size.x) * scale));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * kThumbHeight * 4);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < width; ++x) {
            // The average of the source pixels under this one, so thin lines stay visible.
            const int x0 = static_cast<int>(static_cast<float>(x) / scale), x1 = std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) / scale));
            const int y0 = static_cast<int>(static_cast<float>(y) / scale), y1 = std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) / scale));
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y0; sy < std::min(y1, size.y); ++sy)
                for (int sx = x0; sx < std::min(x1, size.x); ++sx) {
                    const std::size_t k = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(sx)) * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += rgba[k + static_cast<std::size_t>(c)];
                    ++n;
                }
            const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            for (int c = 0; c < 3; ++c) out[o + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(n ? sum[c] / n : 0);
            out[o + 3] = 255;
        }
    return out;
}

struct Sheet {
    struct Row {
        std::vector<std::vector<std::uint8_t>> thumbs;
        std::vector<int> widths;
    };
    std::vector<Row> rows;

    bool write(const std::filesystem::path& file) const {
        const int gap = 12;
        int width = 0;
        for (const Row& r : rows) {
            int w = gap;
            for (int tw : r.widths) w += tw + gap;
            width = std::max(width, w);
        }
        const int height = static_cast<int>(rows.size()) * (kThumbHeight + gap) + gap;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 90);
        for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
        int y = gap;
        for (const Row& r : rows) {
            int x = gap;
            for (std::size_t t = 0; t < r.thumbs.size(); ++t) {
                for (int ty = 0; ty < kThumbHeight; ++ty)
                    std::copy_n(r.thumbs[t].data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(r.widths[t]) * 4,
                                static_cast<std::size_t>(r.widths[t]) * 4,
                                px.data() + (static_cast<std::size_t>(y + ty) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4);
                x += r.widths[t] + gap;
            }
            y += kThumbHeight + gap;
        }
        std::filesystem::create_directories(file.parent_path());
        return stbi_write_png(file.string().c_str(), width, height, 4, px.data(), width * 4) != 0;
    }
};

// The app's scenes on the offscreen driver, offline, ready to be shown on simulated screens.
struct Rig {
    testing_support::TempFolder data;
    engine::SdlPlatform platform;
    std::unique_ptr<engine::ModuleSet> modules;  // outlives the engine: scene teardown reaches it
    engine::Engine eng;

    static engine::SdlPlatformOptions options(const std::filesystem::path& folder) {
        engine::SdlPlatformOptions o;
        o.offscreen = true;
        o.width = 2560;  // the offscreen surface keeps its first size: big enough for every screen
        o.height = 2560;
        o.base.dataFolder = folder;
        o.base.useSystemKeyStore = false;
        o.base.offline = true;
        return o;
    }
    static engine::EngineOptions engineOptions() {
        engine::Resources::setRoot(PV_TEST_ASSETS_DIR);
        registerAppComponents();
        engine::EngineOptions eo;
        eo.scenesFolder = std::filesystem::path(PV_TEST_ASSETS_DIR) / "scenes";
        eo.fixedClock = true;
        return eo;
    }
    Rig() : platform(options(data.path())), eng(platform, engineOptions()) {
        engine::ModuleSet::Options o;
        o.render = true;
        o.ui = true;
        modules = std::make_unique<engine::ModuleSet>(eng, platform, o);
    }
    engine::RenderModule& render() { return *modules->render(); }
    engine::UiModule& ui() { return *modules->ui(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng.runFrame();
    }
    // The platform as the screen: its density, insets and kind; a phone is turned by each scene,
    // a tablet stays as it is held, a window as it is sized.
    void take(const Screen& screen) {
        const bool landscape = screen.pixels.x > screen.pixels.y;
        platform.setDensity(screen.dpi);
        platform.setInsets(screen.insets);
        platform.setDesktopWindow(screen.shape == Shape::Desktop);
        if (screen.shape == Shape::Phone) platform.setPortraitSize(landscape ? glm::ivec2(screen.pixels.y, screen.pixels.x) : screen.pixels);
        else platform.setScreenSize(screen.pixels);
    }
    // Through the scene manager once it stands, as the app changes scenes: it fixes a phone's
    // orientation. Then `n` frames.
    void show(const char* scene, int n) {
        if (!ScenesManager::SM) eng.loadScene(scene);
        else if (sceneNamed(scene) != Scenes::None) ScenesManager::SM->changeToScene(sceneNamed(scene));
        frames(n);
    }
};

// The viewer's panels that open over the model, laid out as they stand open: the info card of a
// selected part, and the section panel with three planes' chips (its own component, which keeps
// it in step with the planes of a model, rests meanwhile: the rig opens no machine).
// `more`: further checks run while they stand open (the texts in a language).
std::vector<std::string> viewerPanelFaults(Rig& rig, glm::vec2 size, const engine::ScreenInsets& in,
                                           const std::function<std::vector<std::string>()>& more = {}) {
    std::vector<std::string> faults;
    std::vector<engine::GameObject*> hidden;
    for (const char* overlay : {"loadingCanvas", "DemoCanvas", "helpCanvas", "nothingFound"})
        if (engine::GameObject* o = engine::GameObject::find(overlay)) {
            o->setActive(false);
            hidden.push_back(o);
        }
    engine::GameObject* card = engine::GameObject::find("InfoCanvas");
    engine::GameObject* section = engine::GameObject::find("SectionPanel");
    if (!card || !section) return {"no info card or section panel"};
    auto* sectionPanel = section->getComponent<SectionPanel>();
    card->getComponent<engine::Canvas>()->setEnabled(true);
    card->findChild("Part")->getComponent<engine::Text>()->text = "CW-2000 Conveyor";
    sectionPanel->setEnabled(false);
    section->getComponent<engine::Canvas>()->setEnabled(true);
    for (const auto& child : section->children()) child->setActive(true);
    rig.frames(3);
    std::vector<Item> shown;
    for (const std::string& fault : layoutFaults(size, in, rig.ui(), rig.eng, rig.platform.dpiScale(), shown))
        faults.push_back("with the info card and the section panel open: " + fault);
    if (more)
        for (const std::string& fault : more()) faults.push_back("with the info card and the section panel open: " + fault);
    card->getComponent<engine::Canvas>()->setEnabled(false);
    section->getComponent<engine::Canvas>()->setEnabled(false);
    sectionPanel->setEnabled(true);
    for (engine::GameObject* o : hidden) o->setActive(true);
    return faults;
}

// A text size (1: as designed) on every screen, or on the first (the small phone) only.
struct TextSizeRun {
    float textScale;
    bool everyScreen;
};

void PrintTo(const TextSizeRun& run, std::ostream* out) { *out << run.textScale * 100.0f << "%"; }

std::string textSizeName(const testing::TestParamInfo<TextSizeRun>& info) {
    return "text_at_" + std::to_string(static_cast<int>(info.param.textScale * 100.0f + 0.5f));
}

class ScreensAtTextSize : public testing::TestWithParam<TextSizeRun> {};

TEST_P(ScreensAtTextSize, EverySceneIsLaidOutOnEveryScreen) {
    const TextSizeRun run = GetParam();
    Rig rig;
    auto& platform = rig.platform;
    auto& eng = rig.eng;
    auto& render = rig.render();
    auto& ui = rig.ui();
    engine::Text::setTextScale(run.textScale);
    struct Reset {
        ~Reset() { engine::Text::setTextScale(1.0f); }
    } reset;
    const std::string percent = std::to_string(static_cast<int>(run.textScale * 100.0f + 0.5f)) + "%";

    Sheet sheet;
    for (const Screen& screen : kScreens) {
        if (!run.everyScreen && &screen != &kScreens[0]) break;
        rig.take(screen);
        Sheet::Row row;
        for (const char* scene : kSceneNames) {
            rig.show(scene, 20);
            const glm::ivec2 now = platform.screenSize();
            if (screen.shape == Shape::Phone) {
                const bool wide = std::string(scene) == "RuntimeViewer";
                EXPECT_EQ(now.x > now.y, wide) << screen.name << ", " << scene << ": a phone turns to the scene's orientation";
            } else {
                EXPECT_EQ(now, screen.pixels) << screen.name << ", " << scene << ": the screen keeps the size it was given";
            }
            EXPECT_EQ(platform.formFactor(), screen.shape == Shape::Phone    ? engine::FormFactor::Phone
                                             : screen.shape == Shape::Tablet ? engine::FormFactor::Tablet
                                                                             : engine::FormFactor::Desktop)
                << screen.name;
            const glm::vec2 size(now);
            const engine::ScreenInsets in = platform.safeAreaInsets();
            std::vector<Item> shown;
            for (const std::string& fault : layoutFaults(size, in, ui, eng, platform.dpiScale(), shown))
                ADD_FAILURE() << percent << ", " << screen.name << ", " << scene << ": " << fault;
            if (std::string(scene) == "RuntimeViewer")
                for (const std::string& fault : viewerPanelFaults(rig, size, in))
                    ADD_FAILURE() << percent << ", " << screen.name << ", " << scene << ": " << fault;
            // The scene with nothing but its top bar (no part of the app enters it) has no content to spread.
            if (screen.usesWidth && std::string(scene) != "RequestMachine")
                if (std::string fault = widthFault(shown, in.left, size.x - in.right); !fault.empty())
                    ADD_FAILURE() << percent << ", " << screen.name << ", " << scene << ": " << fault;
            std::vector<std::uint8_t> rgba;
            glm::ivec2 got;
            ASSERT_TRUE(render.readPixels(rgba, got)) << scene;
            int w = 0;
            row.thumbs.push_back(thumbnail(rgba, got, w));
            row.widths.push_back(w);
        }
        sheet.rows.push_back(std::move(row));
    }
    const auto file = std::filesystem::path(PV_BUILD_DIR) / (run.textScale == 1.0f ? std::string("screens.png") : "screens-" + percent.substr(0, percent.size() - 1) + ".png");
    EXPECT_TRUE(sheet.write(file)) << file;
    std::printf("contact sheet: %s\n", file.string().c_str());
}

// In English: as designed and at 160% on every screen, at 130% on the small phone.
INSTANTIATE_TEST_SUITE_P(Screens, ScreensAtTextSize,
                         testing::Values(TextSizeRun{1.0f, true}, TextSizeRun{1.6f, true}, TextSizeRun{1.3f, false}),
                         textSizeName);

}  // namespace

namespace {

const engine::DrawnText* drawnOf(const engine::UiModule& ui, const engine::GameObject& o) {
    for (const engine::DrawnText& d : ui.drawnTexts())
        if (&d.text->gameObject() == &o) return &d;
    return nullptr;
}

}  // namespace

namespace {

struct LanguageRun {
    const char* code;
    float textScale;
};

void PrintTo(const LanguageRun& run, std::ostream* out) { *out << run.code << " at " << run.textScale * 100.0f << "%"; }

std::string nameOf(const testing::TestParamInfo<LanguageRun>& info) {
    return std::string(info.param.code) + "_at_" + std::to_string(static_cast<int>(info.param.textScale * 100.0f + 0.5f));
}

bool related(const engine::GameObject& a, const engine::GameObject& b) { return &a == &b || below(a, b) || below(b, a); }

// What is wrong with the texts of the scene on screen in a language: an entry the language's
// catalogue lacks, an English text left where the language has its own, a text that runs out of
// its box (sideways or downwards) or lies on another text.
std::vector<std::string> languageFaults(const std::string& code, const std::map<std::string, std::string>& english,
                                        engine::UiModule& ui, glm::vec2 screen) {
    std::vector<std::string> faults;
    const auto& messages = engine::Messages::shared();
    std::vector<const engine::DrawnText*> shown;
    for (const engine::DrawnText& d : ui.drawnTexts()) {
        const engine::GameObject& o = d.text->gameObject();
        if (d.lines.empty() || !o.activeInHierarchy()) continue;
        if (d.ink.max.x <= 0.0f || d.ink.max.y <= 0.0f || d.ink.min.x >= screen.x || d.ink.min.y >= screen.y) continue;
        const std::string where = "the text of " + path(o);
        const std::string& key = d.text->message().key;
        if (!key.empty()) {
            if (!messages.known(key)) faults.push_back(where + " has the unknown key " + key);
            else if (!messages.translated(key)) faults.push_back(where + ": " + key + " is not translated");
        } else if (code != "en") {
            for (const auto& [k, text] : english)
                if (d.text->text == text && messages.text(k) != text) faults.push_back(where + " is left in English: \"" + text + "\"");
        }
        for (float w : d.widths)
            if (w > d.box.size().x + 1.0f) faults.push_back(where + " runs out of its box sideways");
        // Accents and descenders may reach a little past the box; whole lines may not.
        const float slack = 0.3f * d.ink.size().y / static_cast<float>(d.lines.size()) + 1.0f;
        if (d.ink.min.y < d.box.min.y - slack || d.ink.max.y > d.box.max.y + slack) faults.push_back(where + " runs out of its box");
        if (d.cut) {
            const std::string& last = d.lines.back();
            if (last.size() < 3 || last.compare(last.size() - 3, 3, "\xE2\x80\xA6") != 0) faults.push_back(where + " is cut without an ellipsis");
        }
        if (!inList(o)) shown.push_back(&d);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const engine::DrawnText &a = *shown[i], &b = *shown[j];
            if (related(a.text->gameObject(), b.text->gameObject())) continue;
            glm::vec2 lo = glm::max(a.ink.min, b.ink.min), hi = glm::min(a.ink.max, b.ink.max);
            if (hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f)
                faults.push_back("the text of " + path(a.text->gameObject()) + " overlaps the text of " + path(b.text->gameObject()));
        }
    return faults;
}

class ScreensInLanguage : public testing::TestWithParam<LanguageRun> {};

}  // namespace

// Every catalogue entry is in every language the app offers.
TEST(Languages, EveryLanguageHasEveryText) {
    ASSERT_TRUE(Language::registerCatalogue());
    auto& messages = engine::Messages::shared();
    const std::vector<std::string> keys = messages.keys();
    ASSERT_GT(keys.size(), 150u);
    for (const char* code : {"nl", "de", "fr"}) {
        ASSERT_TRUE(messages.setLocale(Language::bundleOf(code))) << code;
        for (const std::string& key : keys) {
            EXPECT_TRUE(messages.translated(key)) << code << ": " << key << " is not translated";
        }
    }
    messages.setLocale("root");
}

// A text a scene file spells out is no catalogue text and would stay English: only names are.
TEST(Languages, SceneFilesSpellOutNoTextButNames) {
    const std::set<std::string> names = {"PartsView", "English", "Nederlands", "Deutsch", "Français", "EN"};
    const std::regex literal(R"re("text"\s*:\s*"((?:[^"\\]|\\.)*)")re");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PV_TEST_ASSETS_DIR)) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::ifstream in(entry.path());
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(content.begin(), content.end(), literal), end; m != end; ++m) {
            const std::string text = (*m)[1].str();
            const bool words = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); });
            EXPECT_TRUE(!words || names.count(text)) << entry.path().filename().string() << ": \"" << text
                                                     << "\" is spelt out; give it a catalogue key";
        }
    }
    EXPECT_GT(files, 10u);
}

// Every scene in the language on every screen: nothing untranslated, nothing left in English,
// every text inside its box (cut with an ellipsis where it must be) and clear of the others, and
// the layout faults the screens test looks for. German, the longest, also at 160% text size.
TEST_P(ScreensInLanguage, EverySceneReadsWellOnEveryScreen) {
    const LanguageRun run = GetParam();
    Rig rig;
    auto& platform = rig.platform;
    auto& eng = rig.eng;
    auto& ui = rig.ui();
    std::map<std::string, std::string> english;
    for (const std::string& key : engine::Messages::shared().keys()) english[key] = engine::Messages::shared().text(key);
    Language::startUp(run.code);
    engine::Text::setTextScale(run.textScale);
    ASSERT_EQ(Language::current(), run.code);

    for (const Screen& screen : kScreens) {
        rig.take(screen);
        for (const char* scene : kSceneNames) {
            rig.show(scene, 12);
            const glm::vec2 size(platform.screenSize());
            std::vector<Item> shown;
            for (const std::string& fault : layoutFaults(size, platform.safeAreaInsets(), ui, eng, platform.dpiScale(), shown))
                ADD_FAILURE() << run.code << ", " << screen.name << ", " << scene << ": " << fault;
            for (const std::string& fault : languageFaults(run.code, english, ui, size))
                ADD_FAILURE() << run.code << ", " << screen.name << ", " << scene << ": " << fault;
            if (std::string(scene) == "RuntimeViewer")
                for (const std::string& fault : viewerPanelFaults(rig, size, platform.safeAreaInsets(),
                                                                  [&] { return languageFaults(run.code, english, ui, size); }))
                    ADD_FAILURE() << run.code << ", " << screen.name << ", " << scene << ": " << fault;
        }
    }
    engine::Text::setTextScale(1.0f);
    Language::startUp("en");
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensInLanguage,
                         testing::Values(LanguageRun{"en", 1.0f}, LanguageRun{"nl", 1.0f}, LanguageRun{"de", 1.0f},
                                         LanguageRun{"fr", 1.0f}, LanguageRun{"de", 1.6f}),
                         nameOf);

// The viewer's card on a phone held sideways, its notch and home bar at the sides: a long part
// name takes two lines, then ends in an ellipsis, and all of it stays clear of the bands; resting
// on the cut name shows it whole, and a press held to read it does not tap.
TEST(Screens, TheInfoCardShowsALongNameOnTwoLinesClearOfTheSideBands) {
    Rig rig;
    rig.platform.setDensity(320.0f);
    rig.platform.setInsets({96, 0, 64, 0});
    rig.platform.setPortraitSize({720, 1280});
    rig.eng.loadScene("Menu");
    rig.frames(2);
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
    rig.frames(5);
    ASSERT_EQ(rig.platform.screenSize(), glm::ivec2(1280, 720));
    const engine::ScreenInsets in = rig.platform.safeAreaInsets();
    ASSERT_EQ(in.left, 96.0f);
    ASSERT_EQ(in.right, 64.0f);

    for (const char* overlay : {"loadingCanvas", "DemoCanvas", "helpCanvas"})
        if (engine::GameObject* o = engine::GameObject::find(overlay)) o->setActive(false);
    engine::GameObject* card = engine::GameObject::find("InfoCanvas");
    engine::GameObject* part = engine::GameObject::find("InfoCanvas/Part");
    ASSERT_TRUE(card && part);
    card->getComponent<engine::Canvas>()->setEnabled(true);
    auto* label = part->getComponent<engine::Text>();

    struct Case {
        const char* name;
        std::size_t lines;
        bool cut;
    };
    const Case cases[] = {
        {"Unicode\xE2\x9D\xA4\xE2\x99\xBBTest", 1, false},  // symbols from the fallback font
        {"CW-5000", 1, false},
        {"CW-5000 Control Cabinet with Safety Relay Module and Door Interlock", 2, false},
        {"CW-5000 Control Cabinet with Safety Relay Module, Door Interlock, Terminal Strips and Cable Glands, left side", 2, true},
    };
    for (const Case& c : cases) {
        label->text = c.name;
        rig.frames(2);
        const engine::DrawnText* d = drawnOf(rig.ui(), *part);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->lines.size(), c.lines) << c.name;
        EXPECT_EQ(d->cut, c.cut) << c.name;
        const std::string& last = d->lines.back();
        EXPECT_EQ(last.size() >= 3 && last.compare(last.size() - 3, 3, "\xE2\x80\xA6") == 0, c.cut) << last;
        for (float w : d->widths) EXPECT_LE(w, d->box.size().x + 1.0f) << c.name;
        EXPECT_GE(d->ink.min.x, in.left) << c.name;
        const engine::UiRect cardRect = card->getComponent<engine::RectTransform>()->screenRect();
        EXPECT_GE(cardRect.min.x, in.left) << c.name;
        EXPECT_LE(cardRect.max.x, 1280.0f - in.right) << c.name;
        for (const char* button :
             {"AddToBasket", "SelectBtn", "HideBtn", "HideInfo", "CloseInfo", "SizeButton", "FocusButton"}) {
            const engine::UiRect b = engine::GameObject::find(std::string("InfoCanvas/") + button)->getComponent<engine::RectTransform>()->screenRect();
            EXPECT_LE(b.max.x, 1280.0f - in.right) << button;
            EXPECT_TRUE(d->ink.max.x <= b.min.x || d->ink.min.y >= b.max.y || d->ink.max.y <= b.min.y) << c.name << " runs under " << button;
        }
    }
    const std::string shot = std::string(PV_BUILD_DIR) + "/screens-infocard.png";
    rig.render().screenshot(shot);
    std::printf("info card: %s\n", shot.c_str());

    // The mouse rests on the cut name: after the delay its whole text shows.
    const engine::DrawnText* d = drawnOf(rig.ui(), *part);
    ASSERT_TRUE(d && d->cut);
    engine::Input::mutableState().pointer = d->ink.center();
    rig.frames(2);
    EXPECT_EQ(rig.ui().tooltip(), "");
    rig.frames(static_cast<int>(engine::UiModule::kTooltipDelay * 60.0) + 5);
    EXPECT_EQ(rig.ui().tooltip(), label->text);
    engine::Input::mutableState().pointer += glm::vec2(200.0f, 0.0f);  // moving on takes it away
    rig.frames(1);
    EXPECT_EQ(rig.ui().tooltip(), "");
}

namespace {

// WCAG 2.1's relative luminance of an sRGB colour and the contrast ratio of two.
double luminance(const engine::Color& c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const engine::Color& a, const engine::Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// top painted over bottom at opacity alpha (the top's own alpha times alpha).
engine::Color over(const engine::Color& top, float alpha, const engine::Color& bottom) {
    const float a = top.a * alpha;
    return engine::Color{top.r * a + bottom.r * (1.0f - a), top.g * a + bottom.g * (1.0f - a), top.b * a + bottom.b * (1.0f - a), 1.0f};
}

engine::Color shaded(const engine::Color& c, float s) { return engine::Color{c.r * s, c.g * s, c.b * s, c.a}; }

// One fill drawn under a text or icon; inside the control when it belongs to the control's own subtree.
struct Layer {
    engine::Color color;
    bool inControl;
};

// What is drawn under the element at o: the fills on o and its ancestors, nearest first, down to the
// first opaque one; when none is opaque, the nearest opaque fill drawn earlier that covers the
// element (a canvas's background, a card placed beside it). Empty: the element lies on the 3D view.
std::vector<Layer> layersUnder(const engine::GameObject& o, const engine::Selectable* control) {
    std::vector<Layer> layers;
    bool inControl = control != nullptr;
    const engine::RectTransform* own = o.getComponent<engine::RectTransform>();
    const glm::vec2 centre = own ? own->screenRect().center() : glm::vec2(0.0f);
    auto covers = [&](const engine::GameObject& g) {
        const auto* rt = g.getComponent<engine::RectTransform>();
        if (!rt) return false;
        const engine::UiRect r = rt->screenRect();
        return centre.x >= r.min.x && centre.x <= r.max.x && centre.y >= r.min.y && centre.y <= r.max.y;
    };
    for (const engine::GameObject* p = &o; p; p = p->parent()) {
        // A child may stand outside its parent (a hint under a button): the parent's fill is not under it.
        const bool under = p == &o || covers(*p);
        for (const auto* img : p->getComponents<engine::Image>()) {
            if (!img->fill || !under) continue;
            const engine::Color c = img->drawColor();
            if (c.a <= 0.0f) continue;
            layers.push_back({c, inControl});
            if (c.a >= 0.999f) return layers;
        }
        if (control && p == &control->gameObject()) inControl = false;
        // Earlier siblings drawn under this branch.
        if (const engine::GameObject* parent = p->parent()) {
            const auto& siblings = parent->children();
            for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
                if (it->get() == p) {
                    for (++it; it != siblings.rend(); ++it) {
                        const auto* img = (*it)->getComponent<engine::Image>();
                        if (!img || !img->fill || !(*it)->activeSelf() || img->drawColor().a < 0.999f) continue;
                        if (covers(**it)) {
                            layers.push_back({img->drawColor(), false});
                            return layers;
                        }
                    }
                    break;
                }
            }
        }
    }
    return layers;
}

// The control an element belongs to: a Selectable on it or above it.
const engine::Selectable* controlOf(const engine::GameObject& o) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (const auto* s = p->getComponent<engine::Selectable>()) return s;
    return nullptr;
}

// The colour under the element in one state: the layers composited over the base, those inside the
// control at the state's opacity and shade.
engine::Color backgroundOf(const std::vector<Layer>& layers, const engine::Color& base, float alpha, float shade) {
    engine::Color c = base;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        c = it->inControl ? over(shaded(it->color, shade), alpha, c) : over(it->color, 1.0f, c);
    return c;
}

// Everything of the scene, shown or not: a hidden panel's texts are read when it opens.
void eachObject(const engine::GameObject& o, const std::function<void(const engine::GameObject&)>& f) {
    f(o);
    for (const auto& c : o.children()) eachObject(*c, f);
}

// 18 pt, or 14 pt bold, in canvas units: the theme's control height of 120 units is 44 pt.
bool largeText(const engine::Text& t) {
    const float unitsPerPoint = engine::Theme::current().controlHeight / 44.0f;
    return t.fontSize >= 18.0f * unitsPerPoint - 0.01f || (t.bold && t.fontSize >= 14.0f * unitsPerPoint - 0.01f);
}

}  // namespace

// Every text and icon of every scene against what it is drawn on, in the theme's colours, as a
// control draws it at rest, pressed and disabled: 4.5:1 for body text, 3:1 for large text and icons.
TEST(Accessibility, EveryTextAndIconContrastsWithItsBackground) {
    Rig rig;
    const engine::Theme& theme = engine::Theme::current();
    rig.platform.setDensity(320.0f);
    rig.platform.setPortraitSize({1080, 1920});
    std::size_t checked = 0;
    for (const char* scene : kSceneNames) {
        rig.eng.loadScene(scene);
        rig.frames(3);
        for (const auto& root : rig.eng.scene().roots())
            eachObject(*root, [&](const engine::GameObject& o) {
                for (const auto& comp : o.components()) {
                    const auto* text = dynamic_cast<const engine::Text*>(comp.get());
                    const auto* icon = dynamic_cast<const engine::Icon*>(comp.get());
                    if (!text && !icon) continue;
                    const engine::Color fg = text ? text->color : icon->color;
                    if (fg.a <= 0.0f) continue;
                    const double need = icon || largeText(*text) ? 3.0 : 4.5;
                    const engine::Selectable* control = controlOf(o);
                    const std::vector<Layer> layers = layersUnder(o, control);
                    // Over the 3D view: its gradient, top and bottom.
                    std::vector<engine::Color> bases = {theme.viewerTop, theme.viewerBottom};
                    if (!layers.empty() && layers.back().color.a >= 0.999f) bases.resize(1);
                    struct State {
                        const char* name;
                        float alpha, shade;
                    };
                    std::vector<State> states = {{"at rest", 1.0f, 1.0f}};
                    if (control) {
                        states.push_back({"pressed", 1.0f, control->pressedShade});
                        states.push_back({"disabled", control->disabledAlpha, 1.0f});
                    }
                    for (const engine::Color& base : bases)
                        for (const State& s : states) {
                            const engine::Color bg = backgroundOf(layers, base, s.alpha, s.shade);
                            const engine::Color drawn = over(shaded(fg, control ? s.shade : 1.0f), control ? s.alpha : 1.0f, bg);
                            const double ratio = contrast(drawn, bg);
                            ++checked;
                            EXPECT_GE(ratio + 1e-3, need) << scene << ": " << (text ? "the text of " : "the icon of ") << path(o) << " "
                                                          << s.name << " has contrast " << ratio << ":1, needs " << need << ":1";
                        }
                }
            });
    }
    EXPECT_GT(checked, 300u);
}

// The keyboard's focus ring is its colour with a halo of the surface colour inside it: the two
// stand apart at 3:1, and on every surface a control may sit on, one of them does too.
TEST(Accessibility, TheFocusRingStandsOutOnEverySurface) {
    registerAppComponents();
    const engine::Theme& t = engine::Theme::current();
    EXPECT_GE(contrast(t.focusRing, t.surface), 3.0);
    const std::pair<const char*, engine::Color> surroundings[] = {
        {"background", t.background}, {"surface", t.surface},     {"viewerTop", t.viewerTop},
        {"viewerBottom", t.viewerBottom}, {"divider", t.divider}, {"inverseSurface", over(t.inverseSurface, 1.0f, t.viewerBottom)},
        {"primary", t.primary},       {"overlay", over(t.overlay, 1.0f, t.background)}};
    for (const auto& [name, c] : surroundings)
        EXPECT_GE(std::max(contrast(t.focusRing, c), contrast(t.surface, c)), 3.0) << name;
    EXPECT_GE(t.focusRingWidth, 2.0f);
}

// Scene files and their templates name every UI colour by its theme token, so the contrast check
// above sees every colour the app draws.
TEST(Accessibility, SceneFilesUseThemeColoursOnly) {
    registerAppComponents();  // the theme names its colours
    const std::regex colour(R"re("(\w*[cC]olor)"\s*:\s*("[^"]*"|\[[^\]]*\]))re");
    std::size_t seen = 0;
    for (const char* folder : {"scenes", "prefabs"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(PV_TEST_ASSETS_DIR) / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator m(content.begin(), content.end(), colour), end; m != end; ++m) {
                // A 3D material's colour (the shadow under a machine) is no UI colour.
                const std::size_t material = content.rfind("\"material\"", static_cast<std::size_t>(m->position()));
                if (material != std::string::npos && content.find('}', material) > static_cast<std::size_t>(m->position())) continue;
                ++seen;
                const std::string value = (*m)[2].str();
                const bool token = value.front() == '"' && value.size() > 2 && value[1] != '#' &&
                                   engine::Color::named(value.substr(1, value.size() - 2)).has_value();
                EXPECT_TRUE(token) << entry.path().filename().string() << ": " << (*m)[1].str() << " " << value
                                   << " is no theme colour";
            }
        }
    EXPECT_GT(seen, 150u);
}

namespace {

// What is wrong with what a screen reader is told about the object: a control, icon or dialog
// without a name, a name left as a catalogue key, a role its component does not have, an
// override naming a text the catalogue lacks.
std::vector<std::string> accessFaults(const engine::GameObject& o) {
    std::vector<std::string> faults;
    const auto& messages = engine::Messages::shared();
    const std::string where = path(o);
    if (const auto* label = o.getComponent<engine::AccessibleLabel>(); label && !label->key.empty() && !messages.known(label->key))
        faults.push_back(where + "'s accessible name has the unknown key " + label->key);
    const std::optional<engine::Accessible> a = engine::Accessible::of(o);
    if (!a) {
        if (o.getComponent<engine::Selectable>()) faults.push_back(where + " is a control outside the accessible tree");
        return faults;
    }
    using R = engine::Accessible::Role;
    // A hidden slot the app labels as it fills it (a suggestion, a breadcrumb's crumb) is named when shown.
    const bool slot = !o.activeInHierarchy() && (o.getComponentInChildren<engine::Text>(true) || o.getComponent<engine::AccessibleLabel>());
    const bool needsName = !slot && (o.getComponent<engine::Selectable>() || a->role == R::Image || a->role == R::Dialog);
    if (needsName && a->name.empty()) faults.push_back(where + ", a " + engine::Accessible::roleName(a->role) + ", has no name");
    if (!a->name.empty() && messages.known(a->name)) faults.push_back(where + " is named by the bare key " + a->name);
    const auto fitting = engine::Accessible::rolesFitting(o);
    if (!fitting.empty() && std::find(fitting.begin(), fitting.end(), a->role) == fitting.end())
        faults.push_back(where + " is told as a " + engine::Accessible::roleName(a->role) + ", which its component is not");
    return faults;
}

// Every control, list, dialog and loose icon below the object, by path: its role and name.
void accessibleTree(const engine::GameObject& o, std::map<std::string, std::string>& out) {
    if (auto a = engine::Accessible::of(o); a && a->role != engine::Accessible::Role::Text && a->role != engine::Accessible::Role::Heading)
        out[path(o)] = std::string(engine::Accessible::roleName(a->role)) + " " + a->name;
    for (const auto& c : o.children()) accessibleTree(*c, out);
}

// The templates the app fills and copies at run time (list rows, cards, banners): not in any
// scene file's first frame.
const char* const kRowTemplates[] = {"prefabs/UI/BasketListItem", "prefabs/UI/TreeRow", "prefabs/MachinePanel",
                                     "prefabs/App/NewerModelBanner", "prefabs/App/NoInternetBanner"};

}  // namespace

// Every control of every scene (hidden panels and dialogs included) and of the rows the app copies
// at run time has a name a screen reader can say, and a role that is its component's.
TEST(Accessibility, EveryControlHasANameAndItsOwnRole) {
    Rig rig;
    ASSERT_TRUE(Language::registerCatalogue());
    rig.platform.setDensity(320.0f);
    rig.platform.setPortraitSize({1080, 1920});
    std::size_t controls = 0;
    auto check = [&](const std::string& where, const engine::GameObject& o) {
        if (o.getComponent<engine::Selectable>()) ++controls;
        for (const std::string& fault : accessFaults(o)) ADD_FAILURE() << where << ": " << fault;
    };
    for (const char* scene : kSceneNames) {
        rig.eng.loadScene(scene);
        rig.frames(3);
        for (const auto& root : rig.eng.scene().roots()) eachObject(*root, [&](const engine::GameObject& o) { check(scene, o); });
    }
    for (const char* row : kRowTemplates) {
        auto t = engine::Resources::loadTemplate(row);
        ASSERT_NE(t, nullptr) << row;
        eachObject(*t, [&](const engine::GameObject& o) { check(row, o); });
    }
    EXPECT_GT(controls, 100u);
}

// The names follow the language: the viewer, with its many icon-only buttons, in German.
TEST(Accessibility, NamesFollowTheLanguage) {
    Rig rig;
    rig.platform.setDensity(320.0f);
    rig.platform.setPortraitSize({1080, 1920});
    std::map<std::string, std::string> english, german;
    auto& messages = engine::Messages::shared();
    std::map<std::string, std::string> englishTexts;
    for (const std::string& key : messages.keys()) englishTexts[key] = messages.text(key);
    for (const char* code : {"en", "de"}) {
        Language::startUp(code);
        rig.eng.loadScene("RuntimeViewer");
        rig.frames(3);
        for (const auto& root : rig.eng.scene().roots()) accessibleTree(*root, std::string(code) == "en" ? english : german);
    }
    ASSERT_EQ(english.size(), german.size());
    // A text button, and buttons that show only an icon (their names are the icons' meanings).
    EXPECT_EQ(german["Canvas/ReturnButton"], "button Zurück");
    EXPECT_EQ(german["Canvas/SearchButton"], "button Suchen");
    EXPECT_EQ(german["Canvas/InfoCanvas/CloseInfo"], "button Schließen");
    std::size_t translated = 0;
    for (const auto& [where, told] : english) {
        if (german[where] != told) {
            ++translated;
            continue;
        }
        // The same in both: only a text German writes as English does ("Name", a part number).
        const std::string name = told.substr(told.find(' ') + 1);
        for (const auto& [key, text] : englishTexts)
            if (text == name && messages.text(key) != text) ADD_FAILURE() << where << " is told in English in German: " << told;
    }
    EXPECT_GT(translated, 10u);
    Language::startUp("en");
}
