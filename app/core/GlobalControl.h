#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

namespace MachineList {
class Machine;
}

// The app-wide state: what scenes hand to each other (the chosen machine, the demo flag), the
// base addresses of the maker's services, and small services many scenes use.
class GlobalControl : public engine::Component {
public:
    static inline GlobalControl* GC = nullptr;

    bool DEMO = false;
    bool seenDemoAlert = false;

    const std::shared_ptr<MachineList::Machine>& selectedMachine() const { return selectedMachine_; }
    void setSelectedMachine(std::shared_ptr<MachineList::Machine> machine) { selectedMachine_ = std::move(machine); }

    // Set once from the build's settings (or their command-line overrides) at first use.
    static const std::string& subDomainString();
    static const std::string& dashboardString();
    static std::string getSubDomain() { return subDomainString(); }
    static std::string getDashboardDomain() { return dashboardString(); }

    static bool hasInternetConnection();
    static std::optional<std::string> getEmail();
    static std::optional<std::string> getToken();

    // Switches the version panel ("versionCanvas") off; false when the scene has none.
    static bool hideVersionCanvas();

    void OpenUpdatePage();
    void TryCloseVersionCanvas();

    void awake() override;
    void update() override;
    void onDestroy() override;

    // How often the offline strip checks whether the network came or went, in seconds.
    static constexpr double kReachabilityInterval = 1.0;

private:
    void setInternetStateImage();
    void initViewControlSettings();

    std::shared_ptr<MachineList::Machine> selectedMachine_;
    double lastReachabilityCheck_ = 0.0;
    engine::Handle<engine::GameObject> internetStateImage_;  // the open scene's offline strip
};
