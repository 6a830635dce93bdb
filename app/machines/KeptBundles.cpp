/*
 * Translates machines into entries of the shared BundleCache and forwards checks, reads, writes
 * and removals to it. Each of them goes through entryName() and kVersion, so they all mean the
 * same copy. Apart from the cache, one slot in memory holds a bundle for a single visit:
 * holdForThisVisit() fills it, takeHeldForThisVisit() empties it, showsHeld() tells afterwards
 * whose it was. Validators saved with a copy come back in conditionalRequest() to spare a needless
 * download.
 */
#include "app/machines/KeptBundles.h"

#include <utility>

#include <cstdio>

#include "app/backend/DeviceType.h"
#include "app/core/AppConfig.h"
#include "engine/net/HttpDownload.h"
#include "engine/net/HttpRequest.h"

using engine::BundleCache;
using MachineList::Machine;

namespace {

bool isDemoPlaceholder(const Machine& m) { return m.Name() == "Demo Cratewise" && m.Path() == "LOCAL"; }

}  // namespace

std::string KeptBundles::entryName(const Machine& machine) {
    // The placeholder's own path names no bundle, so it gets the file name that ends the demo
    // address in bundleAddress(). Both must change together.
    const std::string path = isDemoPlaceholder(machine) ? "cratewise" + AppConfig::current().bundleSuffix : machine.Path();
    return DeviceType::current() + "_" + path;
}

std::string KeptBundles::bundleAddress(const Machine& machine, const std::string& deviceType) {
    if (machine.ID() != 0) return machine.Path();
    return AppConfig::current().demoBundlesUrl + "/bundles/demo/" + deviceType + "_cratewise" + AppConfig::current().bundleSuffix;
}

KeptBundles::State KeptBundles::stateOf(const Machine& machine, bool full) {
    switch (BundleCache::shared().check(entryName(machine), kVersion, full)) {
        case BundleCache::Integrity::Intact: return State::Kept;
        case BundleCache::Integrity::Damaged: return State::Damaged;
        case BundleCache::Integrity::Missing: break;
    }
    return State::NotKept;
}

std::uint64_t KeptBundles::sizeOf(const Machine& machine) {
    // No entry gives 0, the same as an empty one; stateOf() tells whether a copy exists.
    auto e = BundleCache::shared().entry(entryName(machine), kVersion);
    return e ? e->size : 0;
}

std::optional<std::vector<std::uint8_t>> KeptBundles::open(const Machine& machine) {
    return BundleCache::shared().open(entryName(machine), kVersion);
}

bool KeptBundles::keep(const Machine& machine, const std::vector<std::uint8_t>& bytes,
                       const BundleCache::Validators& validators) {
    return BundleCache::shared().store(entryName(machine), kVersion, bytes, validators);
}

bool KeptBundles::lastKeepLackedSpace() { return BundleCache::shared().lastStoreLackedSpace(); }

namespace {

struct HeldBundle {
    std::string entry;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string shown;  // the entry whose held model the viewer took last
};

HeldBundle& heldBundle() {
    // One slot for the whole run, shared by the functions below and created at first use.
    static HeldBundle held;
    return held;
}

}  // namespace

void KeptBundles::holdForThisVisit(const Machine& machine, std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    HeldBundle& held = heldBundle();
    // Holding a second bundle replaces the first, whichever machine that was for. The shown field
    // stays, since the viewer's model has not changed yet.
    held.entry = entryName(machine);
    held.bytes = std::move(bytes);
}

std::shared_ptr<const std::vector<std::uint8_t>> KeptBundles::takeHeldForThisVisit(const Machine& machine) {
    HeldBundle& held = heldBundle();
    if (!held.bytes || held.entry != entryName(machine)) {
        // Asking for a machine that has nothing held means the viewer no longer shows a held
        // model. Bytes held for another machine stay in the slot.
        held.shown.clear();
        return nullptr;
    }
    held.shown = held.entry;
    held.entry.clear();
    // The move leaves the slot's pointer null, so the caller decides how long the bytes live and a
    // second take returns nothing.
    return std::move(held.bytes);
}

bool KeptBundles::showsHeld(const Machine& machine) { return heldBundle().shown == entryName(machine); }

void KeptBundles::remove(const Machine& machine) { BundleCache::shared().remove(entryName(machine), kVersion); }

void KeptBundles::setOnScreen(const Machine* machine) { BundleCache::shared().setOnScreen(machine ? entryName(*machine) : ""); }

BundleCache::Validators KeptBundles::validatorsOf(const engine::HttpDownload& download) {
    // A header that was not sent becomes an empty string, which conditionalRequest() reads as no
    // validator.
    return {download.header("ETag").value_or(""), download.header("Last-Modified").value_or("")};
}

engine::HttpRequest KeptBundles::conditionalRequest(const Machine& machine, const std::string& address) {
    engine::HttpRequest request = engine::HttpRequest::get(address);
    auto kept = BundleCache::shared().entry(entryName(machine), kVersion);
    if (!kept) return request;
    // The ETag decides where there is one; without either the whole bundle comes and its digest
    // tells whether it changed.
    if (!kept->validators.etag.empty()) request.setHeader("If-None-Match", kept->validators.etag);
    else if (!kept->validators.lastModified.empty()) request.setHeader("If-Modified-Since", kept->validators.lastModified);
    return request;
}

engine::Message KeptBundles::sizeOnScreen(std::uint64_t bytes) {
    const double b = static_cast<double>(bytes);
    if (b >= 1e9) return {"size.gigabytes", {{"size", b / 1e9}}};
    if (b >= 1e6) return {"size.megabytes", {{"size", b / 1e6}}};
    // Units are decimal: 4,200,000 bytes give 4.2 megabytes. Sizes from 1 to 999 bytes are raised
    // to 1 kilobyte so that they don't read as nothing; 0 stays 0.
    return {"size.kilobytes", {{"size", b < 1e3 && bytes > 0 ? 1.0 : b / 1e3}}};
}

engine::Message KeptBundles::sizeMessage(const char* key, std::uint64_t bytes) {
    return {key, {{"size", std::make_shared<const engine::Message>(sizeOnScreen(bytes))}}};
}

std::string KeptBundles::sizeText(std::uint64_t bytes) {
    const double b = static_cast<double>(bytes);
    // The unit is chosen before the rounding, so 999,999 bytes print as "1000 KB", not "1.0 MB".
    // The limits match those of sizeOnScreen().
    char text[32];
    if (b >= 1e9) std::snprintf(text, sizeof text, "%.1f GB", b / 1e9);
    else if (b >= 1e6) std::snprintf(text, sizeof text, "%.1f MB", b / 1e6);
    else std::snprintf(text, sizeof text, "%.0f KB", b < 1e3 && bytes > 0 ? 1.0 : b / 1e3);
    return text;
}
