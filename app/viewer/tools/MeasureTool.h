#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/viewer/ViewReplaced.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Message.h"

namespace engine {
class Camera;
class GameObject;
class Text;
}  // namespace engine

// Measuring on the model. While measuring, each tap picks a point on the shown surfaces, snapped
// to the nearest corner or edge of the part's triangle under the finger when one lies within
// kSnapPoints on the screen; two points make a measurement: a line with a marker at each end and
// a label "MeasureLabel N" with the distance, which stand until they are removed (the label's
// close button), a reset or a new view. Taps select nothing meanwhile (the selection asks
// measuring()). Distances are taken in the model's own coordinates (RuntimeController::inModel:
// neither the fit's scale nor an isolate's or an explode's move count), in its units, metres
// by glTF's convention. Hangs on "Main Camera"; draws under the canvas object "Measurements".
class MeasureTool : public engine::Component, public ViewReplaced {
public:
    enum class Snap { Surface, Edge, Vertex };
    struct Point {
        engine::Handle<engine::GameObject> part;
        glm::vec3 local{0.0f};  // in the part's own space
        glm::vec3 model{0.0f};  // in the model's
        Snap snap = Snap::Surface;
    };
    struct Measurement {
        int number = 0;
        Point a, b;
        float distance = 0.0f;  // model units
        engine::Handle<engine::GameObject> line, endA, endB, label;
    };

    void start() override;
    void update() override;
    void onDestroy() override;
    void viewReplacing() override { clear(); }
    void viewReset() override { setMeasuring(false); }

    void setMeasuring(bool on);
    void toggleMeasuring() { setMeasuring(!measuring_); }
    bool measuring() const { return measuring_; }
    // Picks a point at the screen point (pixels, origin bottom left) as a tap does; false when no
    // shown surface is there.
    bool pickAt(glm::vec2 screenPoint);
    // The snapped point of the shown surface at the screen point, if any.
    static std::optional<Point> pointAt(const engine::Camera& camera, glm::vec2 screenPoint);
    const std::vector<Measurement>& measurements() const { return measurements_; }
    bool pending() const { return pending_.has_value(); }
    void remove(int number);
    void clear();

    // "12.5 mm" below a metre, "1.234 m" from there on.
    static std::string formatLength(float metres);
    // The extents of the box of the object's shown meshes along its own axes, in model units.
    static glm::vec3 ownSize(const engine::GameObject& object);
    // The same figures as the user reads them, in the chosen language's numbers.
    static engine::Message lengthMessage(float metres);
    static engine::Message sizeMessage(const glm::vec3& size);
    // "A × B × C" with each figure as formatLength gives it.
    static std::string formatSize(const glm::vec3& size);

    static MeasureTool* ofMainCamera();

    static constexpr float kSnapPoints = 12.0f;  // how near a corner or edge snaps, in points
    static constexpr float kEndSize = 28.0f;     // a marker's diameter, canvas units

private:
    engine::GameObject* container() const;
    engine::GameObject& makeMarker(const std::string& name, bool snapped);
    void build(Measurement& m);
    void placeAll();
    void setHint(engine::Message text);  // an empty one hides the hint

    bool measuring_ = false;
    std::optional<Point> pending_;
    engine::Handle<engine::GameObject> pendingMarker_;
    engine::Handle<engine::GameObject> hint_;
    std::vector<Measurement> measurements_;
    int counter_ = 0;
};
