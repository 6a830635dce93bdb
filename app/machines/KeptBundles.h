#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/machines/Machine.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/ui/Message.h"

namespace engine {
class HttpDownload;
struct HttpRequest;
}  // namespace engine

// Machines kept on the device for use without network: the app's view of the bundle cache.
// A machine's entry is "<device type>_<Path>", version 1, the entry that Machine::AvailableOffline
// asks for; the machine list's demo placeholder counts as the demo machine it stands for.
class KeptBundles {
public:
    static constexpr int kVersion = 1;

    enum class State { NotKept, Kept, Damaged };

    static std::string entryName(const MachineList::Machine& machine);
    // The address the machine's bundle is downloaded from: its Path, or the demo bundle for ID 0.
    static std::string bundleAddress(const MachineList::Machine& machine, const std::string& deviceType);

    // Quick checks size against the record only; a full check reads the whole copy.
    static State stateOf(const MachineList::Machine& machine, bool full);
    static std::uint64_t sizeOf(const MachineList::Machine& machine);

    // The kept bytes, checked against their record; a damaged copy is removed. Counts as opening.
    static std::optional<std::vector<std::uint8_t>> open(const MachineList::Machine& machine);
    static bool keep(const MachineList::Machine& machine, const std::vector<std::uint8_t>& bytes,
                     const engine::BundleCache::Validators& validators);
    // Whether the last keep() that failed did so for want of room on the device.
    static bool lastKeepLackedSpace();
    static void remove(const MachineList::Machine& machine);

    // A newer model that could not be kept, held in memory so that the user may open it once in
    // this run; the viewer takes it (and so frees it) the next time it opens that machine.
    static void holdForThisVisit(const MachineList::Machine& machine, std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    static std::shared_ptr<const std::vector<std::uint8_t>> takeHeldForThisVisit(const MachineList::Machine& machine);
    // Whether the viewer's model of this machine is the held one it took last (then there is no
    // newer model to ask for).
    static bool showsHeld(const MachineList::Machine& machine);
    static void setOnScreen(const MachineList::Machine* machine);

    // What the back end sent to identify a completed download's bytes.
    static engine::BundleCache::Validators validatorsOf(const engine::HttpDownload& download);
    // A GET of the address that asks for the bytes only when they differ from the kept copy's.
    static engine::HttpRequest conditionalRequest(const MachineList::Machine& machine, const std::string& address);

    // "4.2 MB", "980 KB", "1.3 GB" (for the log).
    static std::string sizeText(std::uint64_t bytes);
    // The same as a catalogue text, in the user's language ("4,2 MB", "4,2 Mo").
    static engine::Message sizeOnScreen(std::uint64_t bytes);
    // A catalogue text with the size as its {size} argument.
    static engine::Message sizeMessage(const char* key, std::uint64_t bytes);
};
