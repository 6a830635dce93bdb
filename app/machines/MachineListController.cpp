/*
 * Turns the machine list text into rows when the scene starts, then keeps a moving window of
 * panels over those rows each frame. start() gets the machines, through a routine when there is a
 * loading sign to draw first; buildMenuPanels() fills rows_, and update() hands over to
 * layoutPanels() from then on. builtFrom_ and builtTo_ bound the rows that may hold a panel, so
 * clean-up looks at that window and not at the whole list. fetchMachineListText() also fills
 * withoutBundle_, so it has to run before buildMenuPanels() reads it.
 */
#include "app/machines/MachineListController.h"

#include <algorithm>

#include <exception>

#include "app/backend/APIController.h"
#include "app/backend/DeviceType.h"
#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/JSONFactory.h"
#include "app/backend/JSONFormatter.h"
#include "app/core/GlobalControl.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/machines/MachineInfoBoxController.h"
#include "app/machines/MachineListReply.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;
using MachineList::Machine;

namespace {

// Written after a successful fetch and read back when offline or when the fetch fails, so both
// paths have to share this name.
constexpr const char* kListFile = "machines.txt";
constexpr const char* kSecondaryMaterial = "colors/secondary";

}  // namespace

void MachineListController::start() {
    // Hidden before the fetch, because a failed fetch shows this same box again through
    // showInfo().
    if (GameObject* box = GameObject::find("MachineInfoBox")) box->setActive(false);
    if (GameObject* loading = GameObject::find("Canvas/Loading")) {
        startRoutine(buildAfterLoadingIsShown(loading));
        return;
    }
    // With no loading sign to draw first, fetch and build run inside start() itself.
    buildMenuPanels(GetMachinesFromAPI());
}

engine::Routine MachineListController::buildAfterLoadingIsShown(GameObject* loading) {
    // A handle, because the sign may be destroyed during the waits below; get() is tested for null
    // before the sign is hidden.
    auto shown = loading->handle();
    GameObject* grid = GameObject::find("Grid");
    auto* group = grid ? grid->getComponent<engine::CanvasGroup>() : nullptr;
    // Panels are filled when they start, a frame after they are made: the grid stays hidden
    // until then, so no empty card is ever on screen.
    if (group) group->alpha = 0.0f;
    co_await engine::WaitFrame{};  // the loading sign is on screen now
    buildMenuPanels(GetMachinesFromAPI());
    co_await engine::WaitFrame{};
    if (group) group->alpha = 1.0f;
    if (GameObject* l = shown.get()) l->setActive(false);
}

// Runs each frame because nothing here is told about scrolling or about panels that removed
// themselves; layoutPanels() finds out by looking.
void MachineListController::update() { layoutPanels(); }

void MachineListController::goBack() {
    if (!ScenesManager::SM) {
        Log::line("[MachineListController:goBack] No scene manager; the scene needs a ScenesManager object.");
        return;
    }
    ScenesManager::SM->goPrevScene();
}

std::vector<std::shared_ptr<Machine>> MachineListController::machinesFromText(const std::string& text) {
    std::vector<std::shared_ptr<Machine>> machines;
    // Has to come first: back() on an empty string is undefined.
    if (text.empty()) return machines;
    // Every record ends with "%"; a text cut short keeps its last record whole.
    std::string body = text.back() == '%' ? text.substr(0, text.size() - 1) : text;
    // "A%B%" and "A%B" both give the records "A" and "B". Only one closing "%" is removed, so
    // "A%%" gives "A" and an empty record, which goes to the Machine constructor like the others.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = body.find('%', start);
        const std::string record = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        try {
            machines.push_back(std::make_shared<Machine>(record));
        } catch (const std::exception& e) {
            Log::line("[MachineListController] Left out a machine record that cannot be read: " + std::string(e.what()));
        }
        // Tested after the record is parsed, since the last record has no "%" behind it and would
        // otherwise be lost.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return machines;
}

std::optional<std::string> MachineListController::fetchMachineListText() {
    try {
        const std::string json =
            Global::APIController::PostAndResponseAsync(Global::APICallTypes::GetMachineInfo, Global::APIController::Values{}, "GET");
        if (json.empty()) {
            Log::line("[MachineListController] The back end sent nothing; the machine list kept on this device is shown.");
            return std::nullopt;
        }
        if (!MachineListReply::isMachineList(json)) {
            // A refusal (expired sign-in) is no empty account: the kept list must survive it.
            Log::line("[MachineListController] The back end sent no machine list (sign-in refused?); the list kept on this device is shown.");
            return std::nullopt;
        }
        // An empty string returned from here still counts as a successful fetch, unlike nullopt:
        // the caller stores it in place of the kept list.
        std::string text = JSONFormatter::deserializeJSON(JSONFormatter::JSON_DOCS::GetMachineInfo, json).value_or("");
        // If this throws, the text made above is dropped as well and the caller falls back to the
        // kept list.
        withoutBundle_ = JSONFactory::machinesWithoutBundle(GetMachineInfoDataJSON::parse(json), DeviceType::current());
        return text;
    } catch (const std::exception& e) {
        Log::line("[MachineListController] Could not fetch the machine list: " + std::string(e.what()));
        return std::nullopt;
    }
}

