#pragma once

#include <vector>

#include "app/viewer/MachineMemento.h"
#include "engine/core/Component.h"

namespace engine {
class Transform;
}

// The viewer controller: prepares the placed model (lit shader, mesh colliders), shows its first
// snapshot at the origin, fitted to the view, and keeps the undo stack of snapshots. The displayed model is always a
// fresh copy of the top snapshot (or, after a hide, the model that snapshot was copied from).
//
// Snapshots are inactive copies: they share mesh data, materials and collider shapes with the
// displayed model, so one costs nodes, not vertices. A popped snapshot is released at once.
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
    void FocusOnActive();
    void ReloadMachine();
    void SaveMemento(engine::Transform& Model, bool forceReset);
    // Stores the displayed model as it is now (after a part was hidden or shown in it) as the
    // new top snapshot; the model stays on screen.
    void SaveDisplayedState(engine::GameObject& displayed);
    void UndoMemento();
    void ResetViewer();
    bool HasPreviousMemento() const { return Mementos.size() > 1; }
    // Low memory: keeps the first snapshot (what reset returns to) and the last kKeptOnLowMemory,
    // releasing those between; undo then steps back over fewer levels. Returns how many went.
    std::size_t releaseOlderMementos();
    static constexpr std::size_t kKeptOnLowMemory = 2;
    void SetBackAndResetVisibility();

private:
    static void showOrHide(engine::GameObject* obj, bool state);
    void pop();
    void aimRotation(engine::GameObject* model);
    void fitToView(engine::GameObject& model);
    static constexpr float kViewSize = 70.0f;  // the model's diagonal after fitting, in world units
};
