/*
 * Turns JSON text into detached object trees plus a list of errors. parse() picks the top-level
 * objects, and buildObject() makes each one from a template or from nothing, then applies its own
 * values, components, overrides and children, calling itself for the children. Mistakes are
 * gathered in the load context while the work goes on, so a result can hold both objects and
 * errors. Work deferred in that context runs once all the roots are built.
 */
#include "engine/core/SceneFile.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataValue.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoadContext.h"

namespace engine {
namespace {

using json = nlohmann::ordered_json;  // fields are applied in the order the file gives them

// On failure out may be half written: [1, "x", 3] sets the first number and then returns false.
// Callers use it only after true.
bool readVec3(const json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

void applyFields(Component& component, const ComponentRegistry::Type& type, const json& entry,
                 SceneLoadContext& ctx, const std::string& objectName) {
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        // These keys are handled elsewhere: "type" chose the component, and the others belong to
        // the object when the entry is an override. A component field with one of these names
        // therefore cannot be set from a file.
        if (it.key() == "type" || it.key() == "path" || it.key() == "name" || it.key() == "active") continue;
        if (it.key() == "enabled") {  // every component can start switched off
            if (it.value().is_boolean()) component.setEnabled(it.value().get<bool>());
            else ctx.error(objectName, "\"enabled\" of " + type.name + " must be true or false");
            continue;
        }
        const auto* field = type.field(it.key());
        // A wrong field is reported and passed over; the rest of the entry still applies.
        if (!field) {
            ctx.error(objectName, "component " + type.name + " has no field \"" + it.key() + "\"");
            continue;
        }
        if (!field->read(component, DataValue(&it.value()), ctx))
            ctx.error(objectName, "field " + type.name + "." + it.key() + " cannot take " + it.value().dump());
    }
}

void applyComponents(GameObject& object, const json& list, SceneLoadContext& ctx) {
    if (!list.is_array()) {
        ctx.error(object.name(), "\"components\" must be a list");
        return;
    }
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            ctx.error(object.name(), "a component entry needs a \"type\"");
            continue;
        }
        std::string typeName = entry["type"].get<std::string>();
        const auto* type = ComponentRegistry::find(typeName);
        if (!type) {
            ctx.error(object.name(), "unknown component type \"" + typeName + "\"");
            continue;
        }
        // A component already there, from the template or an earlier entry, takes the new fields
        // instead of getting a twin. Fields the entry leaves out keep their values.
        Component* component = object.getComponent(typeName);
        if (!component) component = &type->addTo(object);
        applyFields(*component, *type, entry, ctx, object.name());
    }
}

