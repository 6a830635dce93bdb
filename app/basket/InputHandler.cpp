/*
 * Drives the basket scene's buttons and the one request that posts the basket. A press runs
 * through the checks in Call_RequestPrice, and only a transfer that really started sets
 * requesting_ and is handed to awaitRequest. That routine waits for the answer, then either clears
 * requesting_ for another try or empties the basket and leaves the scene. update() derives both
 * buttons' states from the basket and requesting_ each frame, so other methods change only those
 * two.
 */
#include "app/basket/InputHandler.h"

#include <exception>

#include "app/backend/APIController.h"
#include "app/basket/BasketItemWrapper.h"
#include "app/basket/BasketManager.h"
#include "app/basket/BasketRequestBody.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;
using Global::APICallTypes;
using Global::APIController;

namespace {

// A missing manager counts as an empty basket, so callers that get true may use BM without a
// further check.
bool basketHasLines() { return BasketManager::BM && !BasketManager::BM->Items.empty(); }

}  // namespace

void InputHandler::start() {
    if (GameObject* notice = GameObject::find("DemoCanvas")) {
        // The handle is taken before the notice is hidden: GameObject::find skips inactive
        // objects, so a later look-up by name would miss it. The same goes for the form button,
        // which update() may hide.
        demoCanvas = notice->handle();
        notice->setActive(false);
    }
    if (GameObject* form = GameObject::find("RequestForm")) requestForm_ = form->handle();
    if (GameObject* request = GameObject::find("RequestButton")) requestButton_ = request->handle();
    // Applies the button states at once instead of leaving them as the scene has them until the
    // first update.
    update();
}

void InputHandler::update() {
    // Without lines there is nothing to ask about: the form's button goes, the request button
    // is disabled (also while a request is on its way).
    const bool lines = basketHasLines();
    if (GameObject* form = requestForm_.get()) {
        if (form->activeSelf() != lines) form->setActive(lines);
    }
    if (GameObject* request = requestButton_.get()) {
        if (auto* button = request->getComponent<engine::Button>()) button->interactable = lines && !requesting_;
    }
}

void InputHandler::setNotification(const char* key) {
    GameObject* label = GameObject::find("Notification/Image/Text");
    if (auto* t = label ? label->getComponent<engine::Text>() : nullptr) t->show({key, {}});
}

// A true result tells the caller to stop, and it is returned even when the notice object is gone.
bool InputHandler::showDemoNoticeInDemo() {
    if (!GlobalControl::GC || !GlobalControl::GC->DEMO) return false;
    if (GameObject* notice = demoCanvas.get()) notice->setActive(true);
    return true;
}

void InputHandler::Call_RequestPrice() {
    Log::line("[InputHandler:Basket] Called RequestPrice");
    if (showDemoNoticeInDemo()) return;
    // A request under way, or one already accepted, is not sent again.
    if (requesting_ || !basketHasLines()) return;
    if (!GlobalControl::hasInternetConnection()) {
        Log::line("[InputHandler:Basket] No internet connection; the basket is kept.");
        setNotification(kOffline);
        return;
    }
    Log::line("Request send to the API!");
    engine::HttpTransfer request;
    try {
        // Serializing stays inside the try with the start of the post, so an exception from either
        // ends as kFailed with the basket untouched.
        const std::string body = BasketRequestBody::serialize(Basket::BasketItemWrapper(BasketManager::BM->Items));
        if (body.size() > APIController::kMaxPriceRequestBodyBytes) {
            Log::line("[InputHandler:Basket] The basket request takes " + std::to_string(body.size()) + " bytes, more than the " +
                      std::to_string(APIController::kMaxPriceRequestBodyBytes) + " the back end takes; nothing was sent, the basket is kept.");
            setNotification(kTooLarge);
            return;
        }
        request = APIController::StartJsonPost(APICallTypes::requestPrice, body);
    } catch (const std::exception& e) {
        Log::line(std::string("[InputHandler:Basket] The request could not be started: ") + e.what());
        setNotification(kFailed);
        return;
    }
    // An invalid transfer means that no post is running, so there is nothing to wait for.
    if (!request.valid()) {
        setNotification(kOffline);
        return;
    }
    // Set only now, so that each early return above leaves the request button usable.
    requesting_ = true;
    setNotification(kSending);
    startRoutine(awaitRequest(std::move(request)));
}

// The transfer is taken by value, so it lives in the routine across the waits. On success
// requesting_ stays true, which keeps the button disabled and a second press without effect until
// the scene is left.
engine::Routine InputHandler::awaitRequest(engine::HttpTransfer request) {
    // Polled once per frame, like the bundle download: the screen stays alive meanwhile.
    while (!request.done()) co_await engine::WaitFrame{};
    if (!request.response().ok()) {
        Log::line("[InputHandler:Basket] The back end did not accept the basket request; the basket is kept.");
        requesting_ = false;
        const bool tooLarge = !request.response().transportError && request.response().status == 413;
        setNotification(tooLarge ? kTooLarge : kFailed);
        co_return;
    }
    setNotification(kSent);
    // The basket is empty now: so is the list on screen, while the notification shows.
    if (BasketManager::BM) {
        // The lines go first, because redrawRows draws from what is left in the list.
        BasketManager::BM->ClearBasket();
        BasketManager::BM->redrawRows();
    }
    co_await engine::WaitSeconds{kReturnDelaySeconds};
    Call_GoPrevScene();
}

void InputHandler::Call_GoPrevScene() {
    Log::line("[InputHandler:Basket] Called GoPrevScene");
    if (ScenesManager::SM) ScenesManager::SM->goPrevScene();
}

void InputHandler::HideDemoPanel() {
    if (GameObject* notice = demoCanvas.get()) notice->setActive(false);
}

void InputHandler::Call_OpenRequestForm() {
    // The demo has no account to send the form for.
    if (showDemoNoticeInDemo()) return;
    if (ScenesManager::SM) ScenesManager::SM->changeToScene(Scenes::RequestPrice);
}
