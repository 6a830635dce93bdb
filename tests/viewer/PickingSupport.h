#pragma once

#include <string>
#include <vector>

#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartLocator.h"
#include "engine/input/InputInjector.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/viewer/ViewerFixture.h"

// The viewer with what a person sees of taking the machine apart: taps where a part shows,
// which meshes are drawn flat, the info card.
class Picking : public Viewer {
protected:
    ClickEvent& click() { return *ClickEvent::ofMainCamera(); }

    void tapAt(glm::vec2 p) {
        engine::InputInjector::pointerMove(p);
        engine::InputInjector::pointerDown(p, 0);
        t.frames(1);
        engine::InputInjector::pointerUp(p, 0);
        t.frames(1);
    }
    // Taps where the part really shows; false when it shows nowhere.
    bool tapPart(const std::string& name) {
        engine::GameObject* part = PartLocator::find(name);
        return part && tapObject(*part);
    }
    // Taps any mesh of the named part (or group) that shows, whatever side the camera sees.
    bool tapInside(const std::string& name) {
        engine::GameObject* part = PartLocator::find(name);
        if (!part) return false;
        t.frames(3);
        for (auto* r : part->getComponentsInChildren<engine::MeshRenderer>())
            if (PartLocator::visiblePoint(r->gameObject())) return tapObject(r->gameObject());
        return false;
    }
    bool tapObject(engine::GameObject& part) {
        t.frames(3);  // the orbit camera settles on a new model in its next physics steps
        auto p = PartLocator::visiblePoint(part);
        if (!p) return false;
        lastTap = *p;
        tapAt(*p);
        return true;
    }
    // Taps a control of the UI, as a finger would.
    bool tapControl(const std::string& name) {
        engine::GameObject* o = engine::GameObject::find(name);
        if (!o) return false;
        auto p = engine::UiModule::screenCenterOf(*o);
        if (!p) return false;
        tapAt(*p);
        return true;
    }
    // Names of the displayed model's meshes drawn flat (with the highlight shader).
    std::vector<std::string> flat() {
        std::vector<std::string> out;
        if (engine::GameObject* model = displayed())
            for (auto* r : model->getComponentsInChildren<engine::MeshRenderer>())
                if (r->sharedMaterial() && r->sharedMaterial()->shaderName() == "Unlit/Color") out.push_back(r->gameObject().name());
        return out;
    }
    static std::size_t meshesIn(const std::string& name) {
        engine::GameObject* o = PartLocator::find(name);
        return o ? o->getComponentsInChildren<engine::MeshRenderer>().size() : 0;
    }
    bool cardShown() {
        engine::GameObject* card = engine::GameObject::find("InfoCanvas");
        return card && ClickEvent::infoCanvasShown(*card);
    }
    std::string cardName() {
        engine::GameObject* label = engine::GameObject::find("InfoCanvas/Part");
        return label ? label->getComponent<engine::Text>()->text : "<no label>";
    }
    static bool shown(const std::string& name) { return engine::GameObject::find(name) != nullptr; }
    std::string basketItem() {
        engine::GameObject* item = click().getBasketItemPart();
        return item ? item->name() : "";
    }

    // The displayed model's box as the camera shows it: its larger screen extent over the view's
    // shorter side, and how far its centre lies from the screen's centre, as shares of the width
    // and the height.
    struct OnScreen {
        float share = 0.0f;
        glm::vec2 offCentre{0.0f};
    };
    OnScreen onScreen() {
        OnScreen out;
        engine::GameObject* model = displayed();
        engine::Camera* camera = engine::Camera::main();
        if (!model || !camera) return out;
        const glm::vec2 screen = engine::Camera::screenSize();
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (auto* r : model->getComponentsInChildren<engine::MeshRenderer>()) {
            const engine::Bounds b = r->bounds();
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 c((corner & 1) ? b.max.x : b.min.x, (corner & 2) ? b.max.y : b.min.y, (corner & 4) ? b.max.z : b.min.z);
                const glm::vec3 p = camera->worldToScreenPoint(c, screen);
                lo = glm::min(lo, glm::vec2(p));
                hi = glm::max(hi, glm::vec2(p));
            }
        }
        const glm::vec2 size = hi - lo;
        out.share = std::max(size.x, size.y) / std::min(screen.x, screen.y);
        out.offCentre = glm::abs((lo + hi) * 0.5f - screen * 0.5f) / screen;
        return out;
    }

    glm::vec2 lastTap{0.0f};
};
