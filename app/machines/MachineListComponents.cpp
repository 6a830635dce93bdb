/*
 * Ties the machine list's component classes to the names, fields and operations that scene files
 * use for them. A define call registers the class and may chain the fields a scene can set and the
 * operations it can call. The two template fields go through a setter of their own, because a
 * scene gives them as a resource path and not as a finished value.
 */
#include "app/machines/MachineListComponents.h"

#include <functional>

#include "app/machines/KeptMachinesSettings.h"
#include "app/machines/MachineDataController.h"
#include "app/machines/MachineInfoBoxController.h"
#include "app/machines/MachineListController.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"

using engine::ComponentRegistry;
using engine::DataValue;
using engine::SceneLoadContext;

namespace {

using TemplateSlot = std::shared_ptr<const engine::GameObject> MachineListController::*;

// A template by resource path ("prefabs/MachinePanel"); a missing one is a load error of the scene.
std::function<bool(MachineListController&, const DataValue&, SceneLoadContext&)> templateField(TemplateSlot slot) {
    // The slot is a pointer to member captured by value, so one setter serves both template
    // fields.
    return [slot](MachineListController& c, const DataValue& v, SceneLoadContext&) {
        // A value of the wrong type is refused before the slot is touched.
        if (!v.isString()) return false;
        c.*slot = engine::Resources::loadTemplate(v.asString());
        // The slot is assigned before this test, so a failed load leaves it null.
        return c.*slot != nullptr;
    };
}

}  // namespace

void registerMachineListComponents() {
    ComponentRegistry::define<MachineListController>("MachineListController")
        .field("panelTemplate", templateField(&MachineListController::panelTemplate))
        .field("secondTemplate", templateField(&MachineListController::secondTemplate))
        .field("colorSwitch", &MachineListController::colorSwitch)
        .field("panelSpacing", &MachineListController::panelSpacing)
        .op("goBack", &MachineListController::goBack);
    // No fields: the machine comes from code, through setMachine.
    ComponentRegistry::define<MachineInfoBoxController>("MachineInfoBoxController");
    ComponentRegistry::define<KeptMachinesSettings>("KeptMachinesSettings").op("RemoveAll", &KeptMachinesSettings::RemoveAll);
    ComponentRegistry::define<MachineDataController>("MachineDataController")
        .field("API_GetMachineInfo_URL", &MachineDataController::API_GetMachineInfo_URL)
        .op("API_StartFetchMachineData", &MachineDataController::API_StartFetchMachineData)
        .op("saveMachineData", &MachineDataController::saveMachineData)
        .op("readMachinedata", &MachineDataController::readMachinedata)
        .op("sortMachineData", &MachineDataController::sortMachineData);
}
