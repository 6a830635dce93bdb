#include "app/viewer/RuntimeController.h"

#include <cmath>

#include "app/camera/CameraMovement.h"
#include "app/camera/RotateAxis.h"
#include "app/viewer/ClickEvent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"

using engine::GameObject;
using engine::Log;

namespace {

void forActiveInSubtree(GameObject& root, const std::function<void(GameObject&)>& f) {
    if (!root.activeSelf()) return;
    f(root);
    for (const auto& child : root.children()) forActiveInSubtree(*child, f);
}

// The scene ships the undo and reset buttons hidden until a model stands, so the look-up
// must see inactive objects too (GameObject::find does not).
GameObject* findEvenInactive(std::string_view name) {
    engine::Scene* scene = engine::Scene::current();
    if (!scene) return nullptr;
    for (const auto& root : scene->roots()) {
        if (root->name() == name) return root.get();
        std::vector<GameObject*> stack{root.get()};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (const auto& child : o->children()) {
                if (child->name() == name) return child.get();
                stack.push_back(child.get());
            }
        }
    }
    return nullptr;
}

}  // namespace

void RuntimeController::start() {
    RC = this;
    GameObject* root = GameObject::find("machine");
    gameObject().addComponent<CameraMovement>();
    if (!root || root->childCount() == 0) {
        Log::line("[RuntimeController] There is no placed model to show.");
        return;
    }
    root->setTag("machine");
    Mementos.clear();
    clearCustomShaders();
    setMeshColliders();
    GameObject& model = root->child(0);
    aimRotation(&model);
    GameObject* reset = findEvenInactive("Reset");
    GameObject* stepBack = findEvenInactive("stepBackBtn");
    resetBtn = reset ? reset->handle() : engine::Handle<GameObject>();
    backBtn = stepBack ? stepBack->handle() : engine::Handle<GameObject>();
    showOrHide(resetBtn.get(), false);
    showOrHide(backBtn.get(), false);
    showOrHide(GameObject::find("loadingCanvas"), false);
    SaveMemento(model.transform(), true);
}

void RuntimeController::fitToView(GameObject& model) {
    // Bundles come in any unit (metres, millimetres), and an isolated group or a search result
    // is a small piece of its machine; the orbit camera's distances and zoom limits are made
    // for a model about 70 units across, so every newly displayed model is scaled to that.
    // Snapshots keep the file's own size, so the fit never compounds.
    engine::Bounds bounds;
    for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) bounds.encapsulate(r->bounds());
    const float size = bounds.empty() ? 0.0f : glm::length(bounds.max - bounds.min);
    if (size <= 1e-6f || !std::isfinite(size)) return;
    model.transform().setLocalScale(model.transform().localScale() * (kViewSize / size));
}

void RuntimeController::onDestroy() {
    if (RC == this) RC = nullptr;
}

void RuntimeController::clearCustomShaders() {
    GameObject* root = GameObject::find("machine");
    if (!root) return;
    forActiveInSubtree(*root, [](GameObject& o) {
        auto* renderer = o.getComponent<engine::MeshRenderer>();
        if (!renderer) return;
        // Only where a shader differs: setting the shared material copies it.
        for (std::size_t i = 0; i < renderer->sharedMaterials().size(); ++i)
            if (renderer->sharedMaterials()[i] && renderer->sharedMaterials()[i]->shaderName() != "Standard")
                renderer->materials()[i]->setShader("Standard");
    });
}

void RuntimeController::setMeshColliders() {
    GameObject* root = GameObject::find("machine");
    if (!root) return;
    forActiveInSubtree(*root, [](GameObject& o) {
        if (o.getComponent<engine::MeshRenderer>() && !o.getComponent<engine::MeshCollider>())
            o.addComponent<engine::MeshCollider>();
    });
}

void RuntimeController::FocusOnActive() {
    GameObject* displayed = GameObject::findWithTag("machine");
    if (!displayed) return;
    displayed->transform().setPosition(glm::vec3(0.0f));
    displayed->transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    fitToView(*displayed);
}

void RuntimeController::ReloadMachine() {
    if (GameObject* displayed = GameObject::findWithTag("machine")) {
        Log::line("[RuntimeController][ReloadMachine] removed 'machine' object");
        // Off at once: from now on only the new copy counts as the displayed model.
        displayed->setActive(false);
        GameObject::destroy(*displayed);
        ClickEvent::switchInfoCanvas(GameObject::find("InfoCanvas"), false);
    }
    if (Mementos.empty() || !Mementos.back().machine) {
        Log::line("[RuntimeController][ReloadMachine] There is no memento to show.");
        return;
    }
    GameObject& copy = GameObject::instantiate(*Mementos.back().machine);
    copy.setName(Mementos.back().machine->name());
    copy.setTag("machine");
    copy.setActive(true);
    Log::line("[RuntimeController][ReloadMachine] loaded latest memento");
    FocusOnActive();
    aimRotation(&copy);
}

void RuntimeController::SaveMemento(engine::Transform& Model, bool forceReset) {
    GameObject& source = Model.gameObject();
    source.setActive(false);
    GameObject& copy = GameObject::instantiate(source);
    copy.setName(source.name());
    copy.setTag("machine");
    Mementos.emplace_back(copy.handle(), 2);
    SetBackAndResetVisibility();
    if (forceReset) ReloadMachine();
}

void RuntimeController::SaveDisplayedState(GameObject& displayed) {
    // The new top memento is a copy of the displayed model as it stands now; the displayed model
    // itself stays on screen. Saving switches its source off, so it is switched on again right
    // away: one copy of the model instead of a copy of a copy.
    SaveMemento(displayed.transform(), false);
    displayed.setActive(true);
}

void RuntimeController::pop() {
    if (GameObject* snapshot = Mementos.back().machine.get()) GameObject::destroy(*snapshot);
    Mementos.pop_back();
}

std::size_t RuntimeController::releaseOlderMementos() {
    if (Mementos.size() <= kKeptOnLowMemory + 1) return 0;
    const auto first = Mementos.begin() + 1, last = Mementos.end() - static_cast<std::ptrdiff_t>(kKeptOnLowMemory);
    const auto released = static_cast<std::size_t>(last - first);
    for (auto it = first; it != last; ++it)
        if (GameObject* snapshot = it->machine.get()) GameObject::destroy(*snapshot);
    Mementos.erase(first, last);
    Log::line("[RuntimeController] Low memory: released " + std::to_string(released) + " older undo steps.");
    SetBackAndResetVisibility();
    return released;
}

void RuntimeController::UndoMemento() {
    if (!HasPreviousMemento()) {
        Log::line("[RuntimeController][UndoMemento] No previous memento found");
        return;
    }
    Log::line("[RuntimeController][UndoMemento] found previous memento");
    pop();
    ReloadMachine();
}

void RuntimeController::ResetViewer() {
    while (Mementos.size() > 1) {
        Log::line("[RuntimeController][Resetviewer] deleted memento #" + std::to_string(Mementos.size() - 1));
        pop();
    }
    ReloadMachine();
}

void RuntimeController::SetBackAndResetVisibility() {
    const bool show = HasPreviousMemento();
    showOrHide(backBtn.get(), show);
    showOrHide(resetBtn.get(), show);
}

void RuntimeController::showOrHide(GameObject* obj, bool state) {
    if (obj) obj->setActive(state);
}

void RuntimeController::aimRotation(GameObject* model) {
    if (auto* rotate = gameObject().getComponent<RotateAxis>()) rotate->setTarget(model);
}
