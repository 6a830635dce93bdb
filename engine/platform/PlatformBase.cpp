/*
 * Answers the app's questions about the device and its own storage: screen shape and density,
 * network, data folder, device facts and life-cycle events. The constructor settles the data
 * folder first, since the secret and settings stores are given paths below it. Most screen and
 * network answers start from options_, which the setters may change during a run, so they are
 * worked out anew on each call. Life-cycle events gather in a queue until the caller takes them.
 */
#include "engine/platform/PlatformBase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <unistd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFileReader.h"
#include "engine/platform/PrivateFolder.h"

namespace engine {
namespace {

// A file that is missing, refused or over 4096 bytes gives an empty string, which the callers take
// as "not known". Trailing blanks go too, so a line of spaces also counts as empty.
std::string firstLine(const std::filesystem::path& file) {
    std::string line;
    if (auto text = readPlainFile(file, nullptr, 4096)) line = text->substr(0, text->find('\n'));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::string osReleaseName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 is a prefix test; the 12 below is the length of "PRETTY_NAME=".
        // The quotes are cut only as a pair.
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string v = line.substr(12);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return "Linux";
}

}  // namespace

// Pixels per point, with one pixel per point at 160 dpi: a density of 320 gives 2. Zero or less
// falls back to the backend's default.
float PlatformBase::dpiScale() const { return options_.density > 0.0f ? options_.density / 160.0f : defaultDpiScale(); }

Orientation PlatformBase::orientation() const {
    if (!options_.desktopWindow) return orientation_;
    const glm::ivec2 s = screenSize();
    // A square window counts as portrait.
    return s.x > s.y ? Orientation::Landscape : Orientation::Portrait;
}

FormFactor PlatformBase::formFactor() const {
    if (options_.desktopWindow) return FormFactor::Desktop;
    const glm::ivec2 s = screenSize();
    // The shorter side in points: 1080 x 1920 pixels at a scale of 2 gives 540. The lower bound
    // keeps a zero scale from dividing by zero.
    const float shorter = static_cast<float>(std::min(s.x, s.y)) / std::max(dpiScale(), 1e-3f);
    return shorter >= kTabletShortSide ? FormFactor::Tablet : FormFactor::Phone;
}

ScreenInsets PlatformBase::safeAreaInsets() const {
    const ScreenInsets& p = options_.insets;
    if (orientation() == Orientation::Portrait) return p;
    // Turned a quarter to the left: the top edge goes to the left, the right edge to the top.
    return ScreenInsets{p.right, p.bottom, p.left, p.top};
}

std::vector<LifecycleEvent> PlatformBase::takeLifecycleEvents() {
    std::vector<LifecycleEvent> out;
    // The swap empties the queue as it hands it over, so each event is delivered once, in the
    // order it was queued.
    out.swap(lifecycle_);
    return out;
}

void PlatformBase::simulateLifecycleEvent(LifecycleEvent event) { queueLifecycleEvent(event); }

std::filesystem::path PlatformBase::defaultDataFolder() {
    // A variable that is set but empty is treated like one that is not set, here and for HOME
    // below.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "PartsView";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
    if (home.empty()) return {};
    return std::filesystem::path(home) / ".local" / "share" / "PartsView";
}

bool PlatformBase::prepareDataFolder(const std::filesystem::path& folder, std::string& problem) {
    if (folder.empty()) {
        problem = "there is no home folder to keep the app's data in; start it with --data-dir DIR";
        return false;
    }
    struct stat st {};
    // stat follows links, so a link to a folder is judged by the folder it leads to.
    if (::stat(folder.c_str(), &st) != 0) {
        std::string error;
        if (!PrivateFolder::create(folder, &error)) {  // made here: private to the user
            problem = "the data folder " + folder.string() + " cannot be made: " + error;
            return false;
        }
        // Asked again because the type and owner checks below need the facts of the folder just
        // made.
        if (::stat(folder.c_str(), &st) != 0) {
            problem = "the data folder " + folder.string() + " cannot be read";
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        problem = "the data folder " + folder.string() + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        problem = "the data folder " + folder.string() + " belongs to another user; choose another with --data-dir DIR";
        return false;
    }
    return true;
}

std::filesystem::path PlatformBase::programFolder() {
    std::error_code ec;
    // On Linux this link leads to the running executable, whatever the working folder is. The
    // error code form reports failure without throwing.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return std::filesystem::current_path();
    return program.parent_path();
}

PlatformBase::PlatformBase(const PlatformOptions& options) : options_(options) {
    dataFolder_ = options.dataFolder.empty() ? defaultDataFolder() : options.dataFolder;
    if (std::string problem; !prepareDataFolder(dataFolder_, problem)) {
        // Not fatal: the app runs on, and the stores below are created all the same.
        Log::line("[Platform] Nothing can be kept: " + problem + ".");
    } else {
        // Runs only once the folder has passed the checks, so nothing is removed from a folder of
        // another user.
        removeLeftoverTemporaries(dataFolder_);  // a run killed while writing left them
    }
    secrets_ = std::make_unique<SecretStore>(dataFolder_ / ".credential-key", options.useSystemKeyStore);
    // Must come after the folder's preparation, as FloatSettings reads its file in its
    // constructor.
    settings_ = std::make_unique<FloatSettings>(dataFolder_ / "settings.json");
}

bool PlatformBase::networkReachable() const {
    if (options_.offline) return false;
    // Reachable when some interface other than loopback is up, running and has an address.
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test has to come before
        // sa_family is read below.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING))
            continue;
        // Nothing is sent: this tells that a network is attached, not that a host on it answers.
        if (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) {
            reachable = true;
            // Leaves the loop instead of returning, so that the list is freed on both outcomes.
            break;
        }
    }
    ::freeifaddrs(list);
    return reachable;
}

namespace {

// "localhost", 127.0.0.0/8 and ::1, with or without the brackets of an address in a URL.
bool isLoopbackHost(std::string host) {
    // Turns "[::1]" into "::1", the form compared below.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "localhost." || host == "::1") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

}  // namespace

bool PlatformBase::hostReachable(const std::string& host) const {
    // Comes before the loopback test, so simulated offline cuts off a back end on this device as
    // well.
    if (options_.offline) return false;
    // A back end on this device (development, tests, a device that only has loopback) is reached
    // through the loopback interface, which needs no other network.
    return isLoopbackHost(host) || networkReachable();
}

DeviceFacts PlatformBase::deviceFacts() const {
    DeviceFacts facts;
    utsname u{};
    ::uname(&u);
    facts.operatingSystem = osReleaseName() + " (Linux " + u.release + ")";
    std::string vendor = firstLine("/sys/class/dmi/id/sys_vendor");
    std::string product = firstLine("/sys/class/dmi/id/product_name");
    // Without a product name the model falls back to the machine type, for example "Linux x86_64";
    // the vendor alone is not used.
    facts.model = product.empty() ? std::string("Linux ") + u.machine : (vendor.empty() ? product : vendor + " " + product);

    // App-scoped: a keyed hash of the machine's id, so the raw id never leaves the device and
    // other apps see other values. Without a machine id, a random one kept in the data folder.
    std::string machineId = firstLine("/etc/machine-id");
    if (machineId.empty()) {
        auto file = dataFolder_ / ".device-id";
        if (auto text = DataFileReader::read(file, DataFileReader::Kind::Key)) machineId = text->substr(0, text->find('\n'));
        if (machineId.empty()) {
            unsigned char r[16];
            randombytes_buf(r, sizeof r);
            char hex[33];
            // 16 bytes become 32 hex digits and a closing zero, hence the 33. The text goes to the
            // file so that a later call can find the same id.
            sodium_bin2hex(hex, sizeof hex, r, sizeof r);
            machineId = hex;
            writeFileAtomically(file, machineId + "\n");
        }
    }
    // Part of the id's definition: changing this text, or the hash length, would give every device
    // a new id. The closing zero is left out of the key by the "- 1" below.
    static const unsigned char key[] = "PartsView app-scoped device id";
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(machineId.data()), machineId.size(), key,
                       sizeof key - 1);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    facts.appDeviceId = hex;
    return facts;
}

}  // namespace engine
