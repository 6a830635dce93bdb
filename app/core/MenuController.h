#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Message.h"

// The main menu: its buttons pass their names to buttonClick; "Support" calls the dealer. It
// names the signed-in account ("AccountLabel") and offers "Sign out" ("SignOutButton").
class MenuController : public engine::Component {
public:
    std::string phoneNum = "0";

    void start() override;
    void buttonClick(std::string button);
    // Bound to "SignOutButton".
    void signOut();
    // Closes the support notice ("SupportNotice/Close").
    void hideSupportNotice();

    // What the support notice says after "Support": the number dialled, or, on a device that
    // cannot place calls, the number to call.
    static engine::Message supportNotice(const std::string& phoneNum, bool canDial);

private:
    void attachChangeSceneEvent(const std::string& sceneName);
    void attachPhoneEvent(const std::string&) {}
    void attachExitEvent() {}
    void showAccount();
    void showSupportNotice(const engine::Message& text);

    // The menu is loaded again after "Support": the notice is shown by the new menu.
    static inline engine::Message pendingNotice_;
};
