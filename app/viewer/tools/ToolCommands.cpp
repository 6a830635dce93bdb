/*
 * Carries out one script command and answers with an empty string or the reason it could not be
 * done. The run method picks the branch by command name, and the "section" commands go on to a
 * second dispatcher that reads its verb from the text. The tools are looked up afresh on each call
 * and no state is kept here. Failures come back as sentences, after checks for a missing tool,
 * controller or part.
 */
#include "app/viewer/tools/ToolCommands.h"

#include <optional>

#include <glm/glm.hpp>

#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/RuntimeController.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "app/viewer/tools/MeasureTool.h"
#include "app/viewer/tools/SectionTool.h"

std::string ToolCommands::section(const std::string& text, const std::vector<double>& numbers) {
    SectionTool* tool = SectionTool::ofMainCamera();
    if (!tool || !RuntimeController::RC) return "no machine is open in the viewer";
    // Without a space, find gives npos and substr keeps the whole text, so "clear" is its own
    // verb.
    const std::string verb = text.substr(0, text.find(' '));
    // A missing number gives 0, which names no plane because they are numbered from 1.
    const auto planeNumber = [&]() { return numbers.empty() ? 0 : static_cast<std::size_t>(numbers[0]); };
    if (verb == "add") {
        // In "add x" the axis is the one character at index 4; a bare "add" passes an empty name
        // instead of reading past the end.
        const auto axis = SectionTool::axisNamed(text.size() > 4 ? text.substr(4, 1) : std::string());
        if (!axis) return "section add takes x, y or z";
        // An empty optional tells the tool that no offset was given, which differs from an offset
        // of 0.
        const auto offset = numbers.empty() ? std::nullopt : std::optional<float>(static_cast<float>(numbers[0]));
        // Checked before adding, so that a failed add can be reported as having no model to cut.
        if (tool->planes().size() >= SectionTool::kMaxPlanes) return "three section planes stand already";
        if (!tool->add(*axis, offset)) return "no shown model to cut";
        return {};
    }
    if (verb == "move") {
        // The size test comes first, so numbers[1] is read only when it exists.
        if (numbers.size() != 2 || !tool->move(planeNumber(), static_cast<float>(numbers[1])))
            return "no section plane " + std::to_string(planeNumber());
        return {};
    }
    if (verb == "flip") return tool->flip(planeNumber()) ? std::string() : "no section plane " + std::to_string(planeNumber());
    if (verb == "clear") {
        tool->clear();
        return {};
    }
    return "unknown section command " + verb;
}

std::string ToolCommands::run(const std::string& command, const std::string& text, const std::vector<double>& numbers) {
    MeasureTool* measure = MeasureTool::ofMainCamera();
    ExplodeTool* explode = ExplodeTool::ofMainCamera();
    if (command == "measure") {
        if (!measure) return "the viewer is not open";
        measure->setMeasuring(text == "on");
        return {};
    }
    if (command == "measure-points") {
        if (!measure) return "the viewer is not open";
        if (numbers.size() != 4) return "measure-points takes two screen points";
        const bool was = measure->measuring();
        // Measuring is switched on for the two picks, and the earlier state is put back before the
        // results are reported.
        measure->setMeasuring(true);
        const bool first = measure->pickAt(glm::vec2(numbers[0], numbers[1]));
        // The second point is tried only when the first one hit a part.
        const bool second = first && measure->pickAt(glm::vec2(numbers[2], numbers[3]));
        if (first && !second) measure->setMeasuring(false);  // drops the lone first point
        measure->setMeasuring(was);
        if (!first) return "no shown part at the first point";
        if (!second) return "no shown part at the second point";
        return {};
    }
    if (command == "explode") {
        if (!explode || numbers.empty()) return "the viewer is not open";
        // The command speaks in percent and the tool in fractions: 50 becomes 0.5.
        explode->setAmount(static_cast<float>(numbers[0] / 100.0), false);
        return {};
    }
    if (command == "focus") {
        ClickEvent* click = ClickEvent::ofMainCamera();
        if (!click) return "the viewer is not open";
        engine::GameObject* part = PartLocator::find(text);
        if (!part) return "no active part \"" + text + "\"";
        if (!click->focusOn(*part)) return "\"" + text + "\" cannot be selected";
        return {};
    }
    if (command == "xray") {
        if (!RuntimeController::RC) return "no machine is open in the viewer";
        RuntimeController::RC->setXray(text == "on");
        return {};
    }
    if (command == "section") return section(text, numbers);
    return "unknown tool command " + command;
}
