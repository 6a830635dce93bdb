/*
 * Holds the one look in use and publishes its colours by name. The instance is a function-local
 * static, built on first call, so it can be read during static initialisation; before use() it
 * carries the struct's defaults. use() copies into that same object, so references from current()
 * stay valid and show the new look.
 */
#include "engine/ui/Theme.h"

namespace engine {
namespace {

Theme& inUse() {
    static Theme theme;
    return theme;
}

}  // namespace

const Theme& Theme::current() { return inUse(); }

void Theme::use(const Theme& look) {
    inUse() = look;
    Color::defineName("background", look.background);
    Color::defineName("surface", look.surface);
    Color::defineName("primary", look.primary);
    Color::defineName("onPrimary", look.onPrimary);
    Color::defineName("textPrimary", look.textPrimary);
    Color::defineName("textSecondary", look.textSecondary);
    Color::defineName("error", look.error);
    Color::defineName("success", look.success);
    Color::defineName("divider", look.divider);
    Color::defineName("overlay", look.overlay);
    Color::defineName("viewerTop", look.viewerTop);
    Color::defineName("viewerBottom", look.viewerBottom);
    Color::defineName("inverseSurface", look.inverseSurface);
    Color::defineName("successTint", look.successTint);
    Color::defineName("focusRing", look.focusRing);
}

}  // namespace engine
