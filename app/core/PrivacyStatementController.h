#pragma once

#include "engine/core/Component.h"

// The first scene: asks once that the privacy statement be accepted, then hands over to sign-in.
// "AcceptButton" is disabled while the switch "AcceptToggle" is off.
class PrivacyStatementController : public engine::Component {
public:
    static constexpr const char* kReadOnlyNotice = "privacy.readOnly";  // catalogue key

    void start() override {
        performPolicyCheck();
        update();
    }
    void update() override;
    // At scene start and from the accept control.
    void performPolicyCheck();
    // From the statement link: opens the statement document.
    void openStatement();

    // True once after an acceptance that could not be stored: the sign-in form says so.
    static bool takeReadOnlyNotice();
    // For a new run in the same process (tests).
    static void forgetRun() { acceptedThisRun_ = readOnlyNoticePending_ = false; }

private:
    // An acceptance that could not be stored holds for the rest of the run.
    static inline bool acceptedThisRun_ = false;
    static inline bool readOnlyNoticePending_ = false;
};
