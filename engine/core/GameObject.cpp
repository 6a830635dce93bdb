#include "engine/core/GameObject.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <functional>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/CopyContext.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

std::atomic<std::uint64_t> nextId{1};

std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Follows the path below `from` through active children only; from itself must match parts[0].
GameObject* matchActivePath(GameObject& from, const std::vector<std::string_view>& parts) {
    if (!from.activeSelf() || from.name() != parts[0]) return nullptr;
    GameObject* at = &from;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        GameObject* next = nullptr;
        for (const auto& child : at->children())
            if (child->activeSelf() && child->name() == parts[i]) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// Depth-first, in tree order, over active objects only. Walks with a stack of its own: a part
// tree may be far deeper than the thread's stack could follow.
GameObject* findActive(const std::vector<std::shared_ptr<GameObject>>& objects,
                       const std::function<bool(GameObject&)>& match) {
    std::vector<GameObject*> stack;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf()) continue;
        if (match(*o)) return o;
        const auto& kids = o->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

// By name, or by a path of names ("/A/B": A is one of the roots; "A/B": A may be any object).
GameObject* findAmong(const std::vector<std::shared_ptr<GameObject>>& roots, std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') == std::string_view::npos)
        return findActive(roots, [&](GameObject& o) { return o.name() == nameOrPath; });
    auto parts = splitPath(nameOrPath);
    if (parts.empty()) return nullptr;
    if (nameOrPath.front() == '/') {
        for (const auto& r : roots)
            if (GameObject* hit = matchActivePath(*r, parts)) return hit;
        return nullptr;
    }
    GameObject* result = nullptr;
    findActive(roots, [&](GameObject& o) {
        if (!o.activeInHierarchy()) return false;
        result = matchActivePath(o, parts);
        return result != nullptr;
    });
    return result;
}

void collectActive(const std::vector<std::shared_ptr<GameObject>>& objects, std::string_view tag,
                   std::vector<GameObject*>& out) {
    findActive(objects, [&](GameObject& o) {
        if (o.compareTag(tag)) out.push_back(&o);
        return false;
    });
}

void remapTree(GameObject& copy, const CopyContext& ctx) {
    copy.visitSubtree([&](GameObject& o) {
        for (const auto& c : o.components()) c->remapReferences(ctx);
    });
}

}  // namespace

Handle<GameObject> CopyContext::map(const Handle<GameObject>& original) const {
    GameObject* o = original.get();
    if (!o) return {};
    return map(o)->handle();
}

std::string componentTypeName(const std::type_info& type) {
    if (const std::string* registered = ComponentRegistry::nameOf(type)) return *registered;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

GameObject::GameObject(std::string name) : name_(std::move(name)), id_(nextId++), transform_(*this) {}

GameObject::~GameObject() {
    // Children are released one level at a time from here, not by nested destructors, so a
    // deep tree never runs out of stack while it goes.
    std::vector<std::shared_ptr<GameObject>> pending = std::move(children_);
    while (!pending.empty()) {
        std::shared_ptr<GameObject> o = std::move(pending.back());
        pending.pop_back();
        o->parent_ = nullptr;
        if (o.use_count() == 1)
            for (auto& child : o->children_) pending.push_back(std::move(child));
        o->children_.clear();
    }
}

std::shared_ptr<GameObject> GameObject::copyTree(const GameObject& original, CopyContext& ctx) {
    // Sized up front: the maps of originals to copies then fill without rehashing.
    std::size_t objects = 0, components = 0;
    {
        std::vector<const GameObject*> walk{&original};
        while (!walk.empty()) {
            const GameObject* o = walk.back();
            walk.pop_back();
            ++objects;
            components += o->components_.size();
            for (const auto& child : o->children_) walk.push_back(child.get());
        }
    }
    ctx.reserve(objects, components);
    auto copyOne = [&ctx](const GameObject& from) {
        auto copy = std::make_shared<GameObject>(from.name());
        copy->setTag(from.tag());
        copy->setActive(from.activeSelf());
        copy->transform().copyLocalFrom(from.transform());
        ctx.add(&from, copy.get());
        copy->components_.reserve(from.components_.size());
        for (const auto& c : from.components()) {
            std::shared_ptr<Component> cc = ComponentRegistry::copy(*c);
            if (!cc) {
                Log::line("[GameObject] Could not copy component " + c->typeName() + " of " + from.name() + ".");
                continue;
            }
            ctx.add(c.get(), cc.get());
            Component::Hooks hooks = c->hooks();
            std::string typeName = c->typeName();
            copy->addComponent(std::move(cc), std::move(typeName), hooks, nullptr);
        }
        return copy;
    };
    // Top-down with a stack of its own: the copies are detached, so each child is simply
    // appended to its parent's list (no placement to keep, no cycle to look for).
    auto root = copyOne(original);
    std::vector<std::pair<const GameObject*, GameObject*>> stack{{&original, root.get()}};
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        to->children_.reserve(from->children_.size());
        for (const auto& child : from->children_) {
            auto childCopy = copyOne(*child);
            childCopy->parent_ = to;
            to->children_.push_back(std::move(childCopy));
        }
        for (std::size_t i = from->children_.size(); i-- > 0;) stack.emplace_back(from->children_[i].get(), to->children_[i].get());
    }
    return root;
}

