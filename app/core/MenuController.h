#pragma once

#include <string>

#include "engine/core/Component.h"

// The main menu: its buttons pass their names to buttonClick; "Support" calls the dealer.
class MenuController : public engine::Component {
public:
    std::string phoneNum = "0";

    void start() override;
    void buttonClick(std::string button);

private:
    void attachChangeSceneEvent(const std::string& sceneName);
    void attachPhoneEvent(const std::string&) {}
    void attachExitEvent() {}
};
