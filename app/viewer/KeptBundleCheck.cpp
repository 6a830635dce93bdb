/*
 * Checks in the background whether a newer model exists and offers it. The machine comes in
 * through watch, startCheck sends the request, update polls it, and finishCheck sorts the answer.
 * An unchanged, failed or unloadable answer ends in a log line; a usable new bundle is kept, or
 * held in memory for the visit, and then offered on a banner. The view on screen changes only
 * through Reload, which the banner's button calls.
 */
#include "app/viewer/KeptBundleCheck.h"

#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/HttpDownload.h"
#include "engine/net/NetModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;

void KeptBundleCheck::watch(std::shared_ptr<MachineList::Machine> machine) {
    machine_ = std::move(machine);
    KeptBundles::setOnScreen(machine_.get());
}

void KeptBundleCheck::startCheck(const std::string& address) {
    // Without an earlier watch there is no machine to ask about, so the call does nothing.
    if (!machine_ || !GlobalControl::hasInternetConnection() || !engine::NetModule::exists()) return;
    if (KeptBundles::showsHeld(*machine_)) return;  // the newer model is the one on screen
    request_ = engine::NetModule::client().download(KeptBundles::conditionalRequest(*machine_, address));
    Log::line("[KeptBundleCheck] Asking whether the machine's model changed.");
}

void KeptBundleCheck::update() {
    if (request_ && request_->done()) finishCheck();
}

void KeptBundleCheck::finishCheck() {
    // Moving the request out empties request_, so update finishes it once and checking() turns
    // false at once.
    std::shared_ptr<engine::HttpDownload> request = std::move(request_);
    if (request->notModified()) {
        Log::line("[KeptBundleCheck] The copy on this device is current.");
        return;
    }
    if (!request->succeeded()) {
        Log::line("[KeptBundleCheck] Could not ask whether the model changed: " + request->errorText());
        request->release();
        return;
    }
    // The body and the validators are both taken from the request before it is released.
    std::vector<std::uint8_t> bytes = request->takeData();
    const auto validators = KeptBundles::validatorsOf(*request);
    request->release();
    // Without validators the whole bundle came again; the same bytes are no newer model.
    auto kept = engine::BundleCache::shared().entry(KeptBundles::entryName(*machine_), KeptBundles::kVersion);
    if (kept && kept->digest == engine::BundleCache::digestOf(bytes.data(), bytes.size())) {
        // Stores the same bytes again so that the entry carries this answer's validators.
        engine::BundleCache::shared().store(kept->name, kept->version, bytes, validators);
        Log::line("[KeptBundleCheck] The copy on this device is current.");
        return;
    }
    engine::ModelBundle::LoadError error;
    // A trial load whose result is dropped: bytes that don't load return here, before keep could
    // replace the working copy.
    if (!engine::ModelBundle::loadFromMemory(bytes, error)) {
        Log::line("[KeptBundleCheck] The changed bundle is not usable; the copy on this device stays: " + error.text);
        return;
    }
    if (!KeptBundles::keep(*machine_, bytes, validators)) {
        const bool noRoom = KeptBundles::lastKeepLackedSpace();
        Log::line(std::string("[KeptBundleCheck] The newer model could not be kept on this device") +
                  (noRoom ? " for lack of space" : "") + "; the copy on this device stays, the newer one can be opened for this visit.");
        // The bytes are moved into the shared buffer, so nothing after this may read them.
        KeptBundles::holdForThisVisit(*machine_, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
        offerReload(noRoom ? kNotKeptNoRoom : kNotKept);
        return;
    }
    Log::line("[KeptBundleCheck] A newer model was downloaded and kept on this device.");
    offerReload(nullptr);
}

void KeptBundleCheck::offerReload(const char* label) {
    GameObject* canvas = GameObject::find("Canvas");
    auto banner = engine::Resources::loadTemplate("prefabs/App/NewerModelBanner");
    if (!canvas || !banner) {
        Log::line("[KeptBundleCheck] The viewer has no place for the reload banner.");
        return;
    }
    GameObject& shown = GameObject::instantiate(*banner, canvas);
    shown.setName("NewerModelBanner");
    if (label)
        if (GameObject* text = shown.findChild("Label"))
            if (auto* t = text->getComponent<engine::Text>()) t->show({label, {}});
    if (auto* button = shown.getComponent<engine::Button>())
        button->onClick.addListener([self = handle<KeptBundleCheck>()](const engine::OpArg&) {
            if (KeptBundleCheck* check = self.get()) check->Reload();
        });
}

void KeptBundleCheck::Reload() {
    if (!ScenesManager::SM) return;
    Log::line("[KeptBundleCheck] Reloading the viewer with the newer model.");
    // Read before the scene change and written back after it, so the viewer does not become its
    // own way back.
    const Scenes back = ScenesManager::SM->prevScene;
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
    ScenesManager::SM->prevScene = back;
}

void KeptBundleCheck::onDestroy() {
    if (request_) request_->release();
    request_.reset();
    // Clears the mark only while it still names this machine's entry; a mark set since for another
    // machine stays.
    if (machine_ && engine::BundleCache::shared().onScreen() == KeptBundles::entryName(*machine_)) KeptBundles::setOnScreen(nullptr);
}
