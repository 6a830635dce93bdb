/*
 * Keeps the selected machine, the basket and the typed fields in a file while the app is in the
 * background, and puts them back after a start that finds the file. Pause writes it; Resume and a
 * clean quit delete it, so it survives only when the app was stopped while paused. restore()
 * merely reads the file into pending_ and fields_; applyPending(), called on scene loads, hands
 * the machine and basket over once and fills each scene's fields when that scene appears.
 */
#include "app/main/SessionKeeper.h"


#include <nlohmann/json.hpp>

#include "app/basket/BasketManager.h"
#include "app/core/GlobalControl.h"
#include "app/machines/Machine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFileReader.h"
#include "engine/ui/InputField.h"

namespace {

// Walks the active objects depth first; an inactive one hides its whole subtree. Password fields
// are left out so that their text is never written to the file. The key is the object's name, so
// of two filled fields with the same name the later one wins.
void collectFields(engine::GameObject& o, nlohmann::json& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* f = o.getComponent<engine::InputField>();
        f && f->contentType() != engine::InputField::ContentType::Password && !f->text().empty())
        out[o.name()] = f->text();
    for (const auto& c : o.children()) collectFields(*c, out);
}

// Fills empty fields only, so text the scene already set stays. Unlike collectFields it also
// enters inactive objects, which may be shown later.
void fillFields(engine::GameObject& o, const std::map<std::string, std::string>& fields) {
    if (auto* f = o.getComponent<engine::InputField>()) {
        auto it = fields.find(o.name());
        if (it != fields.end() && f->text().empty()) f->setText(it->second);
    }
    for (const auto& c : o.children()) fillFields(*c, fields);
}

}  // namespace

SessionKeeper::SessionKeeper(std::filesystem::path dataFolder) : file_(std::move(dataFolder) / kFileName) {}

void SessionKeeper::lifecycle(engine::LifecycleEvent event) {
    if (event == engine::LifecycleEvent::Pause) save();
    // Back in the foreground of the same run: nothing was lost, and a later quit must not find
    // an old session.
    if (event == engine::LifecycleEvent::Resume) {
        std::error_code ec;
        std::filesystem::remove(file_, ec);
    }
}

void SessionKeeper::quit() {
    std::error_code ec;
    // remove gives false when there was no file, so the line is logged only if something was
    // dropped; ec keeps a failure from throwing.
    if (std::filesystem::remove(file_, ec)) engine::Log::line("[Session] The user quit: the next start begins empty.");
}

bool SessionKeeper::save() {
    nlohmann::json j;
    j["scene"] = engine::Engine::current().activeSceneName();
    if (GlobalControl::GC && GlobalControl::GC->selectedMachine()) {
        const auto& m = *GlobalControl::GC->selectedMachine();
        j["machine"] = {{"id", m.ID()}, {"name", m.Name()}, {"path", m.Path()}, {"parentCount", m.ParentCount()}};
    }
    nlohmann::json lines = nlohmann::json::array();
    // A line without an item name is stored with its text as the part, since restoring names the
    // line's object after the part.
    if (BasketManager::BM)
        for (const auto& line : BasketManager::BM->Items)
            lines.push_back({{"machine", line->machineName()}, {"part", line->itemName().empty() ? line->text() : line->itemName()},
                             {"text", line->text()}, {"amount", line->amount()}});
    j["basket"] = lines;
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& root : engine::Engine::current().scene().roots()) collectFields(*root, fields);
    // Fields typed in earlier scenes of this run and not yet shown again stay kept.
    nlohmann::json all = nlohmann::json::object();
    for (const auto& [scene, f] : fields_) all[scene] = f;
    // Written after the loop above so that the active scene's present fields replace an older
    // entry under the same name.
    all[j["scene"].get<std::string>()] = fields;
    j["fields"] = all;
    std::string error;
    if (!engine::writeFileAtomically(file_, j.dump(), &error)) {
        engine::Log::line("[Session] What is in hand could not be kept: " + error);
        return false;
    }
    engine::Log::line("[Session] Kept " + std::to_string(lines.size()) + " basket lines and the typed fields for the next start.");
    return true;
}

bool SessionKeeper::restore() {
    // A refused file (a FIFO, a link, one larger than a session can be) counts as none.
    auto text = engine::DataFileReader::read(file_, engine::DataFileReader::Kind::Session);
    if (!text) return false;
    std::string why;
    auto session = KeptSession::parse(*text, &why);
    if (!session) {
        engine::Log::line("[Session] The kept session could not be read and was dropped: " + why);
        return false;
    }
    // Split in two because the fields wait for their own scenes, while the machine and basket in
    // pending_ are applied together.
    fields_ = std::move(session->fields);
    pending_ = std::move(*session);
    engine::Log::line("[Session] Restoring what was in hand when the app was stopped in the background.");
    return true;
}

void SessionKeeper::sceneLoaded() { applyPending(); }

void SessionKeeper::applyPending() {
    // Until both managers exist pending_ stays as it is, and the next scene load tries again.
    if (pending_ && BasketManager::BM && GlobalControl::GC) {
        const KeptSession session = std::move(*pending_);
        // Cleared before use, so a later scene load cannot add the same basket lines twice.
        pending_.reset();
        if (session.machine && !GlobalControl::GC->selectedMachine()) {
            const auto& m = *session.machine;
            GlobalControl::GC->setSelectedMachine(std::make_shared<MachineList::Machine>(m.id, m.path, m.name, m.parentCount));
        }
        for (const auto& line : session.basket) {
            // The line's own copy of the part: its name stands for it until the machine is
            // opened again (the model is not kept with the session).
            auto& copy = engine::GameObject::create(line.part);
            // The basket outlives the scene that is active now, so the object its item refers to
            // must as well; inactive, it stays out of the scene's view.
            copy.setSurvivesSceneChange(true);
            copy.setActive(false);
            auto item = std::make_shared<BasketItem>(line.text, copy.handle(), line.machine);
            item->restoreAmount(line.amount);
            BasketManager::BM->Items.push_back(item);
        }
    }
    const std::string scene = engine::Engine::current().activeSceneName();
    auto it = fields_.find(scene);
    if (it == fields_.end()) return;
    for (const auto& root : engine::Engine::current().scene().roots()) fillFields(*root, it->second);
    // Each scene is filled once: text the user then clears does not come back when the scene is
    // opened again.
    fields_.erase(it);
}
