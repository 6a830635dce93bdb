#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/camera/CameraComponents.h"
#include "app/core/SaveData.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "engine/platform/FloatSettings.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "tests/support/TestEngine.h"

// The headless engine with one physics step per frame, both 0.02 s long, so that every frame's
// injected input meets exactly one step of the orbit camera and the step length of the worked
// examples holds (a test may ask for a longer physics step, so that some frames have none). The store (SaveData) is in the scene; templates come from the repository's assets.
class CameraTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    explicit CameraTest(engine::PlatformFamily family = engine::PlatformFamily::Desktop, float fixedStep = kStep)
        : platform(platformOptions(data.path(), family)), eng(platform, engineOptions(fixedStep)) {
        engine::registerRenderComponents();
        registerCameraComponents();
        engine::Resources::setRoot(PV_TEST_ASSETS_DIR);
        engine::GameObject::create("SaveData").addComponent<SaveData>();
    }

    static engine::PlatformOptions platformOptions(const std::filesystem::path& folder, engine::PlatformFamily family) {
        engine::PlatformOptions o;
        o.dataFolder = folder;
        o.family = family;
        o.useSystemKeyStore = false;
        return o;
    }
    static engine::EngineOptions engineOptions(float fixedStep) {
        engine::EngineOptions o;
        o.fixedClock = true;
        o.frameStep = kStep;
        o.fixedStep = fixedStep;
        return o;
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) eng.runFrame();
    }

    // A model like a bundle's: a root tagged "machine" with unit cubes as children at the positions.
    engine::GameObject& makeModel(const std::vector<glm::vec3>& childPositions) {
        engine::GameObject& root = engine::GameObject::create("machine");
        root.setTag("machine");
        for (std::size_t i = 0; i < childPositions.size(); ++i) {
            engine::GameObject& part = engine::GameObject::create("Part" + std::to_string(i));
            part.setParent(&root, false);
            part.transform().setLocalPosition(childPositions[i]);
            part.addComponent<engine::MeshRenderer>().mesh = engine::Mesh::primitive("Cube");
        }
        return root;
    }

    engine::GameObject& makeCamera(glm::vec3 position = glm::vec3(0, 0, -100)) {
        engine::GameObject& cam = engine::GameObject::create("Main Camera");
        cam.transform().setPosition(position);
        cam.addComponent<engine::Camera>();
        return cam;
    }

    void writeGestureSettings(const std::string& payload) { ASSERT_TRUE(SaveData::SD->save("settingsConfiguration.txt", payload)); }

    // Rotation angle in degrees of a unit quaternion, and whether two rotations are the same.
    static float angleDegrees(const glm::quat& q) { return glm::degrees(glm::angle(glm::normalize(q))); }
    static bool sameRotation(const glm::quat& a, const glm::quat& b, float tolerance = 1e-4f) {
        return std::abs(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1.0f) < tolerance;
    }

    testing_support::TempFolder data;
    testing_support::LogCapture log;
    engine::HeadlessPlatform platform;
    engine::Engine eng;
};

inline void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
