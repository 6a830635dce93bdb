/*
 * Gives component types, and some of their fields and methods, the names by which scene files
 * reach them. define() opens the entry of one type, and the chained field() and op() calls add to
 * that same entry. registerAppComponents() is the one way in: it runs the engine's registrations
 * and then the app's, some written here as local functions and others kept beside their own
 * components. The entries have to exist before a scene that names them is read.
 */
#include "app/main/AppComponents.h"

#include "app/account/Login.h"
#include "app/account/TogglePasswordVisible.h"
#include "app/camera/CameraComponents.h"
#include "app/core/GlobalControl.h"
#include "app/core/MenuController.h"
#include "app/core/MenuGreeting.h"
#include "app/core/PrivacyStatementController.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/core/VersionCanvasHandler.h"
#include "app/core/back.h"
#include "app/account/RegisterComponents.h"
#include "app/basket/BasketComponents.h"
#include "app/basket/PriceRequestComponents.h"
#include "app/machines/MachineListComponents.h"
#include "app/viewer/AssetBundleController.h"
#include "app/viewer/Breadcrumb.h"
#include "app/viewer/ClickEvent.h"
#include "app/viewer/InputController.h"
#include "app/viewer/KeptBundleCheck.h"
#include "app/viewer/RuntimeController.h"
#include "app/viewer/RuntimeNavigation.h"
#include "app/viewer/Tooltip.h"
#include "app/viewer/TreePanel.h"
#include "app/viewer/ViewerKeys.h"
#include "app/viewer/Search.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

using engine::ComponentRegistry;

