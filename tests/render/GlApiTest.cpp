// The suite runs once on desktop GL 3.3 and once on OpenGL ES 3 (PV_GLES=1): the context it
// draws on must be the API it was asked for, or the second run proves nothing.
#include <cstdlib>
#include <string>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "tests/render/RenderTestPlatform.h"

TEST(GlApi, TheContextIsTheApiTheRunAskedFor) {
    rendertest::platform();
    const char* asked = std::getenv("PV_GLES");
    const bool gles = asked && *asked && *asked != '0';
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(!epoxy_is_desktop_gl(), gles) << version;
    EXPECT_GE(epoxy_gl_version(), gles ? 30 : 33) << version;
}
