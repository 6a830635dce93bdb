// Opening a machine whose model takes a while: the loading card's figure over every step, the
// objects made a slice at a time, and leaving the viewer before the model stands.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "engine/assets/bundle/BundleBuilder.h"
#include "engine/assets/bundle/BundleOpener.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/bundle/PreparedModel.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/WorkerPool.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "tests/viewer/ViewerFixture.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

// Every object of the subtree as "path position", in tree order.
void describe(const GameObject& o, const std::string& path, std::vector<std::string>& out) {
    // Positions are relative to the parent and written with six decimals, as in "Model/Part
    // 0.000000,1.500000,0.000000 mesh". Smaller differences go unseen.
    const glm::vec3 p = o.transform().localPosition();
    out.push_back(path + " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) +
                  (o.getComponent<engine::MeshRenderer>() ? " mesh" : ""));
    // Children are visited in their stored order, so comparing two lists also compares the order
    // of siblings.
    for (const auto& child : o.children()) describe(*child, path + "/" + child->name(), out);
}

// A model large enough that reading it spans frames.
class Opening : public Viewer {
protected:
    // Runs after the base class has set up the server, and the unnamed stream closes the file at
    // the end of its statement, before a test can request it.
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
        describe(*sliced, sliced->name(), b);
        EXPECT_EQ(a, b);
    }
}