GameObject& GameObject::create(std::string name) {
    Scene* scene = Scene::current();
    auto object = std::make_shared<GameObject>(std::move(name));
    GameObject& ref = *object;
    if (scene)
        scene->addRoot(std::move(object));
    else
        Log::line("[GameObject] No running scene for " + ref.name() + ".");
    return ref;
}

std::shared_ptr<GameObject> GameObject::createDetached(std::string name) {
    return std::make_shared<GameObject>(std::move(name));
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active) awakeIfReady();
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots() : children_);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
    if (it == list.end()) return;
    auto self = *it;
    list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

bool GameObject::isDescendantOf(const GameObject& ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ && (newParent || scene_)) return;
    // Only an object with children can have the new parent below it: a leaf skips the walk up.
    if (newParent == this || (newParent && !children_.empty() && newParent->isDescendantOf(*this))) {
        Log::line("[GameObject] Cannot move " + name_ + " under itself.");
        return;
    }
    glm::vec3 worldPos(0.0f), worldScale(1.0f);
    glm::quat worldRot(1.0f, 0.0f, 0.0f, 0.0f);
    if (worldPositionStays) {
        worldPos = transform_.position();
        worldRot = transform_.rotation();
        worldScale = transform_.lossyScale();
    }

    // Take ownership away from the old place.
    std::shared_ptr<GameObject> self;
    if (parent_) {
        auto& list = parent_->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
        self = *it;
        list.erase(it);
    } else if (scene_) {
        self = scene_->detachRoot(*this);
    } else {
        self = shared_from_this();  // a detached root: its holder keeps it alive meanwhile
    }

    Scene* targetScene = newParent ? newParent->scene_ : (scene_ ? scene_ : Scene::current());
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(self);
    else if (targetScene)
        targetScene->addRoot(self);

    if (worldPositionStays) {
        if (newParent) {
            const Transform& pt = newParent->transform_;
            transform_.localPosition_ = pt.inverseTransformPoint(worldPos);
            transform_.localRotation_ = glm::normalize(glm::inverse(pt.rotation()) * worldRot);
            glm::vec3 ps = pt.lossyScale();
            transform_.localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                               ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                               ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
        } else {
            transform_.localPosition_ = worldPos;
            transform_.localRotation_ = worldRot;
            transform_.localScale_ = worldScale;
        }
    }
    transform_.markWorldDirty();
    if (scene_ != targetScene) setSceneRecursive(targetScene);
    awakeIfReady();
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* at = this;
    for (auto part : splitPath(path)) {
        const GameObject* next = nullptr;
        for (const auto& child : at->children_)
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::path() const {
    std::vector<const std::string*> names;
    for (const GameObject* o = this; o; o = o->parent_) names.push_back(&o->name_);
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) out += '/';
        out += **it;
    }
    return out;
}


Component& GameObject::addComponent(std::shared_ptr<Component> component, std::string typeName,
                                    Component::Hooks hooks, std::shared_ptr<Component> (*copier)(const Component&)) {
    Component& ref = *component;
    ref.owner_ = this;
    ref.typeName_ = std::move(typeName);
    ref.hooks_ = hooks;
    if (copier) ref.copier_ = copier;
    ref.id_ = nextId++;
    components_.push_back(std::move(component));
    if (scene_ && !scene_->loading() && activeInHierarchy()) scene_->awaken(ref);
    return ref;
}

Component* GameObject::getComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

void GameObject::removeComponent(Component& component) {
    if (scene_) {
        scene_->queueDestroy(component);
        return;
    }
    auto it = std::find_if(components_.begin(), components_.end(), [&](const auto& c) { return c.get() == &component; });
    if (it != components_.end()) components_.erase(it);
}

void GameObject::destroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    if (object.scene_)
        object.scene_->queueDestroy(object);
    else
        object.destroyNow();
}