namespace {

// The member pointers are checked by the compiler, the strings are not. Renaming a method in C++
// therefore fails to build until its pointer is changed here, while a changed string builds and
// leaves scene files with the old name.
void registerCore() {
    // Registered by name alone: no field or op is offered here. The machine list needs an object
    // of this type in its scene, and without one it returns no records.
    ComponentRegistry::define<SaveData>("SaveData");
    ComponentRegistry::define<GlobalControl>("GlobalControl")
        .op("OpenUpdatePage", &GlobalControl::OpenUpdatePage)
        .op("TryCloseVersionCanvas", &GlobalControl::TryCloseVersionCanvas);
    // goPrevScene can be reached in two ways: by this name, and from code through
    // ScenesManager::SM, as the machine list's back button does.
    ComponentRegistry::define<ScenesManager>("ScenesManager")
        .field("saveData", &ScenesManager::saveData)
        .field("loading", &ScenesManager::loading)
        .op("goPrevScene", &ScenesManager::goPrevScene);
    // The type name is lower case in C++ as well, and the string follows it exactly.
    ComponentRegistry::define<back>("back").op("goBack", &back::goBack);
    ComponentRegistry::define<MenuController>("MenuController")
        .field("phoneNum", &MenuController::phoneNum)
        .op("buttonClick", &MenuController::buttonClick)
        .op("signOut", &MenuController::signOut)
        .op("hideSupportNotice", &MenuController::hideSupportNotice);
    ComponentRegistry::define<MenuGreeting>("MenuGreeting");
    ComponentRegistry::define<PrivacyStatementController>("PrivacyStatementController")
        .op("performPolicyCheck", &PrivacyStatementController::performPolicyCheck)
        .op("openStatement", &PrivacyStatementController::openStatement);
    ComponentRegistry::define<VersionCanvasHandler>("VersionCanvasHandler")
        .op("OnClickClose", &VersionCanvasHandler::OnClickClose)
        .op("OnClickUpdate", &VersionCanvasHandler::OnClickUpdate);
}

void registerAccount() {
    ComponentRegistry::define<Login>("Login")
        .op("submitLoginForm", &Login::submitLoginForm)
        .op("goToRegisterScreen", &Login::goToRegisterScreen)
        .op("doDemo", &Login::doDemo)
        .op("resetPass", &Login::resetPass)
        .op("goNextInput", &Login::goNextInput);
    // The four fields are public members bound by pointer, so making one of them private or
    // renaming it breaks this call.
    ComponentRegistry::define<TogglePasswordVisible>("TogglePasswordVisible")
        .field("PasswordField", &TogglePasswordVisible::PasswordField)
        .field("eyeIcon", &TogglePasswordVisible::eyeIcon)
        .field("hidden", &TogglePasswordVisible::hidden)
        .field("visible", &TogglePasswordVisible::visible)
        .op("ToggleInputType", &TogglePasswordVisible::ToggleInputType);
}

void registerViewer() {
    // No op is offered for this type, so its methods are called from code and cannot be bound by
    // name through this entry.
    ComponentRegistry::define<AssetBundleController>("AssetBundleController");
    ComponentRegistry::define<KeptBundleCheck>("KeptBundleCheck").op("Reload", &KeptBundleCheck::Reload);
    // UndoMemento here and undoMemento on InputController are separate entries that differ in the
    // first letter. A binding has to pair the right spelling with the right component.
    ComponentRegistry::define<RuntimeController>("RuntimeController")
        .op("UndoMemento", &RuntimeController::UndoMemento)
        .op("ResetViewer", &RuntimeController::ResetViewer);
    ComponentRegistry::define<InputController>("InputController")
        .op("undoMemento", &InputController::undoMemento)
        .op("resetMachine", &InputController::resetMachine)
        .op("toggleXray", &InputController::toggleXray)
        .op("changeToBasketScene", &InputController::changeToBasketScene);
    // Op names copy the spelling of the methods, which mixes upper and lower case first letters
    // within this one type, so copy a name from here when binding it.
    ComponentRegistry::define<RuntimeNavigation>("RuntimeNavigation")
        .op("toggleHelp", &RuntimeNavigation::toggleHelp)
        .op("HideDemoPanel", &RuntimeNavigation::HideDemoPanel)
        .op("HideInfoPanel", &RuntimeNavigation::HideInfoPanel)
        .op("addSelectionToBasket", &RuntimeNavigation::addSelectionToBasket)
        .op("returnMenu", &RuntimeNavigation::returnMenu)
        .op("setBasketItemAmount", &RuntimeNavigation::setBasketItemAmount)
        .op("initializeNavigationCanvasses", &RuntimeNavigation::initializeNavigationCanvasses);
}

// Taking the model apart: picking and selection on "Main Camera", and the part search.
void registerPicking() {
    ComponentRegistry::define<ClickEvent>("ClickEvent")
        .op("hideParts", &ClickEvent::hideParts)
        .op("hideThisPart", &ClickEvent::hideThisPart)
        .op("hideInfoCanvas", &ClickEvent::hideInfoCanvas)
        .op("deselectParts", &ClickEvent::deselectParts)
        .op("fitView", &ClickEvent::fitView);
    // Defined without ops although it belongs to the same group; the entry is still needed for a
    // scene to name the type.
    ComponentRegistry::define<ViewerKeys>("ViewerKeys");
    ComponentRegistry::define<Tooltip>("Tooltip");
    ComponentRegistry::define<Breadcrumb>("Breadcrumb").op("stepBackTo", &Breadcrumb::stepBackTo);
    // Two fields are offered beside the op, so the row height and the indent can be given by name
    // without a change to the code.
    ComponentRegistry::define<TreePanel>("TreePanel")
        .field("rowHeight", &TreePanel::rowHeight)
        .field("indent", &TreePanel::indent)
        .op("Toggle", &TreePanel::Toggle);
    ComponentRegistry::define<Search>("Search")
        .op("search", &Search::search)
        .op("EmptyInputField", &Search::EmptyInputField)
        .op("CloseNothingFoundOverlay", &Search::CloseNothingFoundOverlay)
        .op("searchSuggestion", &Search::searchSuggestion);
}

}  // namespace

// A new type needs a define() in one of these groups, or a register function of its own that is
// called here; a function that is written but not called leaves its names unknown. The local
// functions sit in an unnamed namespace, so this is the only function here that other files can
// call.
void registerAppComponents() {
    engine::registerRenderComponents();
    engine::registerUiComponents();
    engine::registerPhysicsComponents();
    registerCore();
    registerCameraComponents();
    registerAccount();
    registerRegisterComponents();
    // Adds the machine list's own types, its panels' controller among them. This file needs just
    // the function's header, not those of the components.
    registerMachineListComponents();
    registerViewer();
    registerPicking();
    registerBasketComponents();
    registerPriceRequestComponents();
}
