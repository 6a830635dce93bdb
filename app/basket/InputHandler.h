#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/net/HttpTransfer.h"

namespace engine {
class GameObject;
}

// The basket scene's requests: posts the basket to the service desk as JSON ("RequestButton"),
// opens the request form ("RequestForm", shown while the basket has lines), goes back
// ("BackButton") and shows the demo notice ("DemoCanvas", closed by "DemoClose"). The post is
// watched once per frame; the basket is emptied and "sent" is said only once the back end has
// accepted it. Offline or on a failure the basket keeps every line and the notification says so.
class InputHandler : public engine::Component {
public:
    engine::Handle<engine::GameObject> demoCanvas;

    // Catalogue keys of the notification's texts.
    static constexpr const char* kSending = "basket.sending";
    static constexpr const char* kSent = "basket.sent";
    static constexpr const char* kOffline = "basket.offline";
    static constexpr const char* kFailed = "basket.failed";
    // The back end takes no request this large (or answered 413): the basket is kept.
    static constexpr const char* kTooLarge = "basket.tooLarge";
    static constexpr double kReturnDelaySeconds = 3.0;

    void start() override;
    void update() override;

    void Call_RequestPrice();
    void Call_GoPrevScene();
    void HideDemoPanel();
    void Call_OpenRequestForm();

    // From a press that sent the basket until that request failed (or the scene ends).
    bool requesting() const { return requesting_; }

private:
    void setNotification(const char* key);  // a catalogue key
    // True (with the demo notice shown) in demo mode, where no price can be requested.
    bool showDemoNoticeInDemo();
    engine::Routine awaitRequest(engine::HttpTransfer request);

    bool requesting_ = false;
    engine::Handle<engine::GameObject> requestForm_;    // "RequestForm"
    engine::Handle<engine::GameObject> requestButton_;  // "RequestButton"
};
