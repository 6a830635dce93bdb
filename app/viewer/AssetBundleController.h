#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/machines/Machine.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/render/Mesh.h"

namespace engine {
class GameObject;
struct PreparedModel;
}  // namespace engine

// Entering the viewer: opens the selected machine's kept copy, or downloads its model bundle,
// with progress on the loading card; places its main object as "machine" and starts the viewer
// on "Main Camera". The download runs on its own thread and the model is read on a worker, so
// the frames go on; the objects and colliders are made a slice per frame. Leaving the viewer
// mid-way ends the routine with everything it holds: the download stops, a worker still
// reading lets its result go when it ends, half-made objects are freed.
class AssetBundleController : public engine::Component {
public:
    std::shared_ptr<MachineList::Machine> mchn;

    AssetBundleController() = default;
    // A copy starts a load of its own: nothing of a running one is copied.
    AssetBundleController(const AssetBundleController& other) : Component(other), mchn(other.mchn) {}
    AssetBundleController& operator=(const AssetBundleController&) = delete;

    void start() override;
    static std::string getDeviceType();

    // Shares of the loading card's figure: the download, then reading the model; within the
    // rest, making the objects, then the colliders.
    static constexpr float kDownloaded = 0.7f;
    static constexpr float kPrepared = 0.9f;
    static constexpr float kObjects = 0.5f;
    // Main-thread time a frame gives to making objects or colliders: most of a 60 Hz frame.
    static constexpr std::chrono::milliseconds kSliceBudget{12};

private:
    struct Prepared {
        std::unique_ptr<engine::PreparedModel> model;
        engine::ModelBundle::LoadError error;
        bool found = true;  // false: no intact kept copy to read
    };
    using Preparing = engine::BackgroundJob<Prepared>;

    engine::Routine GetAssetBundle(std::string uri);
    Preparing startPreparing(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    Preparing startOpeningKept();
    static Prepared takePrepared(Preparing& job);
    void showPreparing(const Preparing& job, float from);
    void showProgress(float fraction);
    engine::GameObject& placeModel(engine::ModelBundle& bundle);
    static engine::BackgroundJob<bool> freeOnWorker(std::unique_ptr<engine::PreparedModel> prepared);
    bool addColliders();
    void startViewer();

    bool shapesBuilt();
    // Every bundle that downloads and loads is kept on this device.
    engine::BackgroundJob<bool> startKeeping(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                             const engine::BundleCache::Validators& validators);

    // The placed model's drawn parts, each with its mesh (see placeModel).
    struct Part {
        engine::Handle<engine::GameObject> object;
        engine::Mesh mesh;
    };
    std::vector<Part> parts_;
    void addToModelBox(const engine::GameObject& part, const engine::Mesh& mesh);
    engine::Handle<engine::GameObject> modelRoot_;  // the placed root's first child: what the viewer shows
    engine::Bounds modelBox_;                        // its parts' boxes so far, relative to it
    std::vector<const engine::GameObject*> chain_;   // one buffer for every part's way up
    std::size_t collidersMade_ = 0;
    float shownProgress_ = 0.0f;
    std::uint64_t keptBytes_ = 0;
    std::vector<engine::BackgroundJob<bool>> shapeBuilds_;
};
