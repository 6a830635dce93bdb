/*
 * Makes the render components loadable from scene files: one call registers the material and
 * picture loaders, then describes each component type to ComponentRegistry by name, with the
 * fields a scene may set. Plain settings are given as member pointers. Fields that must go through
 * a setter or turn a word into an enum value are given as functions, which return false for a
 * value they can't use and change the component only once the value has been read.
 */
#include "engine/render/RenderComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/Texture.h"

namespace engine {

void registerRenderComponents() {
    Material::registerLoader();
    Texture::registerLoader();

    ComponentRegistry::define<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("material", std::function<bool(MeshRenderer&, const DataValue&, SceneLoadContext&)>(
                               [](MeshRenderer& r, const DataValue& v, SceneLoadContext& ctx) {
                                   // Read into a local first, so a value that fails to read leaves
                                   // the renderer's present material in place. The setter is
                                   // needed because the material list is private to MeshRenderer.
                                   std::shared_ptr<Material> m;
                                   if (!FieldCodec<std::shared_ptr<Material>>::read(v, ctx, m)) return false;
                                   r.setSharedMaterial(std::move(m));
                                   return true;
                               }))
        .field("materials", std::function<bool(MeshRenderer&, const DataValue&, SceneLoadContext&)>(
                                [](MeshRenderer& r, const DataValue& v, SceneLoadContext& ctx) {
                                    // Order matters, as the position in the list is the submesh
                                    // number: with two entries and three submeshes, submeshes 1
                                    // and 2 both draw with the second entry.
                                    std::vector<std::shared_ptr<Material>> list;
                                    if (!FieldCodec<std::vector<std::shared_ptr<Material>>>::read(v, ctx, list)) return false;
                                    r.setSharedMaterials(std::move(list));
                                    return true;
                                }));

    // No fields, since the class holds no data: its presence on an object is the whole setting.
    ComponentRegistry::define<RenderGroup>("RenderGroup");

    ComponentRegistry::define<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("gradientTop", &Camera::gradientTop)
        .field("gradientBottom", &Camera::gradientBottom)
        .field("depth", &Camera::depth)
        .field("clearFlags", std::function<bool(Camera&, const DataValue&, SceneLoadContext&)>(
                                 [](Camera& c, const DataValue& v, SceneLoadContext&) {
                                     if (!v.isString()) return false;
                                     std::string s = v.asString();
                                     // The words must match exactly, case included: "gradient"
                                     // falls through to the last branch, returns false and leaves
                                     // clearFlags as it was.
                                     if (s == "SolidColor") c.clearFlags = Camera::ClearFlags::SolidColor;
                                     else if (s == "Gradient") c.clearFlags = Camera::ClearFlags::Gradient;
                                     else if (s == "Depth") c.clearFlags = Camera::ClearFlags::Depth;
                                     else if (s == "Nothing") c.clearFlags = Camera::ClearFlags::Nothing;
                                     else return false;
                                     return true;
                                 }));

    ComponentRegistry::define<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambientColor", &Light::ambientColor)
        .field("followCamera", &Light::followCamera);
}

}  // namespace engine
