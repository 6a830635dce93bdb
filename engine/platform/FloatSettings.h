#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace engine {

// The key-value settings store holding floats, kept as a small JSON file in the data folder;
// every change is written at once with an atomic replace.
class FloatSettings {
public:
    explicit FloatSettings(std::filesystem::path file);

    bool hasKey(std::string_view key) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    void setFloat(std::string_view key, float value);
    void deleteKey(std::string_view key);

private:
    void load();
    void save() const;

    std::filesystem::path file_;
    std::map<std::string, float, std::less<>> values_;
};

}  // namespace engine
