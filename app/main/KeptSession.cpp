/*
 * Turns the text of a kept session into a KeptSession. Machine, basket and fields are read
 * independently, so a wrong type in one leaves the others usable; only text that is no JSON, or
 * JSON that is no object, gives none.
 */
#include "app/main/KeptSession.h"

#include <nlohmann/json.hpp>

#include "engine/platform/StoredNumber.h"

namespace {

// A missing key and a value that is no string both give the fallback, so a number under "name"
// does not throw.
std::string textOf(const nlohmann::json& object, const char* key, std::string fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

std::optional<KeptSession> KeptSession::parse(const std::string& text, std::string* why) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
    if (!j.is_object()) {
        if (why) *why = "the file holds no JSON object";
        return std::nullopt;
    }
    KeptSession s;
    if (auto m = j.find("machine"); m != j.end() && m->is_object()) {
        SelectedMachine machine;
        machine.id = engine::storedInteger<std::int32_t>(*m, "id", 0);
        machine.path = textOf(*m, "path", "");
        machine.name = textOf(*m, "name", "");
        machine.parentCount = engine::storedInteger<std::int32_t>(*m, "parentCount", 2);
        s.machine = std::move(machine);
    }
    if (auto lines = j.find("basket"); lines != j.end() && lines->is_array()) {
        for (const auto& line : *lines) {
            if (!line.is_object()) continue;
            Line l;
            l.part = textOf(line, "part", "");
            // Needs l.part read first: {"part": "Bolt"} alone gives the text "Bolt" and the amount
            // 1.
            l.text = textOf(line, "text", l.part);
            l.machine = textOf(line, "machine", "");
            l.amount = engine::storedInteger<std::int64_t>(line, "amount", std::int64_t{1});
            s.basket.push_back(std::move(l));
        }
    }
    if (auto kept = j.find("fields"); kept != j.end() && kept->is_object()) {
        for (const auto& [scene, f] : kept->items()) {
            if (!f.is_object()) continue;
            // s.fields[scene] is made by the first string value, so a scene without one leaves no
            // empty entry.
            for (const auto& [name, value] : f.items())
                if (value.is_string()) s.fields[scene][name] = value.get<std::string>();
        }
    }
    return s;
}
