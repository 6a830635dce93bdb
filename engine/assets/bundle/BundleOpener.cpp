#include "engine/assets/bundle/BundleOpener.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/bundle/BundleBuilder.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/bundle/PreparedModel.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/WorkerPool.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpDownload.h"
#include "engine/net/NetModule.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

struct Prepared {
    std::unique_ptr<PreparedModel> model;
    ModelBundle::LoadError error;
    bool found = true;  // false: the reader had no bundle
};

OpenError readError(const ModelBundle::LoadError& e) {
    using Kind = OpenError::Kind;
    const Kind kind = e.nothingToShow ? Kind::NothingToShow : e.tooDeep ? Kind::TooDeep : e.tooLarge ? Kind::TooLarge : Kind::Unreadable;
    return {kind, OpenStage::Read, e.text};
}

glm::mat4 below(const glm::mat4& toParent, const Transform& child) {
    return toParent * glm::translate(glm::mat4(1.0f), child.localPosition()) * glm::mat4_cast(child.localRotation()) *
           glm::scale(glm::mat4(1.0f), child.localScale());
}

}  // namespace

BundleOpener::BundleOpener(Options options) : options_(std::move(options)) {}

BundleOpener::~BundleOpener() {
    if (download_) download_->release();
}

std::shared_ptr<BundleOpener> BundleOpener::download(std::string url, Options options) {
    std::shared_ptr<BundleOpener> opener(new BundleOpener(std::move(options)));
    opener->url_ = std::move(url);
    return opener;
}

std::shared_ptr<BundleOpener> BundleOpener::read(Reader reader, Options options) {
    std::shared_ptr<BundleOpener> opener(new BundleOpener(std::move(options)));
    opener->reader_ = std::move(reader);
    opener->stage_ = OpenStage::Read;
    return opener;
}

float BundleOpener::downloadProgress() const { return download_ ? download_->progress() : 0.0f; }

std::optional<BundleOpener::Clock::time_point> BundleOpener::reachedAt(OpenStage stage) const {
    return reached_[static_cast<std::size_t>(stage)];
}

void BundleOpener::enter(OpenStage stage) {
    stage_ = stage;
    reached_[static_cast<std::size_t>(stage)] = Clock::now();
}

void BundleOpener::fail(OpenError error) {
    error_ = std::move(error);
    bytes_.reset();
    enter(OpenStage::Failed);
}

void BundleOpener::show(float fraction) { progress_ = std::clamp(fraction, progress_, 1.0f); }

void BundleOpener::cancel() {
    if (over()) return;
    if (download_) download_->release();
    bytes_.reset();
    // A model placed already goes with the opening; what the routine holds goes when it next
    // resumes, or with its component.
    if (GameObject* placed = placed_.get()) GameObject::destroy(*placed);
    parts_ = {};
    enter(OpenStage::Cancelled);
}

