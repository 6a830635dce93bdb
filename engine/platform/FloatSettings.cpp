/*
 * Keeps named floats in a map that mirrors a JSON file. The constructor fills the map from the
 * file; from then on reads are answered from memory, and each set or effective delete writes the
 * whole map out again. A failed load or save is logged or passed over, never reported to the
 * caller.
 */
#include "engine/platform/FloatSettings.h"

#include <cmath>
#include <limits>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFileReader.h"
#include "engine/platform/PrivateFolder.h"

namespace engine {

FloatSettings::FloatSettings(std::filesystem::path file) : file_(std::move(file)) { load(); }

bool FloatSettings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

float FloatSettings::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void FloatSettings::setFloat(std::string_view key, float value) {
    values_[std::string(key)] = value;
    save();
}

void FloatSettings::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    // An absent key returns before save(), so deleting it costs no disk write.
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}

void FloatSettings::load() {
    auto text = DataFileReader::read(file_, DataFileReader::Kind::Settings);
    if (!text) return;
    // With exceptions turned off, broken text gives a discarded value, which is no object either;
    // both cases end in the branch below with an empty map.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        Log::line("[Settings] Ignoring an unreadable settings file: " + file_.string());
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.value().is_number()) {
            // Checked as a double first: a value past float's range (1e300) has no float.
            const double v = it.value().get<double>();
            if (std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))
                values_[it.key()] = static_cast<float>(v);
        }
}

void FloatSettings::save() const {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : values_) doc[k] = v;
    std::string error;
    // The folder must exist first, because the temporary file is made beside the target.
    if (!PrivateFolder::create(file_.parent_path(), &error)) {
        Log::line("[Settings] " + error);
        return;
    }
    if (!writeFileAtomically(file_, doc.dump(2) + "\n", &error)) Log::line("[Settings] " + error);
}

}  // namespace engine
