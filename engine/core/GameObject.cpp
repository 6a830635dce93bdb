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

// Depth-first, in tree order, over active objects only.
GameObject* findActive(const std::vector<std::shared_ptr<GameObject>>& objects,
                       const std::function<bool(GameObject&)>& match) {
    for (const auto& o : objects) {
        if (!o->activeSelf()) continue;
        if (match(*o)) return o.get();
        if (GameObject* found = findActive(o->children(), match)) return found;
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
    for (const auto& o : objects) {
        if (!o->activeSelf()) continue;
        if (o->compareTag(tag)) out.push_back(o.get());
        collectActive(o->children(), tag, out);
    }
}

std::shared_ptr<GameObject> copyTree(const GameObject& original, CopyContext& ctx) {
    auto copy = std::make_shared<GameObject>(original.name());
    copy->setTag(original.tag());
    copy->setActive(original.activeSelf());
    copy->transform().copyLocalFrom(original.transform());
    ctx.add(&original, copy.get());
    for (const auto& c : original.components()) {
        std::shared_ptr<Component> cc;
        cc = ComponentRegistry::copy(*c);
        if (!cc) {
            Log::line("[GameObject] Could not copy component " + c->typeName() + " of " + original.name() + ".");
            continue;
        }
        ctx.add(c.get(), cc.get());
        Component::Hooks hooks = c->hooks();
        std::string typeName = c->typeName();
        copy->addComponent(std::move(cc), std::move(typeName), hooks, nullptr);
    }
    for (const auto& child : original.children()) {
        auto childCopy = copyTree(*child, ctx);
        childCopy->setParent(copy.get(), false);
    }
    return copy;
}

void remapTree(GameObject& copy, const CopyContext& ctx) {
    for (const auto& c : copy.components()) c->remapReferences(ctx);
    for (const auto& child : copy.children()) remapTree(*child, ctx);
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

GameObject::~GameObject() = default;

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
    if (newParent == this || (newParent && newParent->isDescendantOf(*this))) {
        Log::line("[GameObject] Cannot move " + name_ + " under itself.");
        return;
    }
    const glm::vec3 worldPos = transform_.position();
    const glm::quat worldRot = transform_.rotation();
    const glm::vec3 worldScale = transform_.lossyScale();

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
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool GameObject::survivesSceneChange() const {
    const GameObject* r = this;
    while (r->parent_) r = r->parent_;
    return r->survivesSceneChange_;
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
    // Children first, so that a component's teardown still finds its parent.
    auto kids = children_;
    for (auto& child : kids) child->destroyNow();
    auto comps = components_;
    for (auto& c : comps) {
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
    // Release: from the parent's list, or from the scene's roots.
    std::shared_ptr<GameObject> keepAlive;
    if (parent_) {
        auto& list = parent_->children_;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
        if (it != list.end()) {
            keepAlive = *it;
            list.erase(it);
        }
        parent_ = nullptr;
    } else if (scene_) {
        keepAlive = scene_->detachRoot(*this);
    }
    scene_ = nullptr;
}

void GameObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->setSceneRecursive(scene);
}

void GameObject::awakeIfReady() {
    if (!scene_ || scene_->loading() || !activeInHierarchy()) return;
    auto comps = components_;
    for (auto& c : comps)
        if (!c->awoken_ && !c->destroyed_) scene_->awaken(*c);
    auto kids = children_;
    for (auto& child : kids)
        if (child->active_) child->awakeIfReady();
}

GameObject* GameObject::find(std::string_view nameOrPath) {
    Scene* scene = Scene::current();
    return scene ? findAmong(scene->roots(), nameOrPath) : nullptr;
}

GameObject* GameObject::findInSubtree(std::string_view nameOrPath) {
    return findAmong({shared_from_this()}, nameOrPath);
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
