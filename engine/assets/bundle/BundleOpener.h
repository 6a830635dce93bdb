#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/assets/bundle/OpenError.h"
#include "engine/assets/bundle/OpenStage.h"
#include "engine/core/Bounds.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/render/Mesh.h"

namespace engine {

class CollisionShape;
class GameObject;
class HttpDownload;
class ModelBundle;

// Opens a model bundle into the running scene, in stages (OpenStage) that go on across frames
// so the frames never stop: the download and the reading run on the engine's workers, the
// objects and colliders are made a slice of each frame. The owner starts run() as a routine of
// one of its components and observes the opening once per frame (onFrame): its stage, its
// progress and, once over, the placed model or the error. Cancelling, or dropping the routine
// with its component, ends the opening at once with everything it holds: the download stops,
// a worker still reading lets its result go when it ends, half-made objects are freed.
class BundleOpener {
public:
    using Clock = std::chrono::steady_clock;
    // Runs on a worker: the bundle's bytes, or none when the source holds none.
    using Reader = std::function<std::optional<std::vector<std::uint8_t>>()>;

    struct Options {
        std::string modelName;          // names a model root made for several top-level objects
        std::string placedName = "Bundle";  // the placed main object's name
        glm::vec3 position{0.0f};       // where the main object is placed, unturned
        Clock::duration sliceBudget = std::chrono::milliseconds(12);  // main-thread time per frame
    };

    // Shares of progress(): the download, then reading the model; within the rest, making
    // the objects, then the colliders. A bundle read from the device reads over the first two.
    static constexpr float kDownloaded = 0.7f;
    static constexpr float kRead = 0.9f;
    static constexpr float kObjects = 0.5f;

    // A bundle from an https address.
    static std::shared_ptr<BundleOpener> download(std::string url, Options options);
    // A bundle from somewhere else (a copy kept on the device).
    static std::shared_ptr<BundleOpener> read(Reader reader, Options options);

    ~BundleOpener();
    BundleOpener(const BundleOpener&) = delete;
    BundleOpener& operator=(const BundleOpener&) = delete;

    // The opening, for Component::startRoutine. onFrame hears the opener after every step (at
    // least once per frame), and once more when it ends.
    static Routine run(std::shared_ptr<BundleOpener> opener, std::function<void(BundleOpener&)> onFrame);

    OpenStage stage() const { return stage_; }
    bool over() const { return stage_ == OpenStage::Opened || stage_ == OpenStage::Failed || stage_ == OpenStage::Cancelled; }
    // 0..1 over every stage; it only ever grows.
    float progress() const { return progress_; }
    // The download's own 0..1.
    float downloadProgress() const;
    const std::optional<OpenError>& error() const { return error_; }
    // Ends the opening now, without waiting for any worker.
    void cancel();

    // The download, once over (its reply's headers, say); none for a bundle read otherwise.
    const HttpDownload* download() const { return download_.get(); }
    // The downloaded bundle's bytes from the end of Read until Place (to keep a copy of them);
    // released then.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes() const { return bytes_; }

    // Once Place is reached: the placed main object; its first child is the model.
    GameObject* placed() const { return placed_.get(); }
    // Once Opened: the box of the model's meshes relative to the model (the placed object's
    // first child), each part's box carried up to it through the parts' local placements.
    const Bounds& modelBox() const { return modelBox_; }
    // When the opening reached each stage (none for a stage it has not reached).
    std::optional<Clock::time_point> reachedAt(OpenStage stage) const;

private:
    BundleOpener(Options options);
    void enter(OpenStage stage);
    void fail(OpenError error);
    void show(float fraction);
    void placeModel(ModelBundle& bundle);
    bool addColliders();
    void buildHierarchiesAhead();
    void addToModelBox(const GameObject& part, const Mesh& mesh);

    Options options_;
    std::string url_;
    Reader reader_;
    OpenStage stage_ = OpenStage::Download;
    float progress_ = 0.0f;
    std::optional<OpenError> error_;
    std::shared_ptr<HttpDownload> download_;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::array<std::optional<Clock::time_point>, 8> reached_;

    // The placed model's drawn parts, each with its mesh: the renderers hold none while the
    // colliders are made (see placeModel).
    struct Part {
        Handle<GameObject> object;
        Mesh mesh;
    };
    std::vector<Part> parts_;
    Handle<GameObject> placed_;
    Handle<GameObject> modelRoot_;
    Bounds modelBox_;
    std::vector<const GameObject*> chain_;  // one buffer for every part's way up
    std::size_t collidersMade_ = 0;
    std::vector<std::shared_ptr<const CollisionShape>> unbuilt_;  // hierarchies no ray built yet
};

}  // namespace engine
