#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/machines/Machine.h"
#include "engine/assets/bundle/BundleOpener.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// Entering the viewer: opens the selected machine's kept copy, or downloads its model bundle,
// through the engine's BundleOpener, with progress on the loading card; has the model placed as
// "machine" and starts the viewer on "Main Camera" once it is opened. What is decided here is
// the viewer's: which source to open, what the log and the card say, what is kept. Leaving the
// viewer mid-way ends the opening with everything it holds.
class AssetBundleController : public engine::Component {
public:
    std::shared_ptr<MachineList::Machine> mchn;

    AssetBundleController() = default;
    // A copy starts a load of its own: nothing of a running one is copied.
    AssetBundleController(const AssetBundleController& other) : Component(other), mchn(other.mchn) {}
    AssetBundleController& operator=(const AssetBundleController&) = delete;

    void start() override;
    static std::string getDeviceType();

    // The opening under way (or the last one), for its observers; none before start.
    const engine::BundleOpener* opener() const { return opener_.get(); }

    // Main-thread time a frame gives to making objects or colliders: most of a 60 Hz frame.
    static constexpr std::chrono::milliseconds kSliceBudget{12};

private:
    engine::Routine GetAssetBundle(std::string uri);
    std::shared_ptr<engine::BundleOpener> openKept();
    std::shared_ptr<engine::BundleOpener> openDownload(const std::string& uri);
    engine::BundleOpener::Options openOptions() const;
    void observe(engine::BundleOpener& opener);
    void showProgress(float fraction);
    void startViewer(const engine::BundleOpener& opener);

    // Every bundle that downloads and loads is kept on this device.
    engine::BackgroundJob<bool> startKeeping(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                             const engine::BundleCache::Validators& validators);

    std::shared_ptr<engine::BundleOpener> opener_;
    engine::OpenStage seen_ = engine::OpenStage::Download;  // the stage observe() last saw
    float shownDownload_ = -1.0f;
    float shownProgress_ = 0.0f;
    std::uint64_t keptBytes_ = 0;
    engine::BackgroundJob<bool> keeping_;
};
