#include "app/main/AppComponents.h"

#include "app/core/GlobalControl.h"
#include "app/core/MenuController.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/core/back.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

namespace {

void registerCore() {
    ComponentRegistry::define<SaveData>("SaveData");
    ComponentRegistry::define<GlobalControl>("GlobalControl")
        .op("OpenUpdatePage", &GlobalControl::OpenUpdatePage)
        .op("TryCloseVersionCanvas", &GlobalControl::TryCloseVersionCanvas);
    ComponentRegistry::define<ScenesManager>("ScenesManager")
        .field("saveData", &ScenesManager::saveData)
        .field("loading", &ScenesManager::loading)
        .op("goPrevScene", &ScenesManager::goPrevScene);
    ComponentRegistry::define<back>("back").op("goBack", &back::goBack);
    ComponentRegistry::define<MenuController>("MenuController")
        .field("phoneNum", &MenuController::phoneNum)
        .op("buttonClick", &MenuController::buttonClick);
}

}  // namespace

void registerAppComponents() {
    registerCore();
}