TEST_F(Opening, TheCardsFigureGrowsThroughDownloadReadingAndPreparation) {
    // Starts the scene by hand instead of through the fixture's open(), so that the figure can be
    // sampled from the first frame on.
    GlobalControl::GC->setSelectedMachine(machine);
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
    t.frames(1);
    // Kept for the whole test: at the end the card is no longer found, yet its last figure is
    // still read through this pointer.
    GameObject* percentObject = GameObject::find("loadingCanvas/LoadingCard/Percent");
    ASSERT_NE(percentObject, nullptr);
    auto* percent = percentObject->getComponent<engine::Text>();
    std::vector<int> whileDownloading, afterDownload;
    ASSERT_TRUE(runUntil([&] {
        // stoi stops at the percent sign, so "70%" gives 70. It throws on text without a leading
        // number, so the card has to show a figure from the start. The sample goes to one of two
        // lists, depending on whether the download's 200 is in the log yet.
        const int shown = std::stoi(percent->text);
        (log.contains("[HttpDownload] GET /bundles/demo/Large.glb 200") ? afterDownload : whileDownloading).push_back(shown);
        return RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1;
    }));
    // Once logged, the 200 stays, so no sample falls back into the first list. Joining the lists
    // therefore keeps the order in time, and the check also covers the passage from download to
    // reading.
    std::vector<int> all = whileDownloading;
    all.insert(all.end(), afterDownload.begin(), afterDownload.end());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (int p : whileDownloading) EXPECT_LE(p, 70) << "the download fills 70 % at most";
    // Both bounds are strict: a card that jumped from 70 straight to 100 would fail.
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
    // The first case leaves at the first progress line, while bytes still arrive. The second waits
    // until the download is complete, when the bundle is being read.
    const Case cases[] = {
        {"downloading", "[Download Progress] "},
        {"reading", "[HttpDownload] GET /bundles/demo/Large.glb 200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines from the previous case could otherwise end the wait below too early.
        log.clear();
        GlobalControl::GC->setSelectedMachine(machine);
        ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
        ASSERT_TRUE(runUntil([&] { return log.contains(c.leaveAfter); }));
        ScenesManager::SM->goPrevScene();
        t.frames(2);
        // The viewer is already gone here, but a worker can outlast it. The two frames after this
        // wait give a late result the chance to show up before the checks look for it.
        ASSERT_TRUE(runUntil([] { return engine::BackgroundJobs::running() == 0; }));
        t.frames(2);
        EXPECT_NE(engine::Engine::current().activeSceneName(), "RuntimeViewer");
        EXPECT_EQ(GameObject::find("machine"), nullptr);
        EXPECT_EQ(RuntimeController::RC, nullptr);
        EXPECT_FALSE(log.contains("The machine model object has been instantiated"));
        // This also matters to the next case: with a copy kept, the viewer could open that one
        // instead of downloading.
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
    // The sanitizer build on a busy machine takes minutes for this; the suite's own limit is 600 s.
    ASSERT_TRUE(runUntil([] { return RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1; }, std::chrono::seconds(540)))
        << "the model did not open";
    EXPECT_FALSE(log.contains("too large"));
    EXPECT_EQ(GameObject::find("loadingCanvas"), nullptr);
    std::size_t meshes = displayed()->getComponentsInChildren<engine::MeshRenderer>().size();
    EXPECT_GE(meshes, 200000u);
}

namespace {

std::size_t threadsOfThisProcess() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

}  // namespace

// Download, reading, mesh conversion, collision shapes, keeping the copy, freeing the records:
// all of it on the engine's pool, so the pool's size is all the threads an opening adds.
TEST_F(Opening, ThePoolsSizeBoundsTheThreadsTheOpeningUses) {
    engine::WorkerPool& pool = engine::WorkerPool::shared();
    const std::size_t size = pool.size();
    constexpr std::size_t kPool = 2;
    pool.resize(kPool);
    ASSERT_TRUE(runUntil([&] { return pool.threadCount() <= kPool; }));
    const std::size_t before = threadsOfThisProcess() - pool.threadCount();
    std::size_t most = 0;
    GlobalControl::GC->setSelectedMachine(machine);
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
    const bool opened = runUntil([&] {
        most = std::max(most, threadsOfThisProcess());
        return RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1 &&
               log.contains("[AssetBundleController] The machine is kept on this device");
    });
    pool.resize(size);
    ASSERT_TRUE(opened);
    EXPECT_LE(most, before + kPool) << "threads besides the pool's: " << before;
    EXPECT_FALSE(displayed()->getComponentsInChildren<engine::MeshCollider>().empty());
}

namespace {

// Owns the routine of an opening, as the viewer's download component does.
class OpeningHost : public engine::Component {};

struct Observed {
    std::vector<engine::OpenStage> stages;  // each stage once, in the order first seen
    std::vector<float> progress;
    int calls = 0;
};

}  // namespace

// The stages an opening passes and how it ends, whatever its source: a reader of bytes (a kept
// copy) or a download; each failure ends in its own kind of error, at the stage it happened.
TEST_F(Opening, TheOpenerPassesItsStagesInOrderAndEndsInATypedError) {
    using engine::BundleOpener;
    using engine::OpenError;
    using engine::OpenStage;
    using Reader = BundleOpener::Reader;
    const auto model = std::make_shared<std::vector<std::uint8_t>>(tools::ModelGenerator::generate({.parts = 200, .triangles = 2000}));
    struct Case {
        const char* name;
        std::function<std::shared_ptr<BundleOpener>()> make;
        std::vector<OpenStage> stages;
        std::optional<OpenError::Kind> error;
    };
    const auto reading = [](Reader reader) { return [reader] { return BundleOpener::read(reader, {}); }; };
    const Case cases[] = {
        {"a model", reading([model] { return std::optional(*model); }),
         {OpenStage::Read, OpenStage::Build, OpenStage::Place, OpenStage::Colliders, OpenStage::Opened}, std::nullopt},
        {"nothing to read", reading([] { return std::optional<std::vector<std::uint8_t>>(); }), {OpenStage::Read, OpenStage::Failed},
         OpenError::Kind::NotFound},
        {"not a bundle", reading([] { return std::optional(std::vector<std::uint8_t>{'g', 'l', 'T', 'F', 0, 1}); }),
         {OpenStage::Read, OpenStage::Failed}, OpenError::Kind::Unreadable},
        {"no such address", [this] { return BundleOpener::download(server.origin() + "/bundles/demo/Missing.glb", {}); },
         {OpenStage::Download, OpenStage::Failed}, OpenError::Kind::Http},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& host = GameObject::create("Host").addComponent<OpeningHost>();
        auto opener = c.make();
        Observed seen;
        host.startRoutine(BundleOpener::run(opener, [&seen](BundleOpener& o) {
            if (seen.stages.empty() || seen.stages.back() != o.stage()) seen.stages.push_back(o.stage());
            seen.progress.push_back(o.progress());
        }));
        ASSERT_TRUE(runUntil([&] { return opener->over(); }));
        EXPECT_EQ(seen.stages, c.stages);
        EXPECT_TRUE(std::is_sorted(seen.progress.begin(), seen.progress.end()));
        if (c.error) {
            ASSERT_TRUE(opener->error());
            EXPECT_EQ(opener->error()->kind, *c.error) << opener->error()->text;
            EXPECT_EQ(opener->error()->stage, c.stages.front());
            EXPECT_EQ(opener->placed(), nullptr);
        } else {
            ASSERT_NE(opener->placed(), nullptr);
            EXPECT_EQ(seen.progress.back(), 1.0f);
            EXPECT_FALSE(opener->modelBox().empty());
            EXPECT_FALSE(opener->placed()->getComponentsInChildren<engine::MeshCollider>().empty());
            for (OpenStage s : c.stages) EXPECT_TRUE(opener->reachedAt(s)) << static_cast<int>(s);
            GameObject::destroy(*opener->placed());
        }
        GameObject::destroy(host.gameObject());
        t.frames(1);
    }
}

// Parts big enough for a hierarchy each: the opened model answers a ray at once, built or not,
// and a worker builds every hierarchy ahead soon after.
TEST_F(Opening, AnOpenedModelIsPickedAtOnceAndItsHierarchiesAreBuiltAhead) {
    const auto model = std::make_shared<std::vector<std::uint8_t>>(tools::ModelGenerator::generate({.parts = 8, .triangles = 40000}));
    auto& host = GameObject::create("Host").addComponent<OpeningHost>();
    auto opener = engine::BundleOpener::read([model] { return std::optional(*model); }, {});
    host.startRoutine(engine::BundleOpener::run(opener, [](engine::BundleOpener&) {}));
    ASSERT_TRUE(runUntil([&] { return opener->over(); }));
    ASSERT_EQ(opener->stage(), engine::OpenStage::Opened);
    const auto colliders = opener->placed()->getComponentsInChildren<engine::MeshCollider>();
    ASSERT_EQ(colliders.size(), 8u);
    for (const auto* c : colliders) ASSERT_TRUE(c->shape() && c->shape()->hasHierarchy());

    // Straight at the middle of a part's box, from outside the model: that part or one before it.
    const auto* target = colliders.front();
    const glm::vec3 centre = target->gameObject().getComponent<engine::MeshRenderer>()->mesh.bounds().transformed(
                                 target->transform().localToWorld()).center();
    const auto hit = engine::PhysicsModule::current()->raycast({centre + glm::vec3(0, 0, 1000), {0, 0, -1}});
    ASSERT_TRUE(hit.has_value());
    EXPECT_GE(hit->point.z, centre.z - 1e-3f);
    EXPECT_TRUE(runUntil([&] {
        return std::all_of(colliders.begin(), colliders.end(), [](const auto* c) { return c->shape()->isBuilt(); });
    }));
    GameObject::destroy(*opener->placed());
    GameObject::destroy(host.gameObject());
    t.frames(1);
}

// Cancelled while its colliders are made: the opening ends at once, the placed model goes and
// the observer hears no more of it.
TEST_F(Opening, ACancelledOpeningEndsAndTakesItsModelAlong) {
    using engine::OpenStage;
    auto& host = GameObject::create("Host").addComponent<OpeningHost>();
    engine::BundleOpener::Options options;
    options.placedName = "opening";
    auto opener = engine::BundleOpener::download(machine->Path(), options);
    int afterCancel = 0;
    host.startRoutine(engine::BundleOpener::run(opener, [&](engine::BundleOpener& o) {
        if (o.stage() == OpenStage::Cancelled) ++afterCancel;
        if (o.stage() == OpenStage::Colliders) o.cancel();
    }));
    ASSERT_TRUE(runUntil([&] { return opener->over(); }));
    t.frames(3);
    EXPECT_EQ(opener->stage(), OpenStage::Cancelled);
    EXPECT_EQ(afterCancel, 0);
    EXPECT_EQ(GameObject::find("opening"), nullptr);
    EXPECT_FALSE(opener->reachedAt(OpenStage::Opened));
}
