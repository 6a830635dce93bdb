#pragma once

#include <memory>
#include <string>

#include "app/machines/Machine.h"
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
};