// Returns nullptr when the entry is no object, its name is not a text or its template cannot be
// loaded. Other mistakes are reported and leave the value as it was.
std::shared_ptr<GameObject> buildObject(const json& j, SceneLoadContext& ctx) {
    if (!j.is_object()) {
        ctx.error("?", "an object must be a JSON object");
        return nullptr;
    }
    if (j.contains("name") && !j["name"].is_string()) {
        ctx.error("?", "\"name\" must be a text");
        return nullptr;
    }
    std::string name = j.value("name", std::string("GameObject"));
    std::shared_ptr<GameObject> object;
    if (j.contains("template")) {
        std::string path = j["template"].is_string() ? j["template"].get<std::string>() : std::string();
        auto tmpl = Resources::loadTemplate(path);
        if (!tmpl) {
            ctx.error(name, "template \"" + path + "\" not found");
            return nullptr;
        }
        // The template is shared by everyone who loads its path, so the changes below go to a new
        // instance.
        object = GameObject::instantiateDetached(*tmpl);
        // Only a name the file gives replaces the template's own; the fallback "GameObject" must
        // not.
        if (j.contains("name")) object->setName(name);
    } else {
        object = GameObject::createDetached(name);
    }
    static const std::vector<std::string> known = {"name", "tag", "active", "position", "rotation", "scale",
                                                    "template", "components", "overrides", "children"};
    // Unknown keys, such as a misspelt "postion", are reported but do not stop the object from
    // being built.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            ctx.error(name, "unknown key \"" + it.key() + "\"");

    if (j.contains("tag")) {
        if (j["tag"].is_string()) object->setTag(j["tag"].get<std::string>());
        else ctx.error(name, "\"tag\" must be a text");
    }
    if (j.contains("active")) {
        if (j["active"].is_boolean()) object->setActive(j["active"].get<bool>());
        else ctx.error(name, "\"active\" must be true or false");
    }
    glm::vec3 v;
    if (j.contains("position")) {
        if (readVec3(j["position"], v)) object->transform().setLocalPosition(v);
        else ctx.error(name, "\"position\" must be [x, y, z]");
    }
    if (j.contains("rotation")) {
        if (readVec3(j["rotation"], v)) object->transform().setLocalEulerAngles(v);
        else ctx.error(name, "\"rotation\" must be [x, y, z] in degrees");
    }
    if (j.contains("scale")) {
        if (readVec3(j["scale"], v)) object->transform().setLocalScale(v);
        else ctx.error(name, "\"scale\" must be [x, y, z]");
    }
    // The order counts: components come first, then overrides, then children. An override path can
    // reach the objects a template brought along, but not those listed under "children" here,
    // which are not attached yet.
    if (j.contains("components")) applyComponents(*object, j["components"], ctx);
    if (j.contains("overrides") && !j["overrides"].is_array()) ctx.error(name, "\"overrides\" must be a list");
    if (j.contains("overrides") && j["overrides"].is_array()) {
        for (const auto& o : j["overrides"]) {
            if (!o.is_object() || (o.contains("path") && !o["path"].is_string())) {
                ctx.error(name, "an override must be an object with a text \"path\"");
                continue;
            }
            std::string path = o.value("path", std::string());
            // Without a path the override is for the object itself.
            GameObject* target = path.empty() ? object.get() : object->findChild(path);
            if (!target) {
                ctx.error(name, "override path \"" + path + "\" not found");
                continue;
            }
            if (o.contains("name") && o["name"].is_string()) target->setName(o["name"].get<std::string>());
            if (o.contains("active") && o["active"].is_boolean()) target->setActive(o["active"].get<bool>());
            // Wrapped in a list of one, the override goes through the same code as "components",
            // so it changes the target's component or adds it if there is none.
            if (o.contains("type")) applyComponents(*target, json::array({o}), ctx);
        }
    }
    if (j.contains("children") && !j["children"].is_array()) ctx.error(name, "\"children\" must be a list");
    if (j.contains("children") && j["children"].is_array()) {
        for (const auto& c : j["children"]) {
            auto child = buildObject(c, ctx);
            // A child that could not be built is left out; its siblings and the parent stay.
            if (child) child->setParent(object.get(), false);
        }
    }
    return object;
}

}  // namespace

SceneFile::Result SceneFile::parse(std::string_view text, const std::string& fileLabel) {
    Result result;
    // The last argument turns exceptions off: bad text gives a discarded value instead.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        result.errors.push_back(fileLabel + ": not valid JSON");
        return result;
    }
    SceneLoadContext ctx(fileLabel);
    // The pointers lead into doc, which must stay alive and unchanged until the loop below is
    // done.
    std::vector<const json*> objects;
    // A list under "objects" wins; if that key holds something else, "object" is tried. A document
    // that is not a JSON object, such as [1, 2], contains neither key and ends in the error.
    if (doc.contains("objects") && doc["objects"].is_array()) {
        for (const auto& o : doc["objects"]) objects.push_back(&o);
    } else if (doc.contains("object")) {
        objects.push_back(&doc["object"]);
    } else {
        result.errors.push_back(fileLabel + ": needs \"objects\" (a scene) or \"object\" (a template)");
        return result;
    }
    for (const json* o : objects) {
        std::shared_ptr<GameObject> root;
        try {
            root = buildObject(*o, ctx);
        } catch (const std::exception& e) {
            // A value of a shape no check above foresaw: that object is left out, said so.
            ctx.error("?", std::string("an object cannot be read: ") + e.what());
            continue;
        }
        if (!root) continue;
        // The context keeps a plain pointer. Moving root into the result hands over ownership but
        // does not move the object, so the pointer stays good.
        ctx.addRoot(root.get());
        result.roots.push_back(std::move(root));
    }
    // Waits until the last root is in place, so that deferred work can reach objects from anywhere
    // in the file.
    ctx.runDeferred();
    // Copied after the deferred work, so that its errors are included; the list was still empty
    // here, because the earlier failures return at once.
    result.errors = ctx.errors();
    return result;
}

SceneFile::Result SceneFile::load(const std::filesystem::path& file) {
    // Binary mode passes the bytes on without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Result r;
        r.errors.push_back(file.string() + ": cannot be read");
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The path doubles as the label that error messages carry.
    return parse(ss.str(), file.string());
}

}  // namespace engine
