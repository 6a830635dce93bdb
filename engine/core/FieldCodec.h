#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/DataValue.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneLoadContext.h"

namespace engine {

class GameObject;

// Reads one field value of a scene file into a component member. Modules add specialisations for
// their own types (materials, pictures, fonts). Returns false when the value has the wrong shape.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static bool read(const DataValue& v, SceneLoadContext&, bool& out) {
        if (!v.isBool()) return false;
        out = v.asBool();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(const DataValue& v, SceneLoadContext&, T& out) {
        if (!v.isNumber()) return false;
        out = static_cast<T>(v.asNumber());
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool read(const DataValue& v, SceneLoadContext&, std::string& out) {
        if (!v.isString()) return false;
        out = v.asString();
        return true;
    }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static bool read(const DataValue& v, SceneLoadContext&, glm::vec<N, float, glm::defaultp>& out) {
        if (!v.isArray() || v.size() != N) return false;
        for (int i = 0; i < N; ++i) {
            if (!v[i].isNumber()) return false;
            out[i] = static_cast<float>(v[i].asNumber());
        }
        return true;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, std::vector<T>& out) {
        if (!v.isArray()) return false;
        out.clear();
        for (std::size_t i = 0; i < v.size(); ++i) {
            T item{};
            if (!FieldCodec<T>::read(v[i], ctx, item)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
};

// An object reference: the object's path in the file (or its name in the running scene).
template <>
struct FieldCodec<Handle<GameObject>> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, Handle<GameObject>& out);
};

// An event: a list of {"target": path, "component": type (optional), "op": name, "arg": value (optional)}.
template <>
struct FieldCodec<Event> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, Event& out);
};

}  // namespace engine