Routine BundleOpener::run(std::shared_ptr<BundleOpener> opener, std::function<void(BundleOpener&)> onFrame) {
    BundleOpener& o = *opener;
    const auto report = [&] {
        if (onFrame) onFrame(o);
    };
    if (o.over()) co_return;
    o.enter(o.stage_);
    const auto prepare = [name = o.options_.modelName](const std::vector<std::uint8_t>& bytes, JobControl& control) {
        Prepared out;
        out.model = ModelBundle::prepare(bytes, out.error, name, [&control](float f) { control.setProgress(f); });
        return out;
    };
    BackgroundJob<Prepared> job;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    if (o.reader_) {
        job = BackgroundJob<Prepared>([reader = o.reader_, prepare](JobControl& control) {
            auto read = reader();
            if (!read) {
                Prepared out;
                out.found = false;
                return out;
            }
            return prepare(*read, control);
        });
    } else {
        o.download_ = NetModule::client().download(o.url_);
        while (!o.download_->done()) {
            o.show(kDownloaded * o.download_->progress());
            report();
            co_await WaitFrame{};
            if (o.over()) co_return;
        }
        HttpDownload& d = *o.download_;
        if (d.networkError() || d.httpError()) {
            using Kind = OpenError::Kind;
            o.fail({d.networkError() ? Kind::Network : d.tooLarge() ? Kind::TooLarge : Kind::Http, OpenStage::Download, d.errorText()});
            d.release();
            report();
            co_return;
        }
        bytes = std::make_shared<std::vector<std::uint8_t>>(d.takeData());
        d.release();
        o.show(kDownloaded);
        o.enter(OpenStage::Read);
        job = BackgroundJob<Prepared>([bytes, prepare](JobControl& control) { return prepare(*bytes, control); });
    }

    // While the worker reads, the figure creeps towards what its next report will be, so it
    // never stands still for the whole read of a large model.
    // The reading stage is reported at least once, also when the worker is done before it is
    // first asked.
    const float from = o.progress_;
    for (bool first = true; first || !job.ready(); first = false) {
        if (!first) {
            co_await WaitFrame{};
            if (o.over()) co_return;
        }
        const float reported = from + (kRead - from) * job.progress();
        const float next = from + (kRead - from) * std::min(1.0f, job.progress() + 0.75f);
        o.show(std::max(reported, o.progress_ + (next - o.progress_) * 0.03f));
        report();
    }
    Prepared prepared;
    if (job.failed()) {
        prepared.error.text = job.errorText();
    } else {
        prepared = job.take();
    }
    if (!prepared.found) {
        o.fail({OpenError::Kind::NotFound, OpenStage::Read, "there is no bundle to read"});
        report();
        co_return;
    }
    if (!prepared.model) {
        o.fail(readError(prepared.error));
        report();
        co_return;
    }

    o.bytes_ = std::move(bytes);
    o.enter(OpenStage::Build);
    BundleBuilder builder(std::move(prepared.model));
    while (!builder.step(o.options_.sliceBudget)) {
        o.show(kRead + (1.0f - kRead) * kObjects * builder.progress());
        report();
        co_await WaitFrame{};
        if (o.over()) co_return;
    }
    // Placing the model (every object's creation hooks) takes a frame of its own.
    report();
    co_await WaitFrame{};
    if (o.over()) co_return;
    o.bytes_.reset();
    o.enter(OpenStage::Place);
    ModelBundle made(builder.take());
    o.placeModel(made);
    // The records the objects were made from are many small blocks: freed on a worker, where it
    // costs no frame.
    BackgroundJob<bool> freeing([prepared = std::shared_ptr<PreparedModel>(builder.releasePrepared())](JobControl&) mutable {
        prepared.reset();
        return true;
    });
    report();
    co_await WaitFrame{};
    if (o.over()) co_return;

    o.enter(OpenStage::Colliders);
    // Only the colliders and their boxes: each part's triangle hierarchy is built when a tap's ray
    // first reaches it, so the model is shown without waiting for any of them.
    while (o.addColliders()) {
        report();
        co_await WaitFrame{};
        if (o.over()) co_return;
    }
    o.buildHierarchiesAhead();
    // The colliders' placements and the top level over the parts' boxes, a slice at the end of
    // each of the next frames and then on a worker: a walk over every part, too long for one
    // frame of a large machine. A ray cast before it is done catches up itself.
    if (auto* physics = PhysicsModule::current()) physics->prepareAhead();
    // The meshes go back to the renderers after the next frame is drawn (see placeModel), so
    // the owner can show the model before any frame draws it where it was placed.
    report();
    co_await WaitFrame{};
    if (o.over()) co_return;
    co_await WaitEndOfFrame{};
    if (o.over()) co_return;
    for (const Part& part : o.parts_)
        if (GameObject* object = part.object.get())
            if (auto* renderer = object->getComponent<MeshRenderer>()) renderer->mesh = part.mesh;
    o.parts_ = {};
    o.show(1.0f);
    o.enter(OpenStage::Opened);
    report();
}

