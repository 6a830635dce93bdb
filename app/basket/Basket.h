#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

namespace Basket {

// The basket scene: clears the notification banner on entry and, right after a price request
// from the request form, says that it was sent and returns to the menu after 3 seconds. (It shares the name of its
// namespace: a class and a namespace cannot both be called Basket in one scope.)
class Basket : public engine::Component {
public:
    engine::Handle<engine::GameObject> notification;

    void start() override;

    static constexpr double kReturnDelaySeconds = 3.0;
    static constexpr const char* kFormSent = "Your request has been sent. The service desk will answer by e-mail.";

private:
    engine::Routine returnToMenu();
};

}  // namespace Basket
