#pragma once

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"

namespace engine {

// A filled rectangle with optional rounded corners and border, a picture, or both. With a
// material, the material's main colour (and texture, when there is no picture) tints it.
class Image : public Graphic {
public:
    std::shared_ptr<const Texture> sprite;
    std::shared_ptr<Material> material;
    float cornerRadius = 0.0f;  // canvas units; "control" in scene files is the theme radius
    float borderWidth = 0.0f;   // canvas units; 0: no border
    Color borderColor = Theme::current().divider;
    bool fill = true;           // false: only the border (outlined buttons)
    bool preserveAspect = false;

    // The colour drawn: this colour times the material's main colour.
    Color drawColor() const;
};

}  // namespace engine
