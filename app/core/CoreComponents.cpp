/*
 * Binds component classes to the text names by which scene data can refer to them. Each definition
 * gives a type its name; a chained field exposes a public member under a name, and a chained op
 * exposes a method. The quoted names are separate from the C++ identifiers, so renaming a method
 * leaves its quoted name as it was, while changing a quoted name breaks a scene that still uses
 * the old one.
 */
#include "app/core/CoreComponents.h"

#include "app/core/GlobalControl.h"
#include "app/core/MenuController.h"
#include "app/core/LanguageChoice.h"
#include "app/core/TextSizeChoice.h"
#include "app/core/MenuGreeting.h"
#include "app/core/PrivacyStatementController.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/core/VersionCanvasHandler.h"
#include "app/core/back.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

void registerCoreComponents() {
    ComponentRegistry::define<SaveData>("SaveData");
    ComponentRegistry::define<GlobalControl>("GlobalControl")
        .op("OpenUpdatePage", &GlobalControl::OpenUpdatePage)
        .op("TryCloseVersionCanvas", &GlobalControl::TryCloseVersionCanvas);
    ComponentRegistry::define<ScenesManager>("ScenesManager")
        .field("saveData", &ScenesManager::saveData)
        .field("loading", &ScenesManager::loading)
        .op("goPrevScene", &ScenesManager::goPrevScene);
    ComponentRegistry::define<back>("back").op("goBack", &back::goBack);
    // A value given to phoneNum through this field does not last: MenuController::start replaces
    // it with the stored dealer number.
    ComponentRegistry::define<MenuController>("MenuController")
        .field("phoneNum", &MenuController::phoneNum)
        .op("buttonClick", &MenuController::buttonClick)
        .op("signOut", &MenuController::signOut)
        .op("hideSupportNotice", &MenuController::hideSupportNotice);
    ComponentRegistry::define<MenuGreeting>("MenuGreeting");
    ComponentRegistry::define<LanguageChoice>("LanguageChoice")
        .op("open", &LanguageChoice::open)
        .op("close", &LanguageChoice::close)
        .op("choose", &LanguageChoice::choose);
    // These ops end in TextSize, unlike the bare open, close and choose of LanguageChoice above,
    // so here the quoted names and the method names differ.
    ComponentRegistry::define<TextSizeChoice>("TextSizeChoice")
        .op("openTextSize", &TextSizeChoice::open)
        .op("closeTextSize", &TextSizeChoice::close)
        .op("chooseTextSize", &TextSizeChoice::choose);
    ComponentRegistry::define<PrivacyStatementController>("PrivacyStatementController")
        .op("performPolicyCheck", &PrivacyStatementController::performPolicyCheck)
        .op("openStatement", &PrivacyStatementController::openStatement);
    ComponentRegistry::define<VersionCanvasHandler>("VersionCanvasHandler")
        .op("OnClickClose", &VersionCanvasHandler::OnClickClose)
        .op("OnClickUpdate", &VersionCanvasHandler::OnClickUpdate);
}