std::vector<std::shared_ptr<Machine>> MachineListController::GetMachinesFromAPI() {
    if (!SaveData::SD) {
        Log::line("[MachineListController] The local store does not exist; the scene needs a SaveData object first.");
        return {};
    }
    std::string text;
    if (GlobalControl::GC && GlobalControl::GC->DEMO) {
        // The demo has no account: no list to fetch, none of an earlier account's to show.
        Log::line("[MachineListController] In the demo there is no machine list to fetch.");
        return {};
    }
    if (GlobalControl::hasInternetConnection()) {
        // Tests whether there is a result, not whether it has text, so an account without machines
        // also replaces the stored list.
        if (auto fetched = fetchMachineListText()) {
            text = *fetched;
            SaveData::SD->save(kListFile, text);
        } else {
            // A kept file that cannot be had becomes empty text, which gives no records and in the
            // end the demo row.
            text = SaveData::SD->read(kListFile, false).value_or("");
            showInfo({"machines.notLoaded", {}});
        }
    } else {
        text = SaveData::SD->read(kListFile, false).value_or("");
    }
    return machinesFromText(text);
}

void MachineListController::buildMenuPanels(const std::vector<std::shared_ptr<Machine>>& machines) {
    Log::line("Creating panels..");
    rows_.clear();
    // The window holds indices into rows_, so it is reset together with the rows.
    builtFrom_ = builtTo_ = 0;
    auto add = [&](std::shared_ptr<Machine> machine) {
        // The colour is fixed per row, so a panel made again after scrolling looks the same.
        // Starting from colorSwitch false, rows 0, 2 and 4 are secondary.
        rows_.push_back(Row{std::move(machine), !colorSwitch, {}, false, false});
        colorSwitch = !colorSwitch;
    };
    if (!machines.empty() || !withoutBundle_.empty()) {
        rows_.reserve(machines.size() + withoutBundle_.size());
        for (const auto& machine : machines) add(machine);
        // After the ones that open: the account owns them, but this device cannot show them.
        for (const auto& name : withoutBundle_) {
            add(std::make_shared<Machine>(0, "", name, 0));
            rows_.back().unavailable = true;
        }
    } else {
        // Reached whenever both lists are empty: in the demo, without a local store, or when no
        // record could be read.
        add(std::make_shared<Machine>(0, "LOCAL", "Demo Cratewise", 2));
    }
    // Done now and not at the next update(), so that the panels can fill themselves during the
    // frame the loading routine waits before it shows the grid.
    layoutPanels();
    Log::line("Done creating panels.");
}

// Returns null when the template or the grid is missing; layoutPanels() then ends its window at
// that row and tries again on the next call.
GameObject* MachineListController::createPanel(const Row& row) {
    if (!panelTemplate) {
        Log::line("[MachineListController:createPanel] No panel template; set \"panelTemplate\" in the MachineList scene.");
        return nullptr;
    }
    GameObject* grid = GameObject::find("Grid");
    if (!grid) {
        Log::line("[MachineListController:createPanel] No active object \"Grid\" in the scene to hold the panels.");
        return nullptr;
    }
    GameObject& panel = GameObject::instantiate(*panelTemplate, grid, false);
    if (auto* box = panel.getComponent<MachineInfoBoxController>()) {
        // Both values have to be in place before the panel's start(), which fills the panel from
        // them.
        box->setMachine(row.machine);
        box->setUnavailable(row.unavailable);
    } else {
        Log::line("[MachineListController:createPanel] The panel template has no MachineInfoBoxController.");
    }
    panel.transform().setLocalScale(glm::vec3(1.0f));
    glm::vec3 p = panel.transform().localPosition();
    p.z = 1.0f;
    panel.transform().setLocalPosition(p);
    if (row.secondary)
        if (auto* image = panel.getComponent<engine::Image>()) image->material = engine::Resources::load<engine::Material>(kSecondaryMaterial);
    return &panel;
}

