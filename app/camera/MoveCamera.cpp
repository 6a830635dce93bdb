/*
 * Turns drags into equal steps of the machine model's position. The stored swipe piece sets a
 * pixel threshold at start; after that the touch count picks, each frame, which of two drags runs,
 * with its own button, threshold and step size. Both drags share one start point, which jumps to
 * the pointer after each step, so a long drag gives a series of steps.
 */
#include "app/camera/MoveCamera.h"

#include <cmath>
#include <string>

#include "app/camera/GestureSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

using engine::Input;

void MoveCamera::start() {
    if (!engine::GameObject::findWithTag("machine")) return;  // keeps the default threshold
    auto pieces = GestureSettings::read();
    if (!pieces || pieces->size() <= GestureSettings::kSwipe) return;
    int v = GestureSettings::wholeNumber((*pieces)[GestureSettings::kSwipe]);
    // A higher setting means a shorter drag: 80 gives (100 - 80) * 1 = 20 pixels, and an
    // unreadable piece, read as 0, gives 100. The division is whole-number, so a maxFactor below
    // 100 would make the threshold 0.
    swipeSpeed = (100 - v) * (maxFactor / 100);
    engine::Log::line("SwipeSpeed: " + std::to_string(swipeSpeed));
}

void MoveCamera::update() {
    if (Input::touchCount() == 2) {
        const float dPrev = Input::fingerSpread(true);
        const float dNow = Input::fingerSpread();
        if (!(dPrev < kMaxFingerDistance && dNow < kMaxFingerDistance)) {
            dragStarted = false;  // resumes from where the fingers come close again
            return;
        }
        drag(0, static_cast<float>(swipeSpeed + kTouchThresholdMargin), 5.0f);
    } else {
        drag(1, static_cast<float>(swipeSpeed), 3.0f);
    }
}

void MoveCamera::drag(int button, float threshold, float stepDivisor) {
    if (dragButton != button) dragStarted = false;  // the gesture changed: a new drag
    dragButton = button;
    if (Input::getMouseButtonDown(button)) {
        fingerStart = fingerEnd = Input::mousePosition();
        dragStarted = true;
    }
    if (Input::getMouseButton(button)) {
        fingerEnd = Input::mousePosition();
        // Starting here makes the distance zero in this frame, so no step can follow before the
        // pointer moves.
        if (!dragStarted) {
            fingerStart = fingerEnd;
            dragStarted = true;
        }
        const glm::vec2 d = fingerEnd - fingerStart;
        if (std::abs(d.x) > threshold || std::abs(d.y) > threshold) {
            engine::Camera* cam = engine::Camera::main();
            if (!cam) {
                if (!reportedNoCamera)
                    engine::Log::line("[MoveCamera] No main camera in the scene; swipes cannot move the model.");
                reportedNoCamera = true;
                return;
            }
            // The step ignores how far past the threshold the pointer went: a field of view of 60
            // gives 12 units for two fingers, 20 otherwise.
            const float step = cam->fieldOfView / stepDivisor;
            glm::vec3 movement;
            if (std::abs(d.x) > std::abs(d.y))  // equal distances count as vertical
                movement = glm::vec3(d.x > 0 ? step : -step, 0, 0);
            else
                movement = glm::vec3(0, d.y >= 0 ? step : -step, 0);
            move(movement);
            fingerStart = fingerEnd;
        }
    }
    if (Input::getMouseButtonUp(button)) {
        fingerStart = fingerEnd = glm::vec2(0.0f);
        dragStarted = false;
    }
}

void MoveCamera::move(const glm::vec3& movement) {
    engine::GameObject* model = engine::GameObject::findWithTag("machine");
    if (!model) return;
    model->transform().setPosition(model->transform().position() + movement);
}
