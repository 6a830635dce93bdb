#pragma once

#include "engine/core/Component.h"

// The first scene: asks once that the privacy statement be accepted, then hands over to sign-in.
class PrivacyStatementController : public engine::Component {
public:
    void start() override { performPolicyCheck(); }
    // At scene start and from the accept control.
    void performPolicyCheck();
    // From the statement link: opens the statement document.
    void openStatement();
};
