/*
 * Keeps small values as files in the platform's data folder, one per name. A file holds a time
 * stamp on its first line and the value on its second; save writes both and read returns one of
 * them. The token and bearer files pass through the platform's secret store, so their second line
 * is the protected form. awake must have run first, since it sets the shared instance and the
 * folder path the other methods build on.
 */
#include "app/core/SaveData.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFileReader.h"
#include "engine/platform/PrivateFolder.h"
#include "engine/platform/SecretStore.h"

using engine::Log;

void SaveData::awake() {
    // The first store to wake becomes the shared one and outlives scene changes; a later one
    // removes its own object and leaves the path alone.
    if (!SD) {
        gameObject().setSurvivesSceneChange(true);
        SD = this;
        // Trailing slashes go, because file paths are built by adding "/" and a name: "/data/app/"
        // becomes "/data/app". A lone "/" is kept.
        SD->persistentPath = engine::Engine::current().platform().dataFolder().string();
        while (SD->persistentPath.size() > 1 && SD->persistentPath.back() == '/') SD->persistentPath.pop_back();
    } else if (SD != this) {
        engine::GameObject::destroy(gameObject());
    }
}

void SaveData::onDestroy() {
    if (SD == this) SD = nullptr;  // only at shutdown: the store survives every scene change
}

std::string SaveData::timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &local);
    return buf;
}

bool SaveData::isCredentialFile(const std::string& fileName) { return fileName == "token.txt" || fileName == "bearer.txt"; }

bool SaveData::save(const std::string& fileName, const std::optional<std::string>& data) {
    std::string folderError;
    if (!engine::PrivateFolder::create(persistentPath, &folderError)) {
        Log::line("[SaveData] Failed to save saveData: " + folderError);
        return false;
    }
    const std::string path = persistentPath + "/" + fileName;
    // No data is stored as an empty second line, which reads back as an empty string, not as none.
    std::string value = data.value_or("");
    if (isCredentialFile(fileName) && data) {
        // Only the first line is ever read back, so that is what is protected.
        std::string firstLine = value.substr(0, value.find('\n'));
        value = engine::Engine::current().platform().secrets().protect(firstLine);
        // An empty result counts as failure. Returning here leaves the existing file as it was,
        // and the plain credential is not written in its place.
        if (value.empty()) {
            Log::line("[SaveData] Failed to save saveData: the credential could not be protected.");
            return false;
        }
    }
    std::string error;
    if (!engine::writeFileAtomically(path, timeStamp() + "\n" + value + "\n", &error)) {
        Log::line("[SaveData] Failed to save saveData: " + error);
        return false;
    }
    return true;
}

std::optional<std::string> SaveData::read(const std::string& fileName, bool readTimeStamp) {
    const std::string path = SD->persistentPath + "/" + fileName;
    std::error_code ec;
    // Looks at the entry itself, not at a link's target, so a dangling link goes on to the reader
    // instead of counting as missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        Log::line("[SaveData:read] Failed to read: File doesn't exist.");
        Log::line("[SaveData:read] Path: " + path);
        return std::nullopt;
    }
    std::string why;
    // Every value is a line of text; the kept machine list is the one long value.
    const auto kind = fileName == "machines.txt" ? engine::DataFileReader::Kind::MachineList
                                                 : engine::DataFileReader::Kind::StoreValue;
    auto content = engine::DataFileReader::read(path, kind, &why);
    if (!content) {
        Log::line("[SaveData] Failed to read: " + why);
        return std::nullopt;
    }
    std::istringstream in(*content);
    // Drops a closing carriage return, so files with CRLF line ends read the same.
    auto nextLine = [&](std::string& line) -> bool {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    std::string line;
    if (!nextLine(line)) return std::nullopt;
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a byte-order mark is not part of the text
    // With readTimeStamp the first line is the answer; otherwise the second replaces it. Nothing
    // beyond that is read, so a value of two lines comes back as its first.
    if (!readTimeStamp) {
        if (!nextLine(line)) return std::nullopt;
        if (isCredentialFile(fileName) && !line.empty()) {  // an empty value was stored as it is
            auto plain = engine::Engine::current().platform().secrets().unprotect(line);
            if (!plain) {
                Log::line("[SaveData:read] Could not decrypt " + fileName + "; it reads as empty.");
                return std::nullopt;
            }
            return plain;
        }
    }
    return line;
}

bool SaveData::canWrite(std::string* why) {
    const std::string probe = persistentPath + "/.write-check";
    std::string error;
    // As large as any value the store keeps, so a nearly full folder fails here, not later.
    const bool ok = engine::writeFileAtomically(probe, std::string(4096, '.'), &error);
    std::error_code ec;
    // Runs after a failed write too, and its own error is ignored: only the write decides the
    // result.
    std::filesystem::remove(probe, ec);
    if (!ok && why) *why = error;
    return ok;
}

bool SaveData::delete_(const std::string& fileName) {
    const std::string path = SD->persistentPath + "/" + fileName;
    std::error_code ec;
    // Removing a file that is not there sets no error, so that case returns true as well.
    std::filesystem::remove(path, ec);
    if (ec) {
        Log::line("[SaveData] Failed to delete: " + ec.message());
        return false;
    }
    return true;
}
