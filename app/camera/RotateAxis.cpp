/*
 * Turns the drag of one pointer into separate turning steps. The stored setting fixes at start how
 * far the pointer must travel; onGUI measures that distance from fingerStart, turns the model
 * about one world axis and begins the next step at the pointer.
 */
#include "app/camera/RotateAxis.h"

#include <cmath>

#include "app/camera/GestureSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

using engine::Input;

void RotateAxis::start() {
    auto pieces = GestureSettings::read();
    if (!pieces) {
        rotationSpeed = 50;
        return;
    }
    int v = GestureSettings::wholeNumber((*pieces)[GestureSettings::kRotation]);
    // A higher setting means a shorter drag: 80 gives (100 - 80) * 1 = 20, so a step needs more
    // than 30 pixels with the margin.
    rotationSpeed = (100 - v) * (maxFactor / 100);
}

void RotateAxis::onGUI() {
    if (Input::touchCount() > 1) return;  // two fingers belong to zoom and pan
    if (Input::getMouseButtonDown(0)) fingerStart = fingerEnd = Input::mousePosition();
    if (Input::getMouseButton(0)) {
        engine::GameObject* model = engine::GameObject::findWithTag("machine");
        // Looked up again at every event with the button held, so a drag replaces whatever
        // setTarget chose.
        target = model ? model->handle() : engine::Handle<engine::GameObject>();
        if (!model) return;
        fingerEnd = Input::mousePosition();
        const float t = static_cast<float>(rotationSpeed + kThresholdMargin);
        const glm::vec2 d = fingerEnd - fingerStart;
        if (std::abs(d.x) > t || std::abs(d.y) > t) {
            glm::vec3 axis;
            // Only the larger distance counts: d = (40, -12) turns about (0, -1, 0) and ignores
            // the vertical part.
            if (std::abs(d.x) > std::abs(d.y))  // equal distances count as vertical
                axis = d.x > 0 ? glm::vec3(0, -1, 0) : glm::vec3(0, 1, 0);
            else
                axis = d.y < 0 ? glm::vec3(-1, 0, 0) : glm::vec3(1, 0, 0);
            engine::Transform& tr = model->transform();
            tr.rotateAround(tr.position(), axis, engine::Time::deltaTime() * speed);
            // Without this restart every further event of the same drag would turn the model
            // again.
            fingerStart = fingerEnd;
        }
    }
    if (Input::getMouseButtonUp(0)) fingerStart = fingerEnd = glm::vec2(0.0f);
}

void RotateAxis::setTarget(engine::GameObject* t) {
    if (!t) {
        engine::Log::line("[RotateAxis:setTarget] No object given; the target stays as it was.");
        return;
    }
    target = t->handle();
    transform().lookAt(t->transform().position(), glm::vec3(0, 1, 0));
}
