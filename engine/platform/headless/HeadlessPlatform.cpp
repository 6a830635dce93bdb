/*
 * Stands in for a real display in tests and headless runs: polling leaves the input as it was, and
 * landscape is the stored portrait size swapped.
 */
#include "engine/platform/headless/HeadlessPlatform.h"

#include "engine/core/Log.h"

namespace engine {

HeadlessPlatform::HeadlessPlatform(const PlatformOptions& options) : PlatformBase(options) {}

void HeadlessPlatform::pollEvents(InputState&) {}

glm::ivec2 HeadlessPlatform::screenSize() const {
    return orientation_ == Orientation::Portrait ? portraitSize_ : glm::ivec2(portraitSize_.y, portraitSize_.x);
}

void HeadlessPlatform::openAddress(const std::string& address) { Log::line("[Platform] Open address: " + address); }

}  // namespace engine
