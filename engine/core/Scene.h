#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Component;

// The running world: its root objects, and the lists the frame loop walks (starts, updates,
// fixed steps, GUI events, routines, the destroy queue). There is one running scene at a time;
// a scene change replaces its content and keeps the roots marked to survive.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* current() { return current_; }

    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }

    void addRoot(std::shared_ptr<GameObject> object);
    std::shared_ptr<GameObject> detachRoot(GameObject& object);

    // While loading, creation hooks wait, so that every object of the file exists before any runs.
    void beginLoad(std::string name);
    void endLoad();
    bool loading() const { return loading_; }

    // Called by GameObject: a component is now in this scene with its object active.
    void awaken(Component& component);

    // Frame steps (see Engine.h).
    void runStarts();
    void runFixedUpdates();
    void runUpdates();
    void runGUI();
    void runRoutines();
    void runEndOfFrameRoutines();
    void queueDestroy(GameObject& object);
    void queueDestroy(Component& component);
    void flushDestroyQueue();

    // Destroys every root not marked to survive, at once (scene change, shutdown).
    void destroyNonSurvivors();
    void destroyAll();

    void addRoutine(Component& owner, Routine routine);
    void stopRoutines(const Component& owner);
    std::size_t routineCount() const;

private:
    static inline Scene* current_ = nullptr;
    struct RunningRoutine {
        std::weak_ptr<Component> owner;
        const Component* ownerKey;
        Routine routine;
        bool stopped = false;
    };
    template <class F>
    void forEachLive(std::vector<std::weak_ptr<Component>>& list, F&& f);
    void resumeWhere(bool endOfFrame);

    std::string name_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    bool loading_ = false;
    std::vector<std::weak_ptr<Component>> pendingStart_;
    std::vector<std::weak_ptr<Component>> updates_;
    std::vector<std::weak_ptr<Component>> fixedUpdates_;
    std::vector<std::weak_ptr<Component>> guis_;
    std::vector<RunningRoutine> routines_;
    std::vector<std::weak_ptr<GameObject>> destroyQueue_;
    std::vector<std::weak_ptr<Component>> componentDestroyQueue_;
};

}  // namespace engine
