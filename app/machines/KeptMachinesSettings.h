#pragma once

#include "engine/core/Component.h"

// The settings' row for machines kept on this device: the space their copies use, and a
// "Remove all" button that drops every copy.
class KeptMachinesSettings : public engine::Component {
public:
    void start() override { showSpace(); }

    void RemoveAll();

private:
    void showSpace();
};
