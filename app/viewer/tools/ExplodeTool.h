#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "app/viewer/ViewReplaced.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

// The exploded view: the top-level groups of the displayed model (the children of its root, or of
// the one child a wrapper root holds) move apart along the line from the shown model's centre to
// each group's centre, by the amount (0 to 1) times the model's size. Only the groups' local
// positions change, and each group's own is kept: at 0 they are put back bit for bit. Before a
// view is taken down (an isolate, undo, search, reset) the groups go back, so nothing the viewer
// records (a memento, an isolated group's home placement) ever holds an exploded placement; the
// next view explodes its own groups by the same amount. Hangs on "Main Camera".
class ExplodeTool : public engine::Component, public ViewReplaced {
public:
    // Sets the amount the view moves to: at once, or smoothly over about kSeconds.
    void setAmount(float amount, bool smoothly);
    float target() const { return target_; }
    float amount() const { return amount_; }

    void update() override;
    void onDestroy() override;
    void viewReplacing() override;
    void viewShown() override;
    void viewReset() override;

    // The local position an exploded group has in the model, or nullptr for any other object
    // (whose placement is its own).
    const glm::vec3* homePosition(const engine::GameObject& o) const;
    // The groups the amount moves now (none while it is 0).
    std::vector<engine::GameObject*> groups() const;

    static ExplodeTool* ofMainCamera();

    // How far a group goes at the full amount, as a share of the shown model's diagonal.
    static constexpr float kSpread = 0.35f;
    // The time the view takes from 0 to the full amount.
    static constexpr float kSeconds = 0.3f;

private:
    struct Group {
        engine::Handle<engine::GameObject> object;
        glm::vec3 home{0.0f};       // its own local position
        glm::vec3 direction{0.0f};  // in its parent's space, the length kSpread times the diagonal there
    };
    void collect();
    void place();
    void putBack();

    float target_ = 0.0f;
    float amount_ = 0.0f;
    engine::Handle<engine::GameObject> level_;  // the object whose children move
    std::vector<Group> groups_;
};
