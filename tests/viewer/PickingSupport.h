#pragma once

#include <string>
#include <vector>

#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartLocator.h"
#include "engine/input/InputInjector.h"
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

    glm::vec2 lastTap{0.0f};
};