void GameObject::destroyNow() {
    // Children first, in order, so that a component's teardown still finds its parent: a
    // post-order walk with a stack of its own. Each object leaves its parent's list when all its
    // children are done (one clear, not one search a child). The children of each object are
    // taken as they are when the walk reaches it; those lists live one after another in a single
    // buffer that grows and shrinks with the stack, so a large subtree costs no allocation per object.
    struct Step {
        std::shared_ptr<GameObject> object;
        std::size_t begin;  // its first child in `kids`
        std::size_t next;   // the next of its children to walk
        std::size_t end;    // one past its last child
    };
    std::vector<std::shared_ptr<GameObject>> kids;
    std::vector<Step> stack;
    std::vector<std::shared_ptr<Component>> scratch;
    auto reach = [&](std::shared_ptr<GameObject> object) {
        const std::size_t begin = kids.size();
        kids.insert(kids.end(), object->children_.begin(), object->children_.end());
        stack.push_back(Step{std::move(object), begin, begin, kids.size()});
    };
    reach(shared_from_this());
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.next < top.end) {
            reach(std::move(kids[top.next++]));
            continue;
        }
        std::shared_ptr<GameObject> done = std::move(top.object);
        kids.resize(top.begin);  // its children's entries, all moved out by now
        stack.pop_back();
        done->tearDown(stack.empty(), scratch);
    }
}

void GameObject::tearDown(bool leaveParent, std::vector<std::shared_ptr<Component>>& scratch) {
    children_.clear();  // all torn down already; released here, one level at a time
    scratch.assign(components_.begin(), components_.end());
    for (auto& c : scratch) {
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        if (scene_) scene_->stopRoutines(*c);
        if (c->awoken_) {
            try {
                c->onDestroy();
            } catch (const std::exception& e) {
                Log::line("[GameObject] Error while destroying " + c->typeName() + ": " + e.what());
            }
        }
    }
    scratch.clear();
    // Release: from the parent's list, or from the scene's roots. Below the top of the walk the
    // parent clears its whole list once its children are done.
    std::shared_ptr<GameObject> keepAlive;
    if (parent_) {
        if (leaveParent) {
            auto& list = parent_->children_;
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
            if (it != list.end()) {
                keepAlive = *it;
                list.erase(it);
            }
        }
        parent_ = nullptr;
    } else if (scene_) {
        keepAlive = scene_->detachRoot(*this);
    }
    scene_ = nullptr;
}

void GameObject::setSceneRecursive(Scene* scene) {
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->scene_ = scene;
        for (auto& child : o->children_) stack.push_back(child.get());
    }
}

void GameObject::awakeIfReady() {
    if (!scene_ || scene_->loading() || !activeInHierarchy()) return;
    // Depth-first in tree order; only active children carry on (their ancestors are active).
    Scene* scene = scene_;
    std::vector<std::shared_ptr<GameObject>> stack{shared_from_this()};
    std::vector<std::shared_ptr<Component>> comps;  // one buffer for every object's snapshot
    while (!stack.empty()) {
        std::shared_ptr<GameObject> o = std::move(stack.back());
        stack.pop_back();
        if (o->scene_ != scene) continue;  // moved away by an awake hook meanwhile
        // A snapshot only where some hook is due: a model switched on again has none left.
        if (std::any_of(o->components_.begin(), o->components_.end(), [](const auto& c) { return !c->awoken_ && !c->destroyed_; })) {
            comps.assign(o->components_.begin(), o->components_.end());
            for (auto& c : comps)
                if (!c->awoken_ && !c->destroyed_) scene->awaken(*c);
            comps.clear();
        }
        const auto& kids = o->children_;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if ((*it)->active_) stack.push_back(*it);
    }
}

GameObject* GameObject::find(std::string_view nameOrPath) {
    Scene* scene = Scene::current();
    return scene ? findAmong(scene->roots(), nameOrPath) : nullptr;
}

GameObject* GameObject::findInSubtree(std::string_view nameOrPath) {
    return findAmong({shared_from_this()}, nameOrPath);
}

GameObject* GameObject::findIncludingInactive(std::string_view name) {
    Scene* scene = Scene::current();
    if (!scene) return nullptr;
    GameObject* hit = nullptr;
    for (const auto& root : scene->roots()) {
        const bool walkedThrough = root->visitSubtree([&](GameObject& o) {
            if (o.name() != name) return Walk::Into;
            hit = &o;
            return Walk::Stop;
        });
        if (!walkedThrough) break;
    }
    return hit;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    Scene* scene = Scene::current();
    if (!scene) return nullptr;
    return findActive(scene->roots(), [&](GameObject& o) { return o.tag_ == tag; });
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    if (Scene* scene = Scene::current()) collectActive(scene->roots(), tag, out);
    return out;
}

std::shared_ptr<GameObject> GameObject::instantiateDetached(const GameObject& original) {
    CopyContext ctx;
    auto copy = copyTree(original, ctx);
    remapTree(*copy, ctx);
    return copy;
}

GameObject& GameObject::instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    CopyContext ctx;
    auto copy = copyTree(original, ctx);
    remapTree(*copy, ctx);
    GameObject& ref = *copy;
    if (parent) {
        copy->setParent(parent, worldPositionStays);
    } else if (Scene* scene = Scene::current()) {
        scene->addRoot(copy);
        ref.setSceneRecursive(scene);
        ref.awakeIfReady();
    } else {
        Log::line("[GameObject] No running scene for the copy of " + original.name() + ".");
    }
    return ref;
}

}  // namespace engine
