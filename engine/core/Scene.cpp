/*
 * Takes components through their life: awaken() runs the creation hook and enters them in the
 * lists, the run steps walk those lists, and the destroy queue takes them out again. The lists
 * hold weak pointers, so they keep no component alive, and dead entries are swept out after a
 * walk. Hooks may create or destroy things at any moment, which is why the walks go by index, over
 * a copy or over a list moved out first. runStarts() has to come before the other steps, since
 * they skip a component that has not started.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// A std::exception from a hook costs only that call: it is logged and the step goes on with the
// next component. Callers set flags such as started_ beforehand, so a failed hook is not tried
// again.
template <class F>
void guarded(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::line("[" + c.typeName() + "] " + hook + " failed: " + e.what());
    }
}

}  // namespace

Scene::Scene() { current_ = this; }

Scene::~Scene() {
    destroyAll();
    // A scene made later may have become the current one; it must stay so.
    if (current_ == this) current_ = nullptr;
}

void Scene::addRoot(std::shared_ptr<GameObject> object) {
    // The reference is taken first because the pointer is moved into roots_ below.
    GameObject& ref = *object;
    ref.parent_ = nullptr;
    roots_.push_back(std::move(object));
    ref.setSceneRecursive(this);
    ref.awakeIfReady();
}

std::shared_ptr<GameObject> Scene::detachRoot(GameObject& object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &object; });
    if (it == roots_.end()) return nullptr;
    // This copy keeps the object alive once the list lets go of it; the caller becomes its owner.
    auto keep = *it;
    roots_.erase(it);
    return keep;
}

void Scene::beginLoad(std::string name) {
    name_ = std::move(name);
    loading_ = true;
}

void Scene::endLoad() {
    // Cleared before the walk, because creation hooks wait while a load is on.
    loading_ = false;
    // Creation hooks in file order, every one before any start (starts run in the next step).
    auto roots = roots_;
    for (auto& r : roots) r->awakeIfReady();
}

void Scene::awaken(Component& c) {
    if (c.awoken_ || c.destroyed_) return;
    // Set before the hook, so that a call back into here from awake() does not run it twice.
    c.awoken_ = true;
    guarded(c, "awake", [&] { c.awake(); });
    // A component destroyed by its own awake() enters no list.
    if (c.destroyed_) return;
    auto weak = c.weak_from_this();
    pendingStart_.push_back(weak);
    if (c.hooks_.update) updates_.push_back(weak);
    if (c.hooks_.fixedUpdate) fixedUpdates_.push_back(weak);
    if (c.hooks_.onGUI) guis_.push_back(weak);
}

template <class F>
void Scene::forEachLive(std::vector<std::weak_ptr<Component>>& list, F&& f) {
    // Only those present when the step began; later additions wait for the next frame.
    const std::size_t n = list.size();
    bool sawDead = false;
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        // The locked pointer keeps the component alive through its own hook, and an index stays
        // usable when the hook makes the list grow.
        auto c = list[i].lock();
        if (!c || c->destroyed_) {
            sawDead = true;
            continue;
        }
        f(*c);
    }
    // Swept only after the walk, so that no index shifts under it.
    if (sawDead)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& w) {
                                      auto c = w.lock();
                                      return !c || c->destroyed_;
                                  }),
                   list.end());
}

// The cap of 16 rounds keeps starts that create components without end from hanging the frame;
// what is left stays pending for the next call.
void Scene::runStarts() {
    // A start may create components that must start this frame too: loop until none is left.
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        // Moved out, so that components awakened by a start gather in an empty list for the next
        // round.
        auto pending = std::move(pendingStart_);
        pendingStart_.clear();
        std::vector<std::weak_ptr<Component>> waiting;
        for (auto& w : pending) {
            auto c = w.lock();
            if (!c || c->destroyed_ || c->started_) continue;
            if (!c->isActiveAndEnabled()) {
                waiting.push_back(w);
                continue;
            }
            c->started_ = true;
            guarded(*c, "start", [&] { c->start(); });
        }
        // Those switched off go back in front, which keeps creation order. With A off and B
        // starting and creating C, the list becomes A, C; the next round starts C and leaves A.
        pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
        // Stops once only switched-off components remain, which would otherwise use up the rounds
        // for nothing.
        if (std::none_of(pendingStart_.begin(), pendingStart_.end(), [](const auto& w) {
                auto c = w.lock();
                return c && !c->started_ && c->isActiveAndEnabled();
            }))
            break;
    }
}

void Scene::runFixedUpdates() {
    forEachLive(fixedUpdates_, [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) guarded(c, "fixedUpdate", [&] { c.fixedUpdate(); });
    });
}

void Scene::runUpdates() {
    forEachLive(updates_, [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) guarded(c, "update", [&] { c.update(); });
    });
}

void Scene::runGUI() {
    forEachLive(guis_, [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) guarded(c, "onGUI", [&] { c.onGUI(); });
    });
}

void Scene::addRoutine(Component& owner, Routine routine) {
    // The raw address is there to be compared in stopRoutines(), not to be followed.
    routines_.push_back({owner.weak_from_this(), &owner, std::move(routine)});
}

// Entries are marked, not erased, because resumeWhere() may be walking the list by index; it
// erases them at its end. A routine that stops its own owner is moved out at that time, so its
// running coroutine is not destroyed here.
void Scene::stopRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r.ownerKey == &owner) {
            r.stopped = true;
            r.routine = Routine();
        }
}

std::size_t Scene::routineCount() const {
    return static_cast<std::size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r.stopped && !r.routine.done(); }));
}

void Scene::resumeWhere(bool endOfFrame) {
    // Routines started during this pass lie beyond n and wait for a later one.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto& r = routines_[i];
        auto owner = r.owner.lock();
        // A routine ends with its component, and when its object is switched off.
        if (!owner || owner->destroyed_ || !owner->gameObject().activeInHierarchy()) {
            r.routine = Routine();
            continue;
        }
        if (r.routine.done()) continue;
        auto& p = r.routine.promise();
        bool due = false;
        if (endOfFrame) {
            due = p.wait == Routine::WaitKind::EndOfFrame;
        } else {
            switch (p.wait) {
                // The margin absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999 in
                // double, which must still end a wait until 1.0.
                case Routine::WaitKind::Seconds: due = Time::time() + 1e-9 >= p.until; break;
                case Routine::WaitKind::Frame: due = Time::frameCount() > p.afterFrame; break;
                // No wait noted means the routine has not run yet, so it is due at once.
                case Routine::WaitKind::None: due = true; break;
                case Routine::WaitKind::EndOfFrame: due = false; break;
            }
        }
        if (!due) continue;
        // Resuming may start new routines and grow the list: take the routine out first.
        Routine running = std::move(r.routine);
        // After this call r may dangle, since a new routine can move the whole list; the entry is
        // reached by index again.
        running.resume();
        // Stopped meanwhile (its object destroyed itself, say): the routine ends here.
        if (!running.done() && !routines_[i].stopped) routines_[i].routine = std::move(running);
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const auto& r) { return r.stopped || r.routine.done(); }),
                    routines_.end());
}

void Scene::runRoutines() { resumeWhere(false); }
void Scene::runEndOfFrameRoutines() { resumeWhere(true); }

void Scene::queueDestroy(GameObject& object) {
    object.destroyPending_ = true;
    destroyQueue_.push_back(object.weak_from_this());
}

// Queuing a component twice is harmless, because the flush skips one already destroyed.
void Scene::queueDestroy(Component& component) { componentDestroyQueue_.push_back(component.weak_from_this()); }

void Scene::flushDestroyQueue() {
    // A teardown may destroy more; keep going until the queues stay empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& w : components) {
            auto c = w.lock();
            if (!c || c->destroyed_) continue;
            // Marked before the hook, so that the frame steps and any second queue entry pass it
            // by.
            c->destroyed_ = true;
            stopRoutines(*c);
            // onDestroy() is the counterpart of awake(), so a component that never awoke does not
            // get it.
            if (c->awoken_) guarded(*c, "onDestroy", [&] { c->onDestroy(); });
            auto& list = c->owner_->components_;
            // The local pointer c still holds the component, which therefore outlives its removal
            // from the owner.
            list.erase(std::remove(list.begin(), list.end(), c), list.end());
        }
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& w : objects)
            if (auto o = w.lock()) o->destroyNow();
    }
}

void Scene::destroyNonSurvivors() {
    // A copy, since a teardown may change roots_ during the walk.
    auto roots = roots_;
    for (auto& r : roots)
        if (!r->survivesSceneChange_) r->destroyNow();
    flushDestroyQueue();
}

// Takes the roots marked to survive as well, and empties the queues without a flush.
void Scene::destroyAll() {
    auto roots = roots_;
    for (auto& r : roots) r->destroyNow();
    roots_.clear();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    routines_.clear();
}

}  // namespace engine
