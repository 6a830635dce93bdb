#include "app/viewer/AssetBundleController.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "app/backend/DeviceType.h"
#include "app/camera/RotateAxis.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/machines/KeptBundles.h"
#include "app/viewer/KeptBundleCheck.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/HttpDownload.h"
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
void showLoadingFailure(const char* detail) {
    if (GameObject* title = GameObject::find("loadingCanvas/LoadingCard/Title"))
        if (auto* t = title->getComponent<engine::Text>()) t->show({"viewer.notLoaded", {}});
    if (GameObject* line = GameObject::find("loadingCanvas/LoadingCard/Percent"))
        if (auto* t = line->getComponent<engine::Text>()) t->show({detail, {}});
}

}  // namespace

std::string AssetBundleController::getDeviceType() {
    std::string type = DeviceType::current();
    if (type == "0") Log::line("[AssetBundleController:getDeviceType] Couldn't determine deviceType...");
    return type;
}

void AssetBundleController::start() {
    showProgress(0.0f);  // the figure in the user's language ("0 %") from the first frame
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

// The loading card's figure and slider (the opener's progress: the download fills the first
// 70 %, reading the model up to 90 %, making its objects and colliders the rest). The figure
// shown only ever grows, also from a kept copy that could not be read to its download.
void AssetBundleController::showProgress(float fraction) {
    fraction = std::clamp(fraction, shownProgress_, 1.0f);
    shownProgress_ = fraction;
    if (GameObject* sliderObject = GameObject::find("Slider"))
        if (auto* slider = sliderObject->getComponent<engine::Slider>()) slider->setValue(fraction);
    if (GameObject* percentObject = GameObject::find("loadingCanvas/LoadingCard/Percent"))
        if (auto* percent = percentObject->getComponent<engine::Text>())
            percent->show({"common.percent", {{"value", static_cast<double>(static_cast<int>(fraction * 100.0f)) / 100.0}}});
}

engine::Routine AssetBundleController::GetAssetBundle(std::string uri) {
    auto& check = gameObject().addComponent<KeptBundleCheck>();
    check.watch(mchn);
    // The copy kept on this device opens without a download; the back end is then asked in the
    // background whether it changed.
    if (KeptBundles::stateOf(*mchn, false) != KeptBundles::State::NotKept) {
        opener_ = openKept();
        startRoutine(engine::BundleOpener::run(opener_, [this](engine::BundleOpener& o) { observe(o); }));
        while (!opener_->over()) co_await engine::WaitFrame{};
        if (opener_->stage() == engine::OpenStage::Opened) {
            check.startCheck(uri);
            co_return;
        }
        if (opener_->stage() == engine::OpenStage::Cancelled) co_return;
        // Gone (downloaded as if it had never been kept), or damaged: removed, then downloaded.
        if (const auto& error = opener_->error(); error && error->kind != engine::OpenError::Kind::NotFound) {
            Log::line("[AssetBundleController] The copy on this device is not a usable model bundle; it is downloaded again: " +
                      error->text);
            KeptBundles::remove(*mchn);
        }
    }

    // Out of reach and not kept: nothing to try (a download could even seem to work on a
    // network the platform calls unreachable).
    if (!GlobalControl::hasInternetConnection()) {
        Log::line("[GetAssetBundle] No internet connection and no copy on this device.");
        showLoadingFailure("viewer.checkConnection");
        co_return;
    }
    opener_ = engine::BundleOpener::download(uri, openOptions());
    seen_ = engine::OpenStage::Download;
    startRoutine(engine::BundleOpener::run(opener_, [this](engine::BundleOpener& o) { observe(o); }));
    while (!opener_->over()) co_await engine::WaitFrame{};
    if (opener_->stage() != engine::OpenStage::Opened || !keeping_.valid()) co_return;
    // The copy is written on a worker and may end a few frames after the model stands.
    while (!keeping_.ready()) co_await engine::WaitFrame{};
    if (!keeping_.failed() && keeping_.take())
        Log::line("[AssetBundleController] The machine is kept on this device (" + KeptBundles::sizeText(keptBytes_) + ").");
}

engine::BundleOpener::Options AssetBundleController::openOptions() const {
    engine::BundleOpener::Options options;
    options.modelName = mchn->Name();
    options.placedName = "machine";
    options.position = glm::vec3(223.0f, 118.0f, -100.0f);
    options.sliceBudget = kSliceBudget;
    return options;
}

// The kept copy is read and checked against its digest on a worker (tens of megabytes), through
// a cache object of its own on the app's cache folder (see startKeeping).
std::shared_ptr<engine::BundleOpener> AssetBundleController::openKept() {
    const engine::BundleCache& shared = engine::BundleCache::shared();
    // A newer model the device had no room to keep is opened in the kept copy's place, once.
    auto held = KeptBundles::takeHeldForThisVisit(*mchn);
    if (held) Log::line("[AssetBundleController] Opening the newer model held for this visit (it is not kept on this device).");
    return engine::BundleOpener::read(
        [folder = shared.folder(), entry = KeptBundles::entryName(*mchn),
         held = std::move(held)]() -> std::optional<std::vector<std::uint8_t>> {
            if (held) return std::vector<std::uint8_t>(*held);
            engine::BundleCache cache(folder);
            return cache.open(entry, KeptBundles::kVersion);
        },
        openOptions());
}

// Once per frame of the opening: what the log, the card and the viewer make of it.
void AssetBundleController::observe(engine::BundleOpener& opener) {
    using engine::OpenStage;
    const bool downloaded = opener.download() != nullptr;
    const OpenStage stage = opener.stage();
    const auto reached = [&](OpenStage s) { return stage <= OpenStage::Opened && seen_ < s && stage >= s; };
    if (stage == OpenStage::Download) {
        const float progress = opener.downloadProgress();
        // A line for every frame that moved on; a stalled or trickling download adds none.
        if (progress != shownDownload_) Log::line("[Download Progress] " + numberText(progress * 100.0f));
        shownDownload_ = progress;
    }
    if (stage == OpenStage::Failed) {
        // A kept copy that fails is downloaded instead (GetAssetBundle): nothing to show yet.
        if (!downloaded || !opener.error()) return;
        const engine::OpenError& error = *opener.error();
        using Kind = engine::OpenError::Kind;
        if (error.stage == OpenStage::Download) {
            Log::line("[GetAssetBundle] " + error.text);
            showLoadingFailure(error.kind == Kind::Network    ? "viewer.checkConnection"
                               : error.kind == Kind::TooLarge ? "viewer.tooLarge"
                                                              : "viewer.notAvailable");
        } else {
            Log::line("[GetAssetBundle] The downloaded file is not a usable model bundle: " + error.text);
            showLoadingFailure(error.kind == Kind::NothingToShow ? "viewer.nothingToShow"
                               : error.kind == Kind::TooDeep  ? "viewer.tooDeep"
                               : error.kind == Kind::TooLarge ? "viewer.tooLarge"
                                                              : "viewer.notReadable");
        }
        seen_ = stage;
        return;
    }
    if (stage == OpenStage::Cancelled) return;
    if (reached(OpenStage::Build)) {
        if (!downloaded) {
            Log::line("[AssetBundleController] Opened the copy kept on this device.");
        } else if (opener.bytes()) {
            // A downloaded bundle that makes a model is kept, written on a worker while the model is made.
            keeping_ = startKeeping(opener.bytes(), KeptBundles::validatorsOf(*opener.download()));
        }
    }
    if (reached(OpenStage::Place)) Log::line("[AssetBundleController] The machine model object has been instantiated.");
    showProgress(opener.progress());
    if (reached(OpenStage::Opened)) startViewer(opener);
    seen_ = stage;
}

// Writing the copy and its digest takes a while for a large bundle, so a worker does it, with a
// cache object of its own on the app's cache folder: the cache's state is its files, each written
// aside and renamed, so the main thread's readers see the old entry or the new one.
engine::BackgroundJob<bool> AssetBundleController::startKeeping(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                                const engine::BundleCache::Validators& validators) {
    const engine::BundleCache& shared = engine::BundleCache::shared();
    keptBytes_ = bytes->size();
    return engine::BackgroundJob<bool>([bytes = std::move(bytes), validators, folder = shared.folder(), limit = shared.limit(),
                                        onScreen = shared.onScreen(), entry = KeptBundles::entryName(*mchn)](engine::JobControl&) {
        engine::BundleCache cache(folder);
        cache.setLimit(limit);
        cache.setOnScreen(onScreen);
        return cache.store(entry, KeptBundles::kVersion, *bytes, validators);
    });
}

void AssetBundleController::startViewer(const engine::BundleOpener& opener) {
    showProgress(1.0f);
    GameObject* camera = GameObject::find("Main Camera");
    if (!camera) {
        Log::line("[AssetBundleController] There is no \"Main Camera\" to view the model with.");
        return;
    }
    camera->addComponent<RotateAxis>();
    GameObject::find("Main Camera")->addComponent<RuntimeController>().useFirstBox(opener.modelBox());
}
