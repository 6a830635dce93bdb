#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/camera/RotateAxis.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/Machine.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiModule.h"
#include "tests/app/AppTestBase.h"
#include "tests/support/ServerProcess.h"

inline const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";
inline const std::filesystem::path kDemoBundles = PARTSVIEW_DEMO_BUNDLES;

// The viewer scene against the reference back end, which serves the real demo bundles.
class Viewer : public AppTest {
protected:
    Viewer() : AppTest(kAssets / "scenes", std::nullopt) {
        engine::Resources::setRoot(kAssets);
        for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
            std::filesystem::copy_file(kDemoBundles / f, server.bundles() / "demo" / f,
                                       std::filesystem::copy_options::overwrite_existing);
        AppConfig::current().demoBundlesUrl = server.origin();
        AppConfig::current().caFile = server.caFile().string();
        engine::ModuleSet::Options modules = engine::ModuleSet::all();
        modules.caFile = server.caFile().string();
        addModules(modules);  // the server's certificate is known only now
        t.engine().loadScene("Login");
        t.frames(2);
    }

    // Opens the viewer for the machine and runs frames until it is ready or the download failed.
    void open(std::shared_ptr<MachineList::Machine> machine) {
        GlobalControl::GC->setSelectedMachine(std::move(machine));
        ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
        // Bounded by time, not frames: a large model is made a slice per frame, and a sanitizer
        // build makes fewer objects in a slice.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < end;) {
            t.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the download takes real time
            if ((RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1) || log.contains("[GetAssetBundle]")) break;
        }
        t.frames(1);
    }
    engine::GameObject* displayed() { return engine::GameObject::findWithTag("machine"); }
    RuntimeController& rc() { return *RuntimeController::RC; }
    // A tap as a finger makes it, on the centre of the object on screen.
    void tap(engine::GameObject& object) {
        auto p = engine::UiModule::screenCenterOf(object);
        ASSERT_TRUE(p) << object.name() << " is not on the screen";
        engine::InputInjector::pointerMove(*p);
        engine::InputInjector::pointerDown(*p, 0);
        t.frames(1);
        engine::InputInjector::pointerUp(*p, 0);
        t.frames(2);
    }
    // The diagonal of the displayed model's drawn parts, in world units.
    float displayedSize() {
        engine::Bounds box;
        for (auto* r : displayed()->getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
        return glm::length(box.size());
    }
    engine::GameObject* aimedAt() { return engine::GameObject::find("Main Camera")->getComponent<RotateAxis>()->getTarget(); }

    testing_support::ServerProcess server;
};

