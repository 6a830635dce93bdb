#include "app/viewer/AssetBundleController.h"

#include <sstream>

#include "app/backend/DeviceType.h"
#include "app/camera/RotateAxis.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/machines/KeptBundles.h"
#include "app/viewer/KeptBundleCheck.h"
#include "app/viewer/RuntimeController.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetModule.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;

namespace {

std::string numberText(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The loading card says what went wrong; the overlay itself stays, as the viewer has nothing to show.
void showLoadingFailure(const std::string& detail) {
    if (GameObject* title = GameObject::find("loadingCanvas/LoadingCard/Title"))
        if (auto* t = title->getComponent<engine::Text>()) t->text = "The machine could not be loaded";
    if (GameObject* line = GameObject::find("loadingCanvas/LoadingCard/Percent"))
        if (auto* t = line->getComponent<engine::Text>()) t->text = detail;
}

}  // namespace

std::string AssetBundleController::getDeviceType() {
    std::string type = DeviceType::current();
    if (type == "0") Log::line("[AssetBundleController:getDeviceType] Couldn't determine deviceType...");
    return type;
}

void AssetBundleController::start() {
    GlobalControl& gc = *GlobalControl::GC;
    const auto& selected = gc.selectedMachine();
    if (selected && selected->Name() == "Demo Cratewise" && selected->Path() == "LOCAL")
        gc.setSelectedMachine(std::make_shared<MachineList::Machine>(0, "cratewise" + AppConfig::current().bundleSuffix,
                                                                     "Cratewise", 2));
    mchn = gc.selectedMachine();
    if (!mchn) {
        Log::line("[AssetBundleController] No machine was chosen; nothing to download.");
        return;
    }
    std::string uri = mchn->ID() != 0 ? mchn->Path()
                                      : AppConfig::current().demoBundlesUrl + "/bundles/demo/" + getDeviceType() + "_cratewise" +
                                            AppConfig::current().bundleSuffix;
    startRoutine(GetAssetBundle(std::move(uri)));
}

engine::Routine AssetBundleController::GetAssetBundle(std::string uri) {
    if (openKeptCopy(uri)) co_return;
    GameObject* sliderObject = GameObject::find("Slider");
    engine::Slider* slider = sliderObject ? sliderObject->getComponent<engine::Slider>() : nullptr;
    GameObject* percentObject = GameObject::find("loadingCanvas/LoadingCard/Percent");
    engine::Text* percent = percentObject ? percentObject->getComponent<engine::Text>() : nullptr;
    // Out of reach and not kept: nothing to try (a download could even seem to work on a network
    // the platform calls unreachable).
    if (!GlobalControl::hasInternetConnection()) {
        Log::line("[GetAssetBundle] No internet connection and no copy on this device.");
        showLoadingFailure("Check your internet connection, then go back and try again.");
        co_return;
    }
    std::shared_ptr<engine::HttpDownload> request = engine::NetModule::client().download(uri);
    float shown = -1.0f;
    while (!request->done()) {
        float progress = request->progress();
        if (slider) slider->setValue(progress);
        if (percent) percent->text = std::to_string(static_cast<int>(progress * 100.0f)) + "%";
        // A line for every frame that moved on; a stalled or trickling download adds none.
        if (progress != shown) Log::line("[Download Progress] " + numberText(progress * 100.0f));
        shown = progress;
        co_await engine::WaitFrame{};
    }
    if (request->networkError() || request->httpError()) {
        Log::line("[GetAssetBundle] " + request->errorText());
        showLoadingFailure(request->networkError() ? "Check your internet connection, then go back and try again."
                           : request->tooLarge()   ? "The machine's model is too large for this device."
                                                   : "The machine's model is not available. Please try again later.");
        request->release();
        co_return;
    }
    std::vector<std::uint8_t> bytes = request->takeData();
    const engine::BundleCache::Validators validators = KeptBundles::validatorsOf(*request);
    request->release();
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(bytes, error, mchn->Name());
    if (!bundle) {
        Log::line("[GetAssetBundle] The downloaded file is not a usable model bundle: " + error.text);
        showLoadingFailure(error.nothingToShow ? "This model holds nothing to show"
                           : error.tooDeep ? "The machine's model is built too deep to be shown on this device."
                           : error.tooLarge ? "The machine's model is too large for this device."
                                           : "The machine's model could not be read. Please try again later.");
        co_return;
    }
    instantiateModel(*bundle);
    bundle->unload();
    keepDownloadedCopy(std::move(bytes), validators);
}

// Where the bytes come from and go to beside the download: the copy kept on this device.
bool AssetBundleController::openKeptCopy(const std::string& uri) {
    auto& check = gameObject().addComponent<KeptBundleCheck>();
    check.watch(mchn);
    auto bytes = KeptBundles::open(*mchn);
    if (!bytes) return false;
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(*bytes, error, mchn->Name());
    if (!bundle) {
        Log::line("[AssetBundleController] The copy on this device is not a usable model bundle; it is downloaded again: " + error.text);
        KeptBundles::remove(*mchn);
        return false;
    }
    *bytes = {};
    Log::line("[AssetBundleController] Opened the copy kept on this device.");
    instantiateModel(*bundle);
    bundle->unload();
    check.startCheck(uri);
    return true;
}

void AssetBundleController::keepDownloadedCopy(std::vector<std::uint8_t> bytes, const engine::BundleCache::Validators& validators) {
    if (KeptBundles::keep(*mchn, bytes, validators))
        Log::line("[AssetBundleController] The machine is kept on this device (" + KeptBundles::sizeText(bytes.size()) + ").");
}

void AssetBundleController::instantiateModel(const engine::ModelBundle& bundle) {
    GameObject& copy = GameObject::instantiate(bundle.mainObject());
    copy.transform().setPosition(glm::vec3(223.0f, 118.0f, -100.0f));
    copy.transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy.setName("machine");
    Log::line("[AssetBundleController] The machine model object has been instantiated.");
    GameObject* camera = GameObject::find("Main Camera");
    if (!camera) {
        Log::line("[AssetBundleController] There is no \"Main Camera\" to view the model with.");
        return;
    }
    camera->addComponent<RotateAxis>();
    GameObject::find("Main Camera")->addComponent<RuntimeController>();
}
