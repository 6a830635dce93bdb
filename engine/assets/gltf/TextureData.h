#pragma once

namespace engine::assets {

// A texture: an image plus how it is sampled. Wrap and filter values are the glTF (GL) enums;
// -1 means the file left the filter unset.
struct TextureData {
    int image = -1;        // index into ModelData::images, -1: none
    int wrapS = 10497;     // GL_REPEAT
    int wrapT = 10497;
    int minFilter = -1;
    int magFilter = -1;
};

}  // namespace engine::assets
