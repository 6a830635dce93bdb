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
#include "engine/assets/bundle/BundleBuilder.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/bundle/PreparedModel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetModule.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"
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

// The loading card's figure and slider: the download fills the first 70 %, reading the model
// up to 90 %, making its objects and colliders the rest. The figure shown only ever grows.
void AssetBundleController::showProgress(float fraction) {
    fraction = std::clamp(fraction, shownProgress_, 1.0f);
    shownProgress_ = fraction;
    if (GameObject* sliderObject = GameObject::find("Slider"))
        if (auto* slider = sliderObject->getComponent<engine::Slider>()) slider->setValue(fraction);
    if (GameObject* percentObject = GameObject::find("loadingCanvas/LoadingCard/Percent"))
        if (auto* percent = percentObject->getComponent<engine::Text>())
            percent->text = std::to_string(static_cast<int>(fraction * 100.0f)) + "%";
}

engine::Routine AssetBundleController::GetAssetBundle(std::string uri) {
    auto& check = gameObject().addComponent<KeptBundleCheck>();
    check.watch(mchn);
    std::unique_ptr<engine::PreparedModel> model;
    // The copy kept on this device opens without a download (read on a worker like a downloaded
    // one); the back end is then asked in the background whether it changed.
    if (KeptBundles::stateOf(*mchn, false) != KeptBundles::State::NotKept) {
        Preparing job = startOpeningKept();
        while (!job.ready()) {
            showPreparing(job, 0.0f);
            co_await engine::WaitFrame{};
        }
        Prepared prepared = takePrepared(job);
        if (!prepared.found) {
            // Gone or damaged (and then removed): downloaded as if it had never been kept.
        } else if (prepared.model) {
            Log::line("[AssetBundleController] Opened the copy kept on this device.");
            model = std::move(prepared.model);
        } else {
            Log::line("[AssetBundleController] The copy on this device is not a usable model bundle; it is downloaded again: " +
                      prepared.error.text);
            KeptBundles::remove(*mchn);
        }
    }
    const bool openedKept = model != nullptr;

    // A downloaded bundle that makes a model is kept, written on a worker while the model is made.
    engine::BackgroundJob<bool> keeping;
    if (!openedKept) {
        // Out of reach and not kept: nothing to try (a download could even seem to work on a
        // network the platform calls unreachable).
        if (!GlobalControl::hasInternetConnection()) {
            Log::line("[GetAssetBundle] No internet connection and no copy on this device.");
            showLoadingFailure("Check your internet connection, then go back and try again.");
            co_return;
        }
        std::shared_ptr<engine::HttpDownload> request = engine::NetModule::client().download(uri);
        float shown = -1.0f;
        while (!request->done()) {
            float progress = request->progress();
            showProgress(kDownloaded * progress);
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
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(request->takeData());
        const engine::BundleCache::Validators validators = KeptBundles::validatorsOf(*request);
        request->release();
        showProgress(kDownloaded);
        Preparing job = startPreparing(bytes);
        while (!job.ready()) {
            showPreparing(job, kDownloaded);
            co_await engine::WaitFrame{};
        }
        Prepared prepared = takePrepared(job);
        if (!prepared.model) {
            const engine::ModelBundle::LoadError& error = prepared.error;
            Log::line("[GetAssetBundle] The downloaded file is not a usable model bundle: " + error.text);
            showLoadingFailure(error.nothingToShow ? "This model holds nothing to show"
                               : error.tooDeep ? "The machine's model is built too deep to be shown on this device."
                               : error.tooLarge ? "The machine's model is too large for this device."
                                                : "The machine's model could not be read. Please try again later.");
            co_return;
        }
        keeping = startKeeping(std::move(bytes), validators);
        model = std::move(prepared.model);
    }

    engine::BundleBuilder builder(std::move(model));
    while (!builder.step(kSliceBudget)) {
        showProgress(kPrepared + (1.0f - kPrepared) * kObjects * builder.progress());
        co_await engine::WaitFrame{};
    }
    // Placing the model (every object's creation hooks) takes a frame of its own.
    co_await engine::WaitFrame{};
    placeModel(*builder.take());
    engine::BackgroundJob<bool> freeing = freeOnWorker(builder.releasePrepared());
    co_await engine::WaitFrame{};
    while (addColliders()) co_await engine::WaitFrame{};
    while (!shapesBuilt()) co_await engine::WaitFrame{};
    // The meshes go back to the renderers after the next frame is drawn (see placeModel).
    co_await engine::WaitFrame{};
    co_await engine::WaitEndOfFrame{};
    startViewer();
    if (openedKept) {
        check.startCheck(uri);
        co_return;
    }
    while (!keeping.ready()) co_await engine::WaitFrame{};
    if (!keeping.failed() && keeping.take())
        Log::line("[AssetBundleController] The machine is kept on this device (" + KeptBundles::sizeText(keptBytes_) + ").");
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

// Reading the model and making its meshes run on a worker thread; the frames go on meanwhile.
AssetBundleController::Preparing AssetBundleController::startPreparing(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    return Preparing([bytes = std::move(bytes), name = mchn->Name()](engine::JobControl& control) {
        Prepared out;
        out.model = engine::ModelBundle::prepare(*bytes, out.error, name, [&control](float f) { control.setProgress(f); });
        return out;
    });
}

// The kept copy is read and checked against its digest on the worker too (tens of megabytes),
// through a cache object of its own on the app's cache folder (see startKeeping).
AssetBundleController::Preparing AssetBundleController::startOpeningKept() {
    const engine::BundleCache& shared = engine::BundleCache::shared();
    // A newer model the device had no room to keep is opened in the kept copy's place, once.
    auto held = KeptBundles::takeHeldForThisVisit(*mchn);
    if (held) Log::line("[AssetBundleController] Opening the newer model held for this visit (it is not kept on this device).");
    return Preparing([folder = shared.folder(), entry = KeptBundles::entryName(*mchn), name = mchn->Name(),
                      held = std::move(held)](engine::JobControl& control) {
        Prepared out;
        std::optional<std::vector<std::uint8_t>> kept;
        if (!held) {
            kept = engine::BundleCache(folder).open(entry, KeptBundles::kVersion);
            if (!kept) return out;
        }
        const std::vector<std::uint8_t>& bytes = held ? *held : *kept;
        out.found = true;
        out.model = engine::ModelBundle::prepare(bytes, out.error, name, [&control](float f) { control.setProgress(f); });
        return out;
    });
}

AssetBundleController::Prepared AssetBundleController::takePrepared(Preparing& job) {
    if (job.failed()) {
        Prepared out;
        out.found = true;
        out.error.text = job.errorText();
        return out;
    }
    return job.take();
}

// While the worker reads the model, the figure creeps towards what its next report will be, so
// the card never stands still for the whole read of a large model.
void AssetBundleController::showPreparing(const Preparing& job, float from) {
    const float reported = from + (kPrepared - from) * job.progress();
    const float next = from + (kPrepared - from) * std::min(1.0f, job.progress() + 0.75f);
    showProgress(std::max(reported, shownProgress_ + (next - shownProgress_) * 0.03f));
}

// The records the objects were made from are many small blocks: freed on a worker, where it
// costs no frame.
engine::BackgroundJob<bool> AssetBundleController::freeOnWorker(std::unique_ptr<engine::PreparedModel> prepared) {
    return engine::BackgroundJob<bool>([prepared = std::shared_ptr<engine::PreparedModel>(std::move(prepared))](engine::JobControl&) mutable {
        prepared.reset();
        return true;
    });
}

// Colliders for a slice of the parts; true while some are left for the next frame. Made here,
// a slice per frame, rather than all at once when the viewer starts, so no frame holds them all.
bool AssetBundleController::addColliders() {
    const auto until = std::chrono::steady_clock::now() + kSliceBudget;
    std::vector<std::shared_ptr<const engine::CollisionShape>> slice;
    for (std::size_t n = 0; collidersMade_ < parts_.size(); ++n) {
        if (n % 8 == 7 && std::chrono::steady_clock::now() >= until) break;
        const Part& part = parts_[collidersMade_++];
        GameObject* o = part.object.get();
        if (!o) continue;
        // The viewer's lit shader too, while the part is at hand (see RuntimeController::partsPrepared).
        if (auto* renderer = o->getComponent<engine::MeshRenderer>()) RuntimeController::useLitShader(*renderer);
        addToModelBox(*o, part.mesh);
        if (o->getComponent<engine::MeshCollider>()) continue;
        // The renderer holds no mesh yet (see placeModel): the collider is given it.
        engine::MeshCollider withMesh;
        withMesh.sharedMesh = part.mesh;
        auto& collider = o->addComponent<engine::MeshCollider>(withMesh);
        collider.sharedMesh = {};  // from now on, as every collider of the viewer: the renderer's mesh
        if (const auto& shape = collider.shape(); shape && !shape->isBuilt()) slice.push_back(shape);
    }
    const float done = parts_.empty() ? 1.0f : static_cast<float>(collidersMade_) / static_cast<float>(parts_.size());
    showProgress(kPrepared + (1.0f - kPrepared) * (kObjects + (1.0f - kObjects) * 0.8f * done));
    // The slice's ray-cast structures are built on a worker while the next slices are made, so
    // neither a frame nor the first tap pays for them.
    if (!slice.empty())
        shapeBuilds_.emplace_back([shapes = std::move(slice)](engine::JobControl&) {
            for (const auto& shape : shapes) shape->build();
            return true;
        });
    return collidersMade_ < parts_.size();
}

// The part's box relative to the model's root, for the viewer's first fit (see
// RuntimeController::partsPrepared); multiplied from the root down, as the viewer would.
void AssetBundleController::addToModelBox(const GameObject& part, const engine::Mesh& mesh) {
    const GameObject* model = modelRoot_.get();
    if (!model || !mesh) return;
    chain_.clear();
    const GameObject* o = &part;
    for (; o && o != model; o = o->parent()) chain_.push_back(o);
    if (o != model) return;
    glm::mat4 toModel(1.0f);
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) toModel = RuntimeController::below(toModel, (*it)->transform());
    modelBox_.encapsulate(mesh.bounds().transformed(toModel));
}

// True once every slice's shapes are built; the top level of the ray-cast world is then made
// (a small step once the shapes stand).
bool AssetBundleController::shapesBuilt() {
    if (!std::all_of(shapeBuilds_.begin(), shapeBuilds_.end(), [](const auto& job) { return job.ready(); })) return false;
    shapeBuilds_.clear();
    if (auto* physics = engine::PhysicsModule::current()) physics->prepare();
    return true;
}

// The placed model is not drawn while its colliders are made: the viewer shows a copy of it, so
// drawing (and baking) this one would only cost frames. Its renderers hold no mesh until the
// last of those frames is drawn, and get it back before the viewer copies the model. (Switched
// off instead, they would wait in the scene's start list, walked again every frame.)
GameObject& AssetBundleController::placeModel(engine::ModelBundle& bundle) {
    for (auto* renderer : bundle.mainObject().getComponentsInChildren<engine::MeshRenderer>()) {
        parts_.push_back({renderer->gameObject().handle(), renderer->mesh});
        renderer->mesh = {};
    }
    GameObject& placed = bundle.placeInScene();
    placed.transform().setPosition(glm::vec3(223.0f, 118.0f, -100.0f));
    placed.transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    placed.setName("machine");
    if (placed.childCount() > 0) modelRoot_ = placed.child(0).handle();
    Log::line("[AssetBundleController] The machine model object has been instantiated.");
    return placed;
}

void AssetBundleController::startViewer() {
    for (const Part& part : parts_)
        if (GameObject* o = part.object.get())
            if (auto* renderer = o->getComponent<engine::MeshRenderer>()) renderer->mesh = part.mesh;
    parts_ = {};
    showProgress(1.0f);
    GameObject* camera = GameObject::find("Main Camera");
    if (!camera) {
        Log::line("[AssetBundleController] There is no \"Main Camera\" to view the model with.");
        return;
    }
    camera->addComponent<RotateAxis>();
    GameObject::find("Main Camera")->addComponent<RuntimeController>().partsPrepared(modelBox_);
}
