#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/viewer/ViewReplaced.h"
#include "engine/core/Component.h"

// Section planes: up to three planes that cut the shown model open. Each is kept in the
// machine's own coordinates (the model's, as inModel gives them: the fit and the view's own
// placement left out), so a plane stays where it cuts the machine through isolate, hide, search
// and undo within the visit; "Reset" removes them all. A plane faces one of the machine's axes;
// offset is where it crosses that axis; it keeps the side towards +axis, or towards -axis when
// flipped. Each frame the planes go to the renderer in world space (placed as the view on screen
// stands), which cuts every mesh with them; picking reads them there. Hangs on "Main Camera".
class SectionTool : public engine::Component, public ViewReplaced {
public:
    struct Plane {
        int axis = 0;         // 0 x, 1 y, 2 z of the machine
        float offset = 0.0f;  // in the machine's units along the axis
        bool flipped = false;
    };
    static constexpr std::size_t kMaxPlanes = 3;

    // Adds a plane facing axis, at offset or, without one, through the shown model's centre.
    // Returns its number (from 1), or nothing when three stand already or no model is shown.
    std::optional<std::size_t> add(int axis, std::optional<float> offset = std::nullopt);
    // As the "Section" control adds one: facing the machine's axis nearest the camera's view,
    // through the shown model's centre, keeping the far side so the camera looks into the cut.
    std::optional<std::size_t> addFacingCamera();
    // Each takes a plane's number from 1; false for one that does not stand.
    bool move(std::size_t number, float offset);
    // A move by hand has come to rest (a handle let go): says where the plane stands now.
    void settled(std::size_t number) const;
    bool flip(std::size_t number);
    bool turn(std::size_t number);  // to the next axis, through the shown model's centre
    bool remove(std::size_t number);
    void clear();
    const std::vector<Plane>& planes() const { return planes_; }
    // The shown model's extent along the machine's axis (min, max), for a slider; none when no
    // model is shown.
    std::optional<glm::vec2> range(int axis) const;
    // The planes in world space for the view on screen, as the renderer gets them: each keeps
    // dot(xyz, p) + w >= 0, xyz of unit length. None while no model is shown.
    std::vector<glm::vec4> worldPlanes() const;
    // Where a plane's handle stands: the shown model's centre moved onto the plane, and the
    // point one machine unit further along the plane's axis (+axis), both in world space, so
    // a drag on screen can be read as a move along the normal. None for a plane that does not
    // stand or while no model is shown.
    struct Handle {
        glm::vec3 centre{0.0f};
        glm::vec3 oneUnitOn{0.0f};
    };
    std::optional<Handle> handle(std::size_t number) const;

    void update() override;
    void onDestroy() override;
    void viewReplacing() override {}
    void viewShown() override { publish(); }
    void viewReset() override { clear(); }

    static SectionTool* ofMainCamera();
    static std::optional<int> axisNamed(const std::string& name);
    static const char* axisName(int axis);

private:
    // From the machine's coordinates to the world, for the view on screen; none without one.
    static std::optional<glm::mat4> machineToWorld();
    void publish() const;
    void log(const char* what, std::size_t number) const;

    std::vector<Plane> planes_;
};
