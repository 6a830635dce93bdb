/*
 * Turns component classes into table entries that work through plain Component references. define
 * adds an entry and returns a Builder, whose field and op calls append lambdas that cast back to
 * the concrete class. Field lambdas take a file value and write it into the component; operation
 * lambdas turn an OpArg into the parameter type with argAs and call the method. Events find an
 * entry by type name and run its operations through call.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/OpArg.h"

namespace engine {

// The component types that scene files may name: how each is created and copied, its fields
// (read from the file) and its bindable public operations (targets of UI events).
// Each module registers its types once at start-up (see the register*Components functions).
class ComponentRegistry {
public:
    struct Field {
        std::string name;
        std::function<bool(Component&, const DataValue&, SceneLoadContext&)> read;
    };
    struct Operation {
        std::string name;
        std::function<void(Component&, const OpArg&)> call;
    };
    struct Type {
        std::string name;
        // std::type_index has no default constructor, so void stands in until a real type is set;
        // without it Type could not be default-constructed.
        std::type_index type = typeid(void);
        std::function<Component&(GameObject&)> addTo;
        std::vector<Field> fields;
        std::vector<Operation> operations;

        const Field* field(std::string_view n) const;
        const Operation* operation(std::string_view n) const;
    };

    template <class T>
    class Builder {
    public:
        // Writes straight into the given Type through a reference, so the builder is usable only
        // while that entry stays where it is.
        explicit Builder(Type& type) : type_(type) {}
        template <class V>
        Builder& field(std::string name, V T::*member) {
            // The cast to T is unchecked: the entry must be used only with a component that really
            // is a T. FieldCodec is chosen by the member's type, so a type without a
            // specialisation fails to compile here.
            type_.fields.push_back({std::move(name), [member](Component& c, const DataValue& v, SceneLoadContext& ctx) {
                                        return FieldCodec<V>::read(v, ctx, static_cast<T&>(c).*member);
                                    }});
            return *this;
        }
        // A field read by the type's own code (enums, derived settings).
        Builder& field(std::string name, std::function<bool(T&, const DataValue&, SceneLoadContext&)> read) {
            type_.fields.push_back({std::move(name), [read](Component& c, const DataValue& v, SceneLoadContext& ctx) {
                                        return read(static_cast<T&>(c), v, ctx);
                                    }});
            return *this;
        }
        Builder& op(std::string name, void (T::*fn)()) {
            // The argument is dropped, so a method without parameters can be bound to an event
            // that carries a value.
            type_.operations.push_back({std::move(name), [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
            return *this;
        }
        // Reference and const are stripped from the parameter type first, so a method taking const
        // std::string& is served by argAs<std::string>.
        template <class A>
        Builder& op(std::string name, void (T::*fn)(A)) {
            using Arg = std::remove_cvref_t<A>;
            type_.operations.push_back({std::move(name), [fn](Component& c, const OpArg& a) {
                                            (static_cast<T&>(c).*fn)(argAs<Arg>(a));
                                        }});
            return *this;
        }

    private:
        Type& type_;
    };

    template <class T>
    static Builder<T> define(std::string name) {
        Type& t = add(std::move(name), typeid(T));
        // The lambda holds its own copy of the name. The reference to the component is taken
        // before the move, because c is empty afterwards.
        t.addTo = [name = t.name](GameObject& o) -> Component& {
            auto c = std::make_shared<T>();
            T& ref = *c;
            o.addComponent(std::move(c), name, hooksOf<T>(), &copyComponent<T>);
            return ref;
        };
        return Builder<T>(t);
    }

    // Callers must test the result for null before using it, as Event does.
    static const Type* find(std::string_view name);
    static const std::string* nameOf(const std::type_info& type);
    static std::shared_ptr<Component> copy(const Component& original);
    // Calls a bindable operation by name; false (with a log line) when the type has none so named.
    static bool call(Component& component, std::string_view operation, const OpArg& arg);

    // Converts instead of failing: a float 2.9 becomes 2 for an int parameter and "2.900000" for a
    // string. A bool parameter accepts only a bool, so the number 1 gives false. An argument with
    // no matching alternative gives an empty or zero value.
    template <class A>
    static A argAs(const OpArg& a) {
        if constexpr (std::is_same_v<A, std::string>) {
            if (auto* s = std::get_if<std::string>(&a)) return *s;
            if (auto* f = std::get_if<float>(&a)) return std::to_string(*f);
            if (auto* b = std::get_if<bool>(&a)) return *b ? "True" : "False";
            if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
            return {};
        } else if constexpr (std::is_same_v<A, bool>) {
            if (auto* b = std::get_if<bool>(&a)) return *b;
            return false;
        } else {
            if (auto* f = std::get_if<float>(&a)) return static_cast<A>(*f);
            if (auto* i = std::get_if<int>(&a)) return static_cast<A>(*i);
            if (auto* b = std::get_if<bool>(&a)) return static_cast<A>(*b);
            return A{};
        }
    }

private:
    static Type& add(std::string name, std::type_index type);
};

}  // namespace engine
