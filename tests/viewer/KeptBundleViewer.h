#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/machines/KeptBundles.h"
#include "app/viewer/KeptBundleCheck.h"
#include "app/viewer/RuntimeController.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/GameObject.h"
#include "tests/viewer/ViewerFixture.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::BundleCache;
using engine::GameObject;
using MachineList::Machine;

inline std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The viewer with machines kept in the test's data folder, fetched from the reference back end
// unless a suite serves them from elsewhere (serveFrom).
class KeptBundleViewer : public Viewer {
protected:
    KeptBundleViewer() { serveFrom(server.bundles(), server.origin() + "/bundles"); }

    // Serves the machine's bundle as FOLDER/demo/Line7.glb at ORIGIN/demo/Line7.glb.
    void serveFrom(const std::filesystem::path& folder, const std::string& origin) {
        folder_ = folder;
        std::filesystem::create_directories(folder / "demo");
        std::filesystem::copy_file(kDemoBundles / "General_cratewise.glb", servedFile(),
                                   std::filesystem::copy_options::overwrite_existing);
        machine = std::make_shared<Machine>(7, origin + "/demo/Line7.glb", "Line 7", 2);
    }
    std::filesystem::path servedFile() const { return folder_ / "demo" / "Line7.glb"; }
    // Replaces the served bundle by another model, as the maker publishing a new version does.
    void publishChanged() const {
        const auto changed = tools::ModelGenerator::generate({12, 2000});
        std::ofstream(servedFile(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    }

    // Opens the viewer and runs frames until the model is up (or the download failed) and the
    // background check, if any, is over.
    void open() {
        Viewer::open(machine);
        settle();
    }
    void settle() {
        t.frames(1);
        runUntil([] { return RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1; });
        runUntil([] {
            GameObject* d = GameObject::find("Downloader");
            auto* check = d ? d->getComponent<KeptBundleCheck>() : nullptr;
            return !check || !check->checking();
        });
        // The copy is written by a worker while the model is made.
        runUntil([] { return engine::BackgroundJobs::running() == 0; });
    }
    template <class Done>
    void runUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && !done() && !log.contains("[GetAssetBundle]")) {
            t.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the exchange takes real time
        }
        t.frames(1);
    }
    std::optional<BundleCache::Entry> kept() const {
        return BundleCache::shared().entry(KeptBundles::entryName(*machine), KeptBundles::kVersion);
    }
    std::string served() const { return fileBytes(servedFile()); }

    std::shared_ptr<Machine> machine;

private:
    std::filesystem::path folder_;
};