void MachineListController::showInfo(const engine::Message& message) {
    // Found among inactive objects too: the box is hidden when the scene starts.
    GameObject* canvas = GameObject::find("Canvas");
    GameObject* box = canvas ? canvas->findChild("MachineInfoBox") : nullptr;
    if (!box) {
        Log::line("[MachineListController] No \"Canvas/MachineInfoBox\" to show: " + message.key);
        return;
    }
    if (GameObject* label = box->findChild("Message"))
        if (auto* text = label->getComponent<engine::Text>()) text->show(message);
    box->setActive(true);
}

// The distance from one panel's top to the next: a height of 120 and a spacing of 10 give 130.
// Without a template only the spacing remains.
float MachineListController::rowPitch() const {
    const auto* rect = panelTemplate ? panelTemplate->getComponent<engine::RectTransform>() : nullptr;
    return (rect ? rect->sizeDelta.y : 0.0f) + panelSpacing;
}

// Counts live handles and not the width of the window, because a panel may have removed itself
// since the last layout.
std::size_t MachineListController::builtPanelCount() const {
    std::size_t n = 0;
    for (std::size_t i = builtFrom_; i < builtTo_ && i < rows_.size(); ++i)
        if (rows_[i].panel.get()) ++n;
    return n;
}

void MachineListController::layoutPanels() {
    GameObject* grid = GameObject::find("Grid");
    if (!grid) return;
    builtTo_ = std::min(builtTo_, rows_.size());
    // A panel that could not be filled removed itself: its machine leaves the list, no gap stays.
    for (std::size_t i = builtTo_; i-- > builtFrom_;) {
        const GameObject* panel = rows_[i].panel.get();
        // The built flag tells a panel that removed itself from one dropped by scrolling, which
        // clears the flag. A pending destroy counts as gone already, so the gap closes without
        // waiting for it.
        if (rows_[i].built && (!panel || panel->destroyPending())) {
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
            --builtTo_;
        }
    }
    const float pitch = rowPitch();
    auto* gridRect = grid->getComponent<engine::RectTransform>();
    // The pitch is a divisor below, so zero or less ends the layout here.
    if (!gridRect || pitch <= 0.0f) return;
    // The grid is the content of a scrolling viewport: as tall as all its panels.
    gridRect->sizeDelta.y = std::max(0.0f, static_cast<float>(rows_.size()) * pitch - panelSpacing);

    // The rows within reach: those in the viewport and `reach` viewport heights around it.
    std::size_t first = 0, last = rows_.size();
    const auto* viewRect = grid->parent() ? grid->parent()->getComponent<engine::RectTransform>() : nullptr;
    if (viewRect) {
        const engine::UiRect g = gridRect->canvasRect(), v = viewRect->canvasRect();
        const float margin = v.size().y * reach;
        // Distances down from the grid's top edge, held at zero because a negative float must not
        // be cast to size_t. With pitch 130, a viewport 520 high, reach 1 and a scroll of 1300,
        // top is 780 and bottom 2340, so first is 6 and last is 19: rows 6 to 18.
        const float top = std::max(0.0f, g.max.y - v.max.y - margin), bottom = std::max(0.0f, g.max.y - v.min.y + margin);
        first = std::min(rows_.size(), static_cast<std::size_t>(top / pitch));
        last = std::min(rows_.size(), static_cast<std::size_t>(bottom / pitch) + 1);
    }
    // Panels that left reach go; only rows that had one are looked at.
    for (std::size_t i = builtFrom_; i < builtTo_; ++i)
        if (i < first || i >= last) {
            if (GameObject* panel = rows_[i].panel.get()) GameObject::destroy(*panel);
            rows_[i].panel = {};
            // Left set, this flag would make the clean-up above take the row for a panel that
            // failed to fill, and erase its machine from the list.
            rows_[i].built = false;
        }
    std::vector<GameObject*> order;
    for (std::size_t i = first; i < last; ++i) {
        Row& row = rows_[i];
        GameObject* panel = row.panel.get();
        if (!panel) {
            panel = createPanel(row);
            if (!panel) {
                // Ends the window before the row that got no panel, so builtTo_ does not claim it.
                last = i;
                break;
            }
            row.panel = panel->handle();
            row.built = true;
        }
        // Set for kept panels too, since an erased row changes the index of those after it. Row 2
        // at pitch 130 sits at -260.
        if (auto* rect = panel->getComponent<engine::RectTransform>()) rect->anchoredPosition.y = -static_cast<float>(i) * pitch;
        order.push_back(panel);
    }
    // Stored only now, because the loop that drops panels needs the previous window.
    builtFrom_ = first;
    builtTo_ = last;
    // Children in list order, whatever order they were made in (scrolling up makes earlier ones).
    for (std::size_t k = 0; k < order.size(); ++k) order[k]->setSiblingIndex(static_cast<int>(k));
}
