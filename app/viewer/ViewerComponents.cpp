/*
 * Ties the names that scene files use to the viewer's C++ classes: a type name to its class, field
 * names to data members and op names to methods. registerViewerComponents() is the one entry point
 * and fills the registry through two local functions, one for loading, undo and navigation, the
 * other for picking, the tools, the tree and the search. The names are plain strings, so renaming
 * a C++ member leaves the scene name as it was, while changing a string breaks the scenes that use
 * it. The registration has to come before a scene naming these types is loaded.
 */
#include "app/viewer/ViewerComponents.h"

#include "app/viewer/AssetBundleController.h"
#include "app/viewer/Breadcrumb.h"
#include "app/viewer/ClickEvent.h"
#include "app/viewer/InputController.h"
#include "app/viewer/KeptBundleCheck.h"
#include "app/viewer/RuntimeController.h"
#include "app/viewer/RuntimeNavigation.h"
#include "app/viewer/Search.h"
#include "app/viewer/Tooltip.h"
#include "app/viewer/TreePanel.h"
#include "app/viewer/ViewerKeys.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "app/viewer/tools/SectionHandle.h"
#include "app/viewer/tools/SectionPanel.h"
#include "app/viewer/tools/SectionTool.h"
#include "app/viewer/tools/MeasureTool.h"
#include "app/viewer/tools/ToolsTray.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

namespace {

// A type defined without ops or fields can still be named by a scene, but offers nothing there to
// call or set.
void registerViewer() {
    ComponentRegistry::define<AssetBundleController>("AssetBundleController");
    ComponentRegistry::define<KeptBundleCheck>("KeptBundleCheck").op("Reload", &KeptBundleCheck::Reload);
    ComponentRegistry::define<RuntimeController>("RuntimeController")
        .op("UndoMemento", &RuntimeController::UndoMemento)
        .op("ResetViewer", &RuntimeController::ResetViewer);
    // Op names belong to their type and differ by case: undoMemento here and UndoMemento on
    // RuntimeController are two separate entries.
    ComponentRegistry::define<InputController>("InputController")
        .op("undoMemento", &InputController::undoMemento)
        .op("resetMachine", &InputController::resetMachine)
        .op("toggleXray", &InputController::toggleXray)
        .op("changeToBasketScene", &InputController::changeToBasketScene);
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
    // Public methods that are not bound here, such as setParents, remain reachable from C++ only
    // as far as this registration goes.
    ComponentRegistry::define<ClickEvent>("ClickEvent")
        .op("hideParts", &ClickEvent::hideParts)
        .op("hideThisPart", &ClickEvent::hideThisPart)
        .op("hideInfoCanvas", &ClickEvent::hideInfoCanvas)
        .op("deselectParts", &ClickEvent::deselectParts)
        .op("fitView", &ClickEvent::fitView)
        .op("focusSelection", &ClickEvent::focusSelection)
        .op("showSize", &ClickEvent::showSize);
    ComponentRegistry::define<MeasureTool>("MeasureTool");
    ComponentRegistry::define<ExplodeTool>("ExplodeTool");
    ComponentRegistry::define<SectionTool>("SectionTool");
    // A field is data set on the component, unlike an op, which is a call.
    ComponentRegistry::define<SectionHandle>("SectionHandle").field("number", &SectionHandle::number);
    ComponentRegistry::define<SectionPanel>("SectionPanel")
        .op("addPlane", &SectionPanel::addPlane)
        .op("choose", &SectionPanel::choose)
        .op("nextAxis", &SectionPanel::nextAxis)
        .op("flip", &SectionPanel::flip)
        .op("remove", &SectionPanel::remove)
        .op("close", &SectionPanel::close);
    ComponentRegistry::define<ToolsTray>("ToolsTray")
        .op("toggleMeasure", &ToolsTray::toggleMeasure)
        .op("toggleExplode", &ToolsTray::toggleExplode);
    ComponentRegistry::define<ViewerKeys>("ViewerKeys");
    ComponentRegistry::define<Tooltip>("Tooltip");
    ComponentRegistry::define<Breadcrumb>("Breadcrumb").op("stepBackTo", &Breadcrumb::stepBackTo);
    // Only the two measures are bound as fields; rowTemplate is not, so this registration gives a
    // scene no way to set it.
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

// The two halves do not depend on each other, so their order is free.
void registerViewerComponents() {
    registerViewer();
    registerPicking();
}
