// A helper program for the kill tests: it writes one kind of the files the app keeps in its data
// folder over and over, through the app's own store code, and says after each write which value
// is stored now, so that the test can kill it at any moment and then check what is left.
//
//   store_writer KIND DATA_FOLDER FIRST   writes the values FIRST, FIRST+1, ... until killed
//   store_writer KIND DATA_FOLDER read    starts as the app does, reads what that kind keeps, ends
//   store_writer KIND DATA_FOLDER once N  writes the value N once; exit 3 when the store refused it
//
// Output: "read VALUE" (the sequence number read back, "N after M" when the second file of a pair
// still holds the write before, "none" for nothing stored, "dropped" for
// a damaged cache entry that the cache removed, or "bad: WHY"), then "ready", then "done N" after
// each completed write. Every value carries its sequence number, so old-or-new is told by content.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/core/SaveData.h"
#include "app/machines/MachineListController.h"
#include "app/main/AppComponents.h"
#include "app/main/SessionKeeper.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiModule.h"

namespace {

// Straight to the pipe, unbuffered: what was said before the kill is there afterwards.
void say(const std::string& text) {
    const std::string line = text + "\n";
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<long> numberAfter(const std::string& text, const std::string& prefix) {
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    try {
        std::size_t used = 0;
        const long n = std::stol(text.substr(prefix.size()), &used);
        if (prefix.size() + used != text.size()) return std::nullopt;
        return n;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The bytes of bundle number n: a header with the number, then a pattern that depends on it, so
// that a file mixing two writes, or cut short, reads as neither.
std::vector<unsigned char> bundleBytes(long n) {
    std::vector<unsigned char> bytes(512 * 1024);
    const std::string header = "bundle " + std::to_string(n) + "\n";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 31 + static_cast<std::size_t>(n)) & 0xff);
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
}

constexpr const char* kBundleEntry = "General_kill-test.glb";
constexpr int kMachines = 300;

std::string machineList(long n) {
    std::string text;
    for (int i = 0; i < kMachines; ++i)
        text += std::to_string(i + 1) + "~Machine " + std::to_string(n) + "~General_" + std::to_string(n) + "_" +
                std::to_string(i) + ".glb~2%";
    return text;
}

const std::string kLogPadding(160, '.');

class Writer {
public:
    Writer(std::string kind, std::filesystem::path data) : kind_(std::move(kind)), data_(std::move(data)) {
        // As the program starts: the platform on the data folder, the log and the cache in it.
        engine::PlatformOptions po;
        po.dataFolder = data_;
        po.useSystemKeyStore = false;
        platform_ = std::make_unique<engine::HeadlessPlatform>(po);
        engine::Log::setEcho(kind_ != "log");
        engine::Log::setHistoryLimit(0);
        engine::Log::setFile(data_ / "partsview.log");
        engine::BundleCache::setSharedFolder(data_ / "bundle-cache");
        registerAppComponents();
        scenes_ = data_.parent_path() / (data_.filename().string() + "-scenes");
        std::filesystem::create_directories(scenes_);
        engine::EngineOptions eo;
        eo.scenesFolder = scenes_;
        eo.fixedClock = true;
        engine_ = std::make_unique<engine::Engine>(*platform_, eo);
        engine::GameObject::create("SaveData").addComponent<SaveData>();
        if (kind_ == "session") {
            engine::ModuleSet::Options modules;
            modules.ui = true;
            modules_ = std::make_unique<engine::ModuleSet>(*engine_, *platform_, modules);
            // The session keeper is the app's own module; the app adds it after the engine's.
            session_ = std::make_unique<SessionKeeper>(data_);
            engine_->addModule(*session_);
        }
    }
    ~Writer() {
        if (session_) engine_->removeModule(*session_);
    }

    std::string read() {
        if (kind_ == "settings") {
            auto& s = platform_->settings();
            if (!s.hasKey("seq")) return "none";
            // Every write holds the whole store: a key set once must still be there.
            if (s.getFloat("zoom", 0.0f) != 0.5f) return "bad: the other setting is lost";
            return std::to_string(static_cast<long>(s.getFloat("seq")));
        }
        if (kind_ == "credentials" || kind_ == "key") {
            if (kind_ == "key") {
                // A key file is there whole or not at all, and it is the key the token was sealed with.
                const bool keyThere = std::filesystem::exists(data_ / ".credential-key");
                const bool tokenThere = std::filesystem::exists(data_ / "token.txt");
                if (!keyThere) return tokenThere ? "bad: a token without its key" : "none";
                // 32 bytes in unpadded base64 and a line break.
                if (std::filesystem::file_size(data_ / ".credential-key") != 44) return "bad: a cut key file";
                if (!tokenThere) return "none";
            } else if (!std::filesystem::exists(data_ / "token.txt")) {
                return "none";
            }
            auto token = SaveData::SD->read("token.txt", false);
            if (!token) return "bad: token.txt cannot be read";
            auto n = numberAfter(*token, "refresh-");
            if (!n) return "bad: token.txt holds '" + *token + "'";
            if (kind_ == "key") return std::to_string(*n);
            auto bearer = SaveData::SD->read("bearer.txt", false);
            if (!bearer) return "bad: bearer.txt cannot be read";
            auto b = numberAfter(*bearer, "bearer-");
            if (!b || *b > *n) return "bad: bearer.txt holds '" + *bearer + "' beside token " + std::to_string(*n);
            // Written after the token: one write behind it when the kill came between the two.
            return *b == *n ? std::to_string(*n) : std::to_string(*n) + " after " + std::to_string(*b);
        }
        if (kind_ == "machines") {
            if (!std::filesystem::exists(data_ / "machines.txt")) return "none";
            auto text = SaveData::SD->read("machines.txt", false);
            if (!text) return "bad: machines.txt cannot be read";
            auto machines = MachineListController::machinesFromText(*text);
            if (machines.size() != kMachines) return "bad: " + std::to_string(machines.size()) + " machines";
            auto n = numberAfter(machines.front()->Name(), "Machine ");
            if (!n) return "bad: first machine named " + machines.front()->Name();
            for (const auto& m : machines)
                if (m->Name() != machines.front()->Name()) return "bad: machines of two lists";
            return std::to_string(*n);
        }
        if (kind_ == "bundle") {
            auto& cache = engine::BundleCache::shared();
            if (cache.check(kBundleEntry, 1, false) == engine::BundleCache::Integrity::Missing) {
                if (!cache.entries().empty()) return "bad: a record without its bundle";
                return "none";
            }
            auto bytes = cache.open(kBundleEntry, 1);
            if (!bytes) {
                if (cache.check(kBundleEntry, 1, false) != engine::BundleCache::Integrity::Missing)
                    return "bad: a damaged entry stays";
                return "dropped";
            }
            const std::string head(bytes->begin(), bytes->begin() + 32);
            auto n = numberAfter(head.substr(0, head.find('\n')), "bundle ");
            if (!n) return "bad: the bundle has no number";
            if (*bytes != bundleBytes(*n)) return "bad: bundle " + std::to_string(*n) + " holds other bytes";
            auto e = cache.entry(kBundleEntry, 1);
            if (!e || e->validators.etag != "\"" + std::to_string(*n) + "\"")
                return "bad: the record is another write's";
            return std::to_string(*n);
        }
        if (kind_ == "log") {
            auto text = engine::readPlainFile(data_ / "partsview.log");
            if (!text || text->empty()) return "none";
            if (text->back() != '\n') return "bad: the log ends in a cut line";
            static const std::regex line("\\[Kill\\] line (\\d+) (\\.+)");
            long last = -1;
            std::size_t start = 0;
            while (start < text->size()) {
                const std::size_t end = text->find('\n', start);
                const std::string l = text->substr(start, end - start);
                start = end + 1;
                std::smatch m;
                if (!std::regex_match(l, m, line) || m[2].str() != kLogPadding) {
                    // A kill may cut the line being written (its end goes in pieces), but the next
                    // start's lines begin on a line of their own: nothing follows a cut line.
                    const std::size_t mark = l.find("[Kill]");
                    if (mark == std::string::npos) continue;  // a start's own line
                    if (mark != 0 || l.find("[Kill]", 1) != std::string::npos ||
                        l.find_first_not_of("0123456789 .", std::strlen("[Kill] line")) != std::string::npos)
                        return "bad: a log line runs into another: " + l;
                    continue;
                }
                const long n = std::stol(m[1].str());
                if (n <= last) return "bad: log lines out of order";
                last = n;
            }
            return last < 0 ? "none" : std::to_string(last);
        }
        if (kind_ == "session") {
            if (!session_->restore())
                return std::filesystem::exists(data_ / SessionKeeper::kFileName) ? "bad: session.json cannot be read"
                                                                                 : "none";
            loadForm();
            auto n = numberAfter(street().text(), "Street ");
            if (!n) return "bad: the field reads '" + street().text() + "'";
            return std::to_string(*n);
        }
        return "bad: unknown kind " + kind_;
    }

    void write(long n) {
        if (kind_ == "settings") {
            platform_->settings().setFloat("seq", static_cast<float>(n));
        } else if (kind_ == "credentials" || kind_ == "key") {
            require(SaveData::SD->save("token.txt", "refresh-" + std::to_string(n)), "token.txt");
            if (kind_ == "credentials")
                require(SaveData::SD->save("bearer.txt", "bearer-" + std::to_string(n)), "bearer.txt");
        } else if (kind_ == "machines") {
            require(SaveData::SD->save("machines.txt", machineList(n)), "machines.txt");
        } else if (kind_ == "bundle") {
            auto& cache = engine::BundleCache::shared();
            require(cache.store(kBundleEntry, 1, bundleBytes(n), {"\"" + std::to_string(n) + "\"", ""}), "the bundle");
            require(cache.open(kBundleEntry, 1).has_value(), "opening the bundle");  // rewrites the record
        } else if (kind_ == "log") {
            engine::Log::line("[Kill] line " + std::to_string(n) + " " + kLogPadding);
        } else if (kind_ == "session") {
            street().setText("Street " + std::to_string(n));
            require(session_->save(), "session.json");
        }
    }

    void prepare() {
        if (kind_ == "settings" && !platform_->settings().hasKey("zoom")) platform_->settings().setFloat("zoom", 0.5f);
        if (kind_ == "session" && engine_->activeSceneName() != "Form") loadForm();
    }

private:
    static void require(bool ok, const std::string& what) {
        if (ok) return;
        say("failed: " + what);
        std::_Exit(3);
    }

    void loadForm() {
        // Once, and whole: the helper's own file, not one of the kept kinds.
        if (!std::filesystem::exists(scenes_ / "Form.json"))
            engine::writeFileAtomically(scenes_ / "Form.json", R"({"objects": [
          {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
            {"name": "Street", "components": [{"type": "RectTransform"}, {"type": "InputField"}]}]}]})");
        engine_->loadScene("Form");
        engine_->runFrame();
        engine_->runFrame();
    }
    engine::InputField& street() { return *engine::GameObject::find("Street")->getComponent<engine::InputField>(); }

    std::string kind_;
    std::filesystem::path data_;
    std::filesystem::path scenes_;
    std::unique_ptr<engine::HeadlessPlatform> platform_;
    std::unique_ptr<engine::ModuleSet> modules_;  // outlives the engine: scene teardown reaches it
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<SessionKeeper> session_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 4 ? argv[3] : "";
    if (argc != (mode == "once" ? 5 : 4)) {
        std::fprintf(stderr, "usage: store_writer KIND DATA_FOLDER FIRST|read|once N\n");
        return 2;
    }
    Writer writer(argv[1], argv[2]);
    say("read " + writer.read());
    if (mode == "read") return 0;
    writer.prepare();
    say("ready");
    if (mode == "once") {
        writer.write(std::stol(argv[4]));
        say("done " + std::string(argv[4]));
        return 0;
    }
    for (long n = std::stol(mode);; ++n) {
        writer.write(n);
        say("done " + std::to_string(n));
    }
}