// The placed model is not drawn while its colliders are made: its owner shows it only once it
// is opened, so drawing (and baking) it meanwhile would only cost frames. Its renderers hold no
// mesh until the last of those frames is drawn, and get it back before the owner sees it
// opened. (Switched off instead, its components would wait in the scene's start list, walked
// again every frame.)
void BundleOpener::placeModel(ModelBundle& bundle) {
    for (auto* renderer : bundle.mainObject().getComponentsInChildren<MeshRenderer>()) {
        parts_.push_back({renderer->gameObject().handle(), renderer->mesh});
        renderer->mesh = {};
    }
    GameObject& placed = bundle.placeInScene();
    placed.transform().setPosition(options_.position);
    placed.transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    placed.setName(options_.placedName);
    placed_ = placed.handle();
    if (placed.childCount() > 0) modelRoot_ = placed.child(0).handle();
}

// Colliders for a slice of the parts; true while some are left for the next frame. Made a
// slice per frame, so no frame holds them all.
bool BundleOpener::addColliders() {
    const auto until = Clock::now() + options_.sliceBudget;
    for (std::size_t n = 0; collidersMade_ < parts_.size(); ++n) {
        if (n % 8 == 7 && Clock::now() >= until) break;
        const Part& part = parts_[collidersMade_++];
        GameObject* o = part.object.get();
        if (!o) continue;
        addToModelBox(*o, part.mesh);
        if (o->getComponent<MeshCollider>()) continue;
        // The renderer holds no mesh yet (see placeModel): the collider is given it.
        MeshCollider withMesh;
        withMesh.sharedMesh = part.mesh;
        auto& collider = o->addComponent<MeshCollider>(withMesh);
        collider.sharedMesh = {};  // from now on, as every collider: the renderer's mesh
        if (const auto& shape = collider.shape(); shape && shape->hasHierarchy() && !shape->isBuilt())
            unbuilt_.push_back(shape);
    }
    const float done = parts_.empty() ? 1.0f : static_cast<float>(collidersMade_) / static_cast<float>(parts_.size());
    show(kRead + (1.0f - kRead) * (kObjects + (1.0f - kObjects) * 0.8f * done));
    return collidersMade_ < parts_.size();
}

// The shown model is tappable at once (a ray builds what it reaches); meanwhile a worker builds
// the hierarchies ahead, the largest first, so that a tap on a big part rarely waits for its
// build. Weakly held: a model closed meanwhile is not kept alive. Never waited for, and never
// stopped (a build has no point to stop at).
void BundleOpener::buildHierarchiesAhead() {
    std::sort(unbuilt_.begin(), unbuilt_.end(), [](const auto& a, const auto& b) {
        return a->triangleCount() != b->triangleCount() ? a->triangleCount() > b->triangleCount() : a < b;
    });
    unbuilt_.erase(std::unique(unbuilt_.begin(), unbuilt_.end()), unbuilt_.end());
    if (unbuilt_.empty()) return;
    std::vector<std::weak_ptr<const CollisionShape>> shapes(unbuilt_.begin(), unbuilt_.end());
    unbuilt_ = {};
    WorkerPool::shared().submit([shapes = std::move(shapes)] {
        for (const auto& weak : shapes)
            if (const auto shape = weak.lock()) shape->build();
    });
}

void BundleOpener::addToModelBox(const GameObject& part, const Mesh& mesh) {
    const GameObject* model = modelRoot_.get();
    if (!model || !mesh) return;
    chain_.clear();
    const GameObject* o = &part;
    for (; o && o != model; o = o->parent()) chain_.push_back(o);
    if (o != model) return;
    glm::mat4 toModel(1.0f);
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) toModel = below(toModel, (*it)->transform());
    modelBox_.encapsulate(mesh.bounds().transformed(toModel));
}

}  // namespace engine
