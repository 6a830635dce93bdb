#pragma once

#include <glm/glm.hpp>

#include "engine/render/ShaderProgram.h"

struct ImDrawData;

namespace engine {

// Draws Dear ImGui's draw data with our own GL code (GL 3.3 core / GLES 3.0 shaders), into
// whatever framebuffer is bound. Draw-list callbacks run in place and the state is set again
// after each (3D content under UI elements).
class UiGlBackend {
public:
    UiGlBackend() = default;
    ~UiGlBackend();
    UiGlBackend(const UiGlBackend&) = delete;
    UiGlBackend& operator=(const UiGlBackend&) = delete;

    bool init();
    // An RGBA8 texture for the font atlas; returns its GL name.
    unsigned uploadAtlas(const unsigned char* rgba, int width, int height);
    void render(const ImDrawData& data, glm::ivec2 size);

private:
    void setUpState(glm::ivec2 size);
    ShaderProgram program_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
};

}  // namespace engine
