#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "app/camera/CameraMovement.h"
#include "app/viewer/MachineMemento.h"
#include "app/viewer/ViewReplaced.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"

namespace engine {
class MeshRenderer;
class Transform;
}

// The viewer controller: prepares the placed model (lit shader, mesh colliders), shows it at the
// origin, fitted to the view, and keeps the undo stack.
//
// The model's objects exist once, with their colliders registered once. A memento records a view
// of them (which object is the displayed model's root, which objects are switched off); showing a
// memento puts that object at the scene root, tagged "machine", and switches the recorded objects
// off, everything else of the model being inactive. An isolated group leaves its place in the
// model while it is shown and goes back to it (same parent, same place among its siblings, same
// placement) before any other view is shown; a search result is moved under its holder the same
// way. So a step costs the objects it moves and the flags it flips, and a memento a few handles.
class RuntimeController : public engine::Component {
public:
    static inline RuntimeController* RC = nullptr;

    std::vector<MachineMemento> Mementos;  // bottom first; back() is the top
    engine::Handle<engine::GameObject> backBtn;
    engine::Handle<engine::GameObject> resetBtn;

    void start() override;
    void onDestroy() override;

    void setMeshColliders();
    void clearCustomShaders();
    // What clearCustomShaders does for one renderer.
    static void useLitShader(engine::MeshRenderer& renderer);
    // Called before the first frame with the box of the placed model's meshes relative to its
    // root (each part's box placed with below() from the root down), as the opening measured it:
    // the first fit to the view uses it instead of a walk over the model.
    void useFirstBox(const engine::Bounds& modelBox) { firstBox_ = modelBox; }
    // From the object's own space to the model's (the bundle's coordinates, in its own units):
    // the fit's scale left out, and a group taken out for the view on screen placed where it
    // belongs. home gives the model's own local position of an object that stands elsewhere
    // now (an exploded group), or nullptr.
    glm::mat4 inModel(const engine::GameObject& o,
                      const std::function<const glm::vec3*(const engine::GameObject&)>& home = {}) const;
    // The placement relative to an ancestor of child's, from that of its parent.
    static glm::mat4 below(const glm::mat4& toParent, const engine::Transform& child);
    void FocusOnActive();
    void ReloadMachine();
    // Pushes a view with Model's object as its root (the model, or a group of the displayed
    // model to isolate) and the objects switched off now; with forceReset it is shown at once.
    void SaveMemento(engine::Transform& Model, bool forceReset);
    // Stores the displayed model as it is now (after a part was hidden or shown in it) as the
    // new top memento; the model stays on screen.
    void SaveDisplayedState(engine::GameObject& displayed);
    // Pushes and shows a view of the part alone under the holder (a new, inactive root object
    // that the stack owns from now on), placed as the part stands in the world now.
    void SaveSearchResult(engine::GameObject& holder, engine::GameObject& part);
    void UndoMemento();
    // Undoes steps until the stack holds `size` mementos (at least one), showing that view once.
    void UndoTo(std::size_t size);
    void ResetViewer();
    bool HasPreviousMemento() const { return Mementos.size() > 1; }
    // Low memory: keeps the first memento (what reset returns to) and the last kKeptOnLowMemory,
    // releasing those between; undo then steps back over fewer levels. Returns how many went.
    std::size_t releaseOlderMementos();
    static constexpr std::size_t kKeptOnLowMemory = 2;
    void SetBackAndResetVisibility();
    // X-ray: the model's parts not shown now (the rest around an isolated group or a search
    // result, hidden parts) drawn as faint ghosts where they belong around what is shown. For
    // the visit; Reset turns it off. Ghosts are switched-off objects: never picked or searched.
    void setXray(bool on);
    bool xray() const { return xray_; }
    void update() override;

    // Counts the displayed models put on screen: a reference into the model taken under one
    // number no longer points into what is shown under the next (the same object may be back,
    // but as part of another view).
    std::uint64_t displayGeneration() const { return displayGeneration_; }
    // Changes with every step (a new view on screen, or objects switched on or off in it).
    std::uint64_t viewVersion() const { return viewVersion_; }

private:
    // Where the object taken out of the model for the view on screen came from.
    struct Shown {
        engine::Handle<engine::GameObject> root;   // the displayed model
        engine::Handle<engine::GameObject> moved;  // the isolated group or the search result; none for the whole model
        engine::Handle<engine::GameObject> home;   // its parent in the model
        int homeIndex = 0;
        MachineMemento::Pose homePose;
        bool homeActive = true;
        std::string homeTag;
    };

    static void showOrHide(engine::GameObject* obj, bool state);
    // Tells every ViewReplaced component of "Main Camera".
    static void tellListeners(void (ViewReplaced::*what)());
    // Tells the renderer which ghosts to draw and where, for the view on screen.
    void placeGhosts();
    bool xray_ = false;
    void pop();
    void aimRotation(engine::GameObject* model);
    void fitToView(engine::GameObject& model);
    // Takes the view on screen down: what was moved goes back to its place, and nothing of the
    // model stays active. Then releases the holders of popped search results.
    void putBack();
    void show(const MachineMemento& memento);
    void applyHidden(const std::shared_ptr<const MachineMemento::HiddenSet>& hidden);
    // The objects of the model switched off now (the model's root and the displayed root left
    // out: their flags belong to the view).
    std::shared_ptr<const MachineMemento::HiddenSet> hiddenNow() const;
    // A holder no memento refers to any more goes; the one on screen only once it is taken down.
    void release(engine::GameObject* holder);
    void push(MachineMemento memento);

    static constexpr float kViewSize = 70.0f;  // the model's diagonal after fitting, in world units
    engine::Handle<engine::GameObject> model_;  // the model's root: every view shows a part of it
    MachineMemento::Pose modelPose_;            // its own placement, from the bundle
    Shown shown_;
    std::shared_ptr<const MachineMemento::HiddenSet> applied_;  // the objects switched off now
    std::vector<engine::Handle<engine::GameObject>> releasedHolders_;
    std::uint64_t displayGeneration_ = 0;
    std::uint64_t viewVersion_ = 0;
    // How the next view is framed: a reset looks from the three-quarter view again.
    CameraMovement::Framing nextFraming_ = CameraMovement::Framing::KeepDirection;
    std::optional<engine::Bounds> firstBox_;
};
