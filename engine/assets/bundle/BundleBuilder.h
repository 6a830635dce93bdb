#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class GameObject;
struct PreparedModel;

// Makes the scene objects of a prepared model (ModelBundle::prepare) on the main thread, as
// many as fit into the time each step() is given, so that a model of many thousands of parts
// can be made across frames. The objects are detached until the bundle is placed, so no hook
// runs on a half-made model. Dropping the builder drops what it made.
class BundleBuilder {
public:
    explicit BundleBuilder(std::unique_ptr<PreparedModel> prepared);
    ~BundleBuilder();
    BundleBuilder(const BundleBuilder&) = delete;
    BundleBuilder& operator=(const BundleBuilder&) = delete;

    // Makes objects for about `budget` (at least one node); true once every object is made.
    bool step(std::chrono::steady_clock::duration budget);
    // 0..1, by nodes made.
    float progress() const;
    // The finished main object, detached (after step() returned true, else null): what a
    // ModelBundle holds. The builder is spent.
    std::shared_ptr<GameObject> take();
    // What the objects were made from, once taken (null before): the caller may free it where
    // it costs no frame (thousands of node records).
    std::unique_ptr<PreparedModel> releasePrepared();

private:
    void make(std::size_t node, GameObject* parent);
    void finish();

    std::unique_ptr<PreparedModel> prepared_;
    std::shared_ptr<GameObject> main_;
    GameObject* holder_ = nullptr;
    std::vector<bool> wanted_;
    std::vector<GameObject*> made_;
    std::size_t nextRoot_ = 0;
    std::size_t next_ = 0;
    bool finished_ = false;
};

}  // namespace engine
