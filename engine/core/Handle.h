#pragma once

#include <memory>

namespace engine {

// A weak reference to an engine-owned object (a scene object or a component). It reads as none
// once the object is destroyed, so a stale reference can be tested instead of followed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    explicit Handle(std::weak_ptr<T> ref) : ref_(std::move(ref)) {}
    template <class U>
    Handle(const Handle<U>& other) : ref_(other.weak()) {}

    T* get() const { return ref_.expired() ? nullptr : ref_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !ref_.expired(); }
    bool operator==(const Handle& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

    const std::weak_ptr<T>& weak() const { return ref_; }
    void reset() { ref_.reset(); }

private:
    std::weak_ptr<T> ref_;
};

}  // namespace engine
