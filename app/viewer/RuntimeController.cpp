#include "app/viewer/RuntimeController.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/camera/CameraMovement.h"
#include "app/camera/RotateAxis.h"
#include "app/viewer/InfoCanvasDisplay.h"
#include "app/viewer/ViewReplaced.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Canvas.h"

using engine::GameObject;
using engine::Log;
using Pose = MachineMemento::Pose;
using HiddenSet = MachineMemento::HiddenSet;

namespace {

// The world box of the model's active renderers. A model at the scene root and unturned (as
// FocusOnActive places it) has its parts' boxes taken relative to it, then placed with its own
// matrix: the same box, without working out (and caching) every part's world placement, which
// the fit's new scale would make stale at once.
bool atRootUnturned(const GameObject& model) {
    return !model.parent() && model.transform().localRotation() == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

engine::Bounds shownBox(GameObject& model) {
    engine::Bounds box;
    if (!atRootUnturned(model)) {
        for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
        return box;
    }
    if (!model.activeInHierarchy()) return box;
    std::vector<std::pair<const GameObject*, glm::mat4>> stack{{&model, glm::mat4(1.0f)}};
    while (!stack.empty()) {
        const auto [o, toModel] = stack.back();
        stack.pop_back();
        for (const auto& c : o->components())
            if (auto* r = dynamic_cast<const engine::MeshRenderer*>(c.get()); r && r->mesh)
                box.encapsulate(r->mesh.bounds().transformed(toModel));
        for (const auto& child : o->children()) {
            if (!child->activeSelf()) continue;
            stack.emplace_back(child.get(), RuntimeController::below(toModel, child->transform()));
        }
    }
    return box.transformed(model.transform().localToWorld());
}

Pose localPose(const GameObject& o) {
    const engine::Transform& t = o.transform();
    return {t.localPosition(), t.localRotation(), t.localScale()};
}

Pose worldPose(const GameObject& o) {
    const engine::Transform& t = o.transform();
    return {t.position(), t.rotation(), t.lossyScale()};
}

// Only what differs is set: an unchanged placement keeps every world cache below it.
void place(GameObject& o, const Pose& p) {
    engine::Transform& t = o.transform();
    if (t.localPosition() != p.position) t.setLocalPosition(p.position);
    if (t.localRotation() != p.rotation) t.setLocalRotation(p.rotation);
    if (t.localScale() != p.scale) t.setLocalScale(p.scale);
}

// Every object below root (root itself left out) whose own active flag is off.
void collectSwitchedOff(GameObject& root, HiddenSet& out) {
    root.visitSubtree([&](GameObject& o) {
        if (&o != &root && !o.activeSelf()) out.push_back(o.handle());
    });
}

std::unordered_set<GameObject*> asSet(const HiddenSet* hidden) {
    std::unordered_set<GameObject*> out;
    if (!hidden) return out;
    out.reserve(hidden->size());
    for (const auto& h : *hidden)
        if (GameObject* o = h.get()) out.insert(o);
    return out;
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
    // clearCustomShaders() and setMeshColliders() in one walk over the model: a large machine
    // has tens of thousands of objects, and this frame also shows the first snapshot.
    root->visitSubtree(
        [](GameObject& o) {
            auto* renderer = o.getComponent<engine::MeshRenderer>();
            if (!renderer) return;
            useLitShader(*renderer);
            if (!o.getComponent<engine::MeshCollider>()) o.addComponent<engine::MeshCollider>();
        },
        true);
    GameObject& model = root->child(0);
    aimRotation(&model);
    // The scene ships the undo and reset buttons hidden until a model stands.
    GameObject* reset = GameObject::findIncludingInactive("Reset");
    GameObject* stepBack = GameObject::findIncludingInactive("stepBackBtn");
    resetBtn = reset ? reset->handle() : engine::Handle<GameObject>();
    backBtn = stepBack ? stepBack->handle() : engine::Handle<GameObject>();
    showOrHide(resetBtn.get(), false);
    showOrHide(backBtn.get(), false);
    showOrHide(GameObject::find("loadingCanvas"), false);
    // The model leaves the placed root (which the first reload removes with the rest of the
    // bundle) and stands at the scene root, with its own placement, for as long as the viewer.
    model.setActive(false);
    model.setParent(nullptr, false);
    model_ = model.handle();
    modelPose_ = localPose(model);
    SaveMemento(model.transform(), true);
    // Fitted, every part has moved: the picking world follows over the next frames, so that
    // neither this frame nor the first tap moves every collider.
    if (auto* physics = engine::PhysicsModule::current()) physics->prepareAhead();
    Log::line("[RuntimeController] The model is framed.");
}

void RuntimeController::fitToView(GameObject& model) {
    // Bundles come in any unit (metres, millimetres), and an isolated group or a search result
    // is a small piece of its machine; the orbit camera's distances and zoom limits are made
    // for a model about 70 units across, so every newly displayed model is scaled to that.
    // A view is shown from its own placement each time, so the fit never compounds.
    // The loader's box stands for the model as it was placed: good for the first fit only.
    const bool loaderBox = firstBox_ && &model == model_.get() && atRootUnturned(model);
    const engine::Bounds bounds = loaderBox ? firstBox_->transformed(model.transform().localToWorld()) : shownBox(model);
    firstBox_.reset();
    const float size = bounds.empty() ? 0.0f : glm::length(bounds.max - bounds.min);
    if (size <= 1e-6f || !std::isfinite(size)) return;
    const float factor = kViewSize / size;
    if (std::abs(factor - 1.0f) < 1e-5f) return;  // fitted already
    model.transform().setLocalScale(model.transform().localScale() * factor);
}

glm::mat4 RuntimeController::below(const glm::mat4& toParent, const engine::Transform& child) {
    return toParent * glm::translate(glm::mat4(1.0f), child.localPosition()) * glm::mat4_cast(child.localRotation()) *
           glm::scale(glm::mat4(1.0f), child.localScale());
}

void RuntimeController::onDestroy() {
    if (RC == this) RC = nullptr;
    if (xray_)
        if (engine::RenderModule* render = engine::RenderModule::current()) render->style().ghostsOf = {};
}

void RuntimeController::setXray(bool on) {
    if (on == xray_) return;
    xray_ = on;
    Log::line(std::string("[RuntimeController] X-ray ") + (on ? "on" : "off"));
    placeGhosts();
}

void RuntimeController::update() {
    if (xray_) placeGhosts();
}

void RuntimeController::placeGhosts() {
    engine::RenderModule* render = engine::RenderModule::current();
    if (!render) return;
    engine::RenderStyle& style = render->style();
    GameObject* model = model_.get();
    if (!xray_ || !model) {
        style.ghostsOf = {};
        return;
    }
    style.ghostsOf = model_;
    style.ghostPlacement = glm::mat4(1.0f);
    // A group taken out of the model for this view stands elsewhere, refitted: the model's
    // ghosts are moved by what moved the group, so it sits inside them where it belongs.
    GameObject* moved = shown_.moved.get();
    GameObject* home = shown_.home.get();
    if (moved && home) {
        const Pose& p = shown_.homePose;
        const glm::mat4 atHome = home->transform().localToWorld() * glm::translate(glm::mat4(1.0f), p.position) *
                                 glm::mat4_cast(p.rotation) * glm::scale(glm::mat4(1.0f), p.scale);
        style.ghostPlacement = moved->transform().localToWorld() * glm::inverse(atHome);
    }
}

void RuntimeController::clearCustomShaders() {
    GameObject* root = GameObject::find("machine");
    if (!root) return;
    root->visitSubtree(
        [](GameObject& o) {
            if (auto* renderer = o.getComponent<engine::MeshRenderer>()) useLitShader(*renderer);
        },
        true);
}

void RuntimeController::useLitShader(engine::MeshRenderer& renderer) {
    // Only where a shader differs: setting the shared material copies it.
    for (std::size_t i = 0; i < renderer.sharedMaterials().size(); ++i)
        if (renderer.sharedMaterials()[i] && renderer.sharedMaterials()[i]->shaderName() != "Standard")
            renderer.materials()[i]->setShader("Standard");
}

void RuntimeController::setMeshColliders() {
    GameObject* root = GameObject::find("machine");
    if (!root) return;
    root->visitSubtree(
        [](GameObject& o) {
            if (o.getComponent<engine::MeshRenderer>() && !o.getComponent<engine::MeshCollider>())
                o.addComponent<engine::MeshCollider>();
        },
        true);
}

void RuntimeController::FocusOnActive() {
    GameObject* displayed = GameObject::findWithTag("machine");
    if (!displayed) return;
    engine::Transform& t = displayed->transform();
    if (t.position() != glm::vec3(0.0f)) t.setPosition(glm::vec3(0.0f));
    if (t.rotation() != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) t.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    fitToView(*displayed);
}

void RuntimeController::tellListeners(void (ViewReplaced::*what)()) {
    if (GameObject* camera = GameObject::find("Main Camera"))
        for (ViewReplaced* listener : camera->getComponents<ViewReplaced>()) (listener->*what)();
}

glm::mat4 RuntimeController::inModel(const GameObject& o,
                                     const std::function<const glm::vec3*(const GameObject&)>& home) const {
    auto matrix = [](const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
        return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
               glm::scale(glm::mat4(1.0f), scale);
    };
    glm::mat4 m(1.0f);
    for (const GameObject* at = &o; at;) {
        if (at == model_.get()) return matrix(modelPose_.position, modelPose_.rotation, modelPose_.scale) * m;
        if (at == shown_.moved.get()) {
            // Taken out of the model for this view: it belongs where it came from.
            m = matrix(shown_.homePose.position, shown_.homePose.rotation, shown_.homePose.scale) * m;
            at = shown_.home.get();
            continue;
        }
        const engine::Transform& t = at->transform();
        const glm::vec3* moved = home ? home(*at) : nullptr;
        m = matrix(moved ? *moved : t.localPosition(), t.localRotation(), t.localScale()) * m;
        at = at->parent();
    }
    return m;
}

void RuntimeController::ReloadMachine() {
    // What refers into the view on screen lets go before it is taken down.
    tellListeners(&ViewReplaced::viewReplacing);
    if (GameObject* displayed = GameObject::findWithTag("machine")) {
        Log::line("[RuntimeController][ReloadMachine] removed 'machine' object");
        if (displayed != shown_.root.get()) {
            // Not a view of the model (the placed bundle root at start): it goes for good.
            displayed->setActive(false);
            GameObject::destroy(*displayed);
        }
        putBack();
        InfoCanvasDisplay::set(GameObject::find("InfoCanvas"), false);
    } else {
        putBack();
    }
    if (Mementos.empty() || !Mementos.back().machine) {
        Log::line("[RuntimeController][ReloadMachine] There is no memento to show.");
        return;
    }
    MachineMemento& top = Mementos.back();
    show(top);
    ++displayGeneration_;
    ++viewVersion_;
    Log::line("[RuntimeController][ReloadMachine] loaded latest memento");
    if (GameObject* root = shown_.root.get(); root && top.placed) {
        place(*root, top.placedPose);
    } else {
        FocusOnActive();
        if (root) {
            top.placed = true;
            top.placedPose = localPose(*root);
        }
    }
    aimRotation(shown_.root.get());
    if (auto* orbit = gameObject().getComponent<CameraMovement>()) orbit->targetReplaced(nextFraming_);
    nextFraming_ = CameraMovement::Framing::KeepDirection;
    tellListeners(&ViewReplaced::viewShown);
}

void RuntimeController::putBack() {
    GameObject* root = shown_.root.get();
    GameObject* moved = shown_.moved.get();
    if (moved) {
        if (GameObject* home = shown_.home.get()) {
            if (moved->parent() != home) moved->setParent(home, false);
            moved->setSiblingIndex(shown_.homeIndex);
            place(*moved, shown_.homePose);
        }
        if (moved == root) {
            moved->setTag(shown_.homeTag);
            moved->setActive(shown_.homeActive);
        }
    }
    if (root && root != moved) root->setActive(false);
    shown_ = Shown{};
    for (const auto& h : releasedHolders_)
        if (GameObject* holder = h.get()) GameObject::destroy(*holder);
    releasedHolders_.clear();
}

void RuntimeController::show(const MachineMemento& memento) {
    GameObject* root = memento.machine.get();
    applyHidden(memento.hidden);
    shown_ = Shown{};
    shown_.root = memento.machine;
    if (root == model_.get()) {
        if (!memento.placed) place(*root, modelPose_);
        root->setTag("machine");
        root->setActive(true);
        return;
    }
    const bool holder = static_cast<bool>(memento.content);
    GameObject* moved = holder ? memento.content.get() : root;
    if (moved && moved->parent() && moved->parent() != root) {
        // Taken out of the model for this view; putBack returns it to this very place.
        shown_.moved = moved->handle();
        shown_.home = moved->parent()->handle();
        shown_.homeIndex = moved->siblingIndex();
        shown_.homePose = localPose(*moved);
        shown_.homeActive = moved->activeSelf();
        shown_.homeTag = moved->tag();
    }
    if (holder) {
        if (!memento.placed) place(*root, Pose{});
        if (moved) {
            moved->setParent(root, false);
            place(*moved, memento.contentPose);
        }
    } else if (moved && moved->parent()) {
        // Its own placement stays: the parents' scales and turns no longer apply, as for a copy.
        moved->setParent(nullptr, false);
    }
    root->setTag("machine");
    root->setActive(true);
}

void RuntimeController::applyHidden(const std::shared_ptr<const HiddenSet>& hidden) {
    if (hidden == applied_) return;
    const auto off = asSet(hidden.get());
    if (applied_)
        for (const auto& h : *applied_)
            if (GameObject* o = h.get(); o && !off.count(o)) o->setActive(true);
    for (GameObject* o : off) o->setActive(false);
    applied_ = hidden;
}

std::shared_ptr<const HiddenSet> RuntimeController::hiddenNow() const {
    auto now = std::make_shared<HiddenSet>();
    GameObject* model = model_.get();
    GameObject* root = shown_.root.get();
    if (model) collectSwitchedOff(*model, *now);
    if (root && root != model) collectSwitchedOff(*root, *now);
    // Unchanged since the last step: the neighbours share one set.
    if (applied_ && applied_->size() == now->size()) {
        const auto before = asSet(applied_.get());
        if (std::all_of(now->begin(), now->end(), [&](const auto& h) { return before.count(h.get()) > 0; })) return applied_;
    }
    return now;
}

void RuntimeController::push(MachineMemento memento) {
    applied_ = memento.hidden;
    Mementos.push_back(std::move(memento));
    ++viewVersion_;
    SetBackAndResetVisibility();
}

void RuntimeController::SaveMemento(engine::Transform& Model, bool forceReset) {
    GameObject& source = Model.gameObject();
    MachineMemento memento(source.handle(), 2);
    if (!Mementos.empty() && Mementos.back().machine.get() == &source) {
        // The same view again (a hide in it): a search holder keeps its part.
        memento.content = Mementos.back().content;
        memento.contentPose = Mementos.back().contentPose;
    }
    memento.hidden = hiddenNow();
    push(std::move(memento));
    if (forceReset) ReloadMachine();
}

void RuntimeController::SaveDisplayedState(GameObject& displayed) {
    SaveMemento(displayed.transform(), false);
    if (auto* orbit = gameObject().getComponent<CameraMovement>()) orbit->shownChanged();
}

void RuntimeController::SaveSearchResult(GameObject& holder, GameObject& part) {
    // The part is recorded as it stands in the model's own placements (not exploded, say).
    tellListeners(&ViewReplaced::viewReplacing);
    MachineMemento memento(holder.handle(), 2);
    memento.content = part.handle();
    memento.contentPose = worldPose(part);
    memento.hidden = hiddenNow();
    holder.setActive(false);
    holder.setTag("machine");
    push(std::move(memento));
    ReloadMachine();
}

void RuntimeController::release(GameObject* holder) {
    if (!holder || holder == model_.get()) return;
    for (const auto& m : Mementos)
        if (m.machine.get() == holder) return;
    if (holder == shown_.root.get()) releasedHolders_.push_back(holder->handle());
    else GameObject::destroy(*holder);
}

void RuntimeController::pop() {
    MachineMemento top = std::move(Mementos.back());
    Mementos.pop_back();
    if (top.content) release(top.machine.get());
    ++viewVersion_;
}

std::size_t RuntimeController::releaseOlderMementos() {
    if (Mementos.size() <= kKeptOnLowMemory + 1) return 0;
    const auto first = Mementos.begin() + 1, last = Mementos.end() - static_cast<std::ptrdiff_t>(kKeptOnLowMemory);
    const auto released = static_cast<std::size_t>(last - first);
    std::vector<GameObject*> holders;
    for (auto it = first; it != last; ++it)
        if (it->content) holders.push_back(it->machine.get());
    Mementos.erase(first, last);
    for (GameObject* holder : holders) release(holder);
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

void RuntimeController::UndoTo(std::size_t size) {
    size = std::max<std::size_t>(size, 1);
    if (Mementos.size() <= size) return;
    while (Mementos.size() > size) {
        Log::line("[RuntimeController][UndoMemento] found previous memento");
        pop();
    }
    ReloadMachine();
    SetBackAndResetVisibility();
}

void RuntimeController::ResetViewer() {
    while (Mementos.size() > 1) {
        Log::line("[RuntimeController][Resetviewer] deleted memento #" + std::to_string(Mementos.size() - 1));
        pop();
    }
    nextFraming_ = CameraMovement::Framing::ThreeQuarter;
    setXray(false);
    tellListeners(&ViewReplaced::viewReset);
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
