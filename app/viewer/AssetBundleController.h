#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/machines/Machine.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class ModelBundle;
}

// Entering the viewer: downloads the selected machine's model bundle with progress on the
// slider, places its main object as "machine" and starts the viewer on "Main Camera".
class AssetBundleController : public engine::Component {
public:
    std::shared_ptr<MachineList::Machine> mchn;

    void start() override;
    static std::string getDeviceType();

private:
    engine::Routine GetAssetBundle(std::string uri);
    void instantiateModel(const engine::ModelBundle& bundle);

    // The copy kept on this device: opened at once when there is one (the back end is then asked
    // in the background whether it changed); every bundle that downloads and loads is kept.
    bool openKeptCopy(const std::string& uri);
    void keepDownloadedCopy(std::vector<std::uint8_t> bytes, const engine::BundleCache::Validators& validators);
};
