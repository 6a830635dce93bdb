// Opening a machine whose model takes a while: the loading card's figure over every step, the
// objects made a slice at a time, and leaving the viewer before the model stands.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "engine/assets/bundle/BundleBuilder.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/bundle/PreparedModel.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/ui/Text.h"
#include "tests/viewer/ViewerFixture.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

// Every object of the subtree as "path position", in tree order.
void describe(const GameObject& o, const std::string& path, std::vector<std::string>& out) {
    const glm::vec3 p = o.transform().localPosition();
    out.push_back(path + " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
                  (o.getComponent<engine::MeshRenderer>() ? " mesh" : ""));
    for (const auto& child : o.children()) describe(*child, path + "/" + child->name(), out);
}

// A model large enough that reading it spans frames.
class Opening : public Viewer {
protected:
    Opening() {
        const auto bytes = tools::ModelGenerator::generate({.parts = 2000, .triangles = 400000});
        std::ofstream(server.bundles() / "demo" / "Large.glb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::shared_ptr<Machine> machine = std::make_shared<Machine>(8, server.origin() + "/bundles/demo/Large.glb", "Large", 2);

    template <class Done>
    bool runUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        for (const auto end = std::chrono::steady_clock::now() + limit; !done() && std::chrono::steady_clock::now() < end;) {
            t.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

}  // namespace

TEST(BundleBuilder, ASliceAtATimeMakesTheSameObjectsAsOneGo) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"generated, one root", tools::ModelGenerator::generate({.parts = 300, .triangles = 3000})},
        {"demo machine", [] {
             std::ifstream in(kDemoBundles / "General_cratewise.glb", std::ios::binary);
             return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ModelBundle::LoadError error;
        auto whole = engine::ModelBundle::loadFromMemory(c.bytes, error, "Model");
        ASSERT_TRUE(whole) << error.text;
        std::vector<float> reported;
        auto prepared = engine::ModelBundle::prepare(c.bytes, error, "Model", [&](float f) { reported.push_back(f); });
        ASSERT_TRUE(prepared) << error.text;
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), 1.0f);

        engine::BundleBuilder builder(std::move(prepared));
        int steps = 1;
        float progress = 0.0f;
        for (; !builder.step(std::chrono::nanoseconds(0)); ++steps) {
            EXPECT_GT(builder.progress(), progress);
            progress = builder.progress();
        }
        EXPECT_GT(steps, 1) << "a step without time makes a slice, not the model";
        auto sliced = builder.take();
        ASSERT_TRUE(sliced);
        std::vector<std::string> a, b;
        describe(whole->mainObject(), whole->mainObject().name(), a);
        describe(sliced->mainObject(), sliced->mainObject().name(), b);
        EXPECT_EQ(a, b);
    }
}

TEST_F(Opening, TheCardsFigureGrowsThroughDownloadReadingAndPreparation) {
    GlobalControl::GC->setSelectedMachine(machine);
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
    t.frames(1);
    GameObject* percentObject = GameObject::find("loadingCanvas/LoadingCard/Percent");
    ASSERT_NE(percentObject, nullptr);
    auto* percent = percentObject->getComponent<engine::Text>();
    std::vector<int> whileDownloading, afterDownload;
    ASSERT_TRUE(runUntil([&] {
        const int shown = std::stoi(percent->text);
        (log.contains("[HttpDownload] GET /bundles/demo/Large.glb 200") ? afterDownload : whileDownloading).push_back(shown);
        return RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1;
    }));
    std::vector<int> all = whileDownloading;
    all.insert(all.end(), afterDownload.begin(), afterDownload.end());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (int p : whileDownloading) EXPECT_LE(p, 70) << "the download fills 70 % at most";
    EXPECT_TRUE(std::any_of(afterDownload.begin(), afterDownload.end(), [](int p) { return p > 70 && p < 100; }))
        << "reading and preparing the model show on the card too";
    EXPECT_EQ(percent->text, "100%");
    EXPECT_EQ(GameObject::find("loadingCanvas"), nullptr);
    EXPECT_FALSE(displayed()->getComponentsInChildren<engine::MeshCollider>().empty());
    // The copy is written on a worker and may end a few frames after the model stands.
    ASSERT_TRUE(runUntil([&] { return log.contains("[AssetBundleController] The machine is kept on this device"); }));
    EXPECT_TRUE(KeptBundles::open(*machine));
}

// Back while the bundle downloads, or while a worker reads it: no model appears, nothing is
// kept, the worker ends on its own and its result is dropped (the sanitizer run checks the leaks).
TEST_F(Opening, LeavingTheViewerMidLoadDropsTheLoad) {
    struct Case {
        const char* name;
        std::string leaveAfter;
    };
    const Case cases[] = {
        {"downloading", "[Download Progress] "},
        {"reading", "[HttpDownload] GET /bundles/demo/Large.glb 200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GlobalControl::GC->setSelectedMachine(machine);
        ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
        ASSERT_TRUE(runUntil([&] { return log.contains(c.leaveAfter); }));
        ScenesManager::SM->goPrevScene();
        t.frames(2);
        ASSERT_TRUE(runUntil([] { return engine::BackgroundJobs::running() == 0; }));
        t.frames(2);
        EXPECT_NE(engine::Engine::current().activeSceneName(), "RuntimeViewer");
        EXPECT_EQ(GameObject::find("machine"), nullptr);
        EXPECT_EQ(RuntimeController::RC, nullptr);
        EXPECT_FALSE(log.contains("The machine model object has been instantiated"));
        EXPECT_FALSE(KeptBundles::open(*machine));
    }
}

// A production line exported whole: 200,000 parts on 2,000,000 triangles (228 MB) opens under
// the load budget as it stands, framed and tappable, with every part in the tree.
TEST_F(Opening, AMachineOf200000PartsOpens) {
    const auto bytes = tools::ModelGenerator::generate({.parts = 200000, .triangles = 2000000});
    std::ofstream(server.bundles() / "demo" / "Line.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    GlobalControl::GC->setSelectedMachine(std::make_shared<Machine>(9, server.origin() + "/bundles/demo/Line.glb", "Line", 2));
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
    ASSERT_TRUE(runUntil([] { return RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1; }, std::chrono::seconds(300)))
        << "the model did not open";
    EXPECT_FALSE(log.contains("too large"));
    EXPECT_EQ(GameObject::find("loadingCanvas"), nullptr);
    std::size_t meshes = displayed()->getComponentsInChildren<engine::MeshRenderer>().size();
    EXPECT_GE(meshes, 200000u);
}
