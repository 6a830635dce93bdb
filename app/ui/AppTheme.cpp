/*
 * Builds the app's theme as one value and puts it in use together with the icons; a field not set
 * here keeps engine::Theme's default.
 */
#include "app/ui/AppTheme.h"

#include "app/ui/AppIcons.h"

using engine::Color;

engine::Theme AppTheme::look() {
    engine::Theme t;
    t.background = Color::hex(0xF4F6F8);
    t.surface = Color::hex(0xFFFFFF);
    t.primary = Color::hex(0x1F5FAF);
    t.onPrimary = Color::hex(0xFFFFFF);
    t.textPrimary = Color::hex(0x1B1F24);
    t.textSecondary = Color::hex(0x59626D);
    t.error = Color::rgb8(202, 15, 15);
    t.success = Color::rgb8(98, 139, 80);
    t.divider = Color::hex(0xDDE2E7);
    t.toggleOff = Color::hex(0xB8C0C8);
    // Alpha 150 of 255: about 59 % opaque.
    t.overlay = Color::rgb8(16, 20, 24, 150);
    t.viewerTop = Color::hex(0xFFFFFF);
    t.viewerBottom = Color::hex(0xD9DDE2);
    t.inverseSurface = Color::rgb8(0x1B, 0x1F, 0x24, 0xE6);
    t.successTint = Color::hex(0xEDF5EA);
    // Copies primary's value at this point, so primary has to be set first.
    t.selection = t.primary;  // a selected part is ringed in the primary blue
    t.focusRing = t.primary;  // 4.6:1 or more on every light surface; its white halo carries it on dark ones

    t.titleSize = 64.0f;
    t.headingSize = 48.0f;
    t.bodySize = 40.0f;
    t.captionSize = 32.0f;
    // Must stay at or below captionSize: Breadcrumb passes both to std::clamp, which is undefined
    // for reversed bounds. There, 60 characters in 984 units ask for 984 / (60 * 0.6) = 27.3, get
    // 28 and wrap.
    t.minTextSize = 28.0f;

    t.controlHeight = 120.0f;  // 44 points
    t.cornerRadius = 24.0f;
    t.edgePadding = 48.0f;
    t.controlSpacing = 32.0f;
    t.iconSize = 64.0f;
    t.borderWidth = 3.0f;
    t.iconStroke = 6.0f;
    t.focusRingWidth = 6.0f;
    t.focusRingGap = 4.0f;
    t.disabledAlpha = 0.9f;
    t.pressedShade = 0.82f;

    t.referencePortrait = {1080.0f, 1920.0f};
    t.referenceLandscape = {1920.0f, 1080.0f};
    return t;
}

void AppTheme::install() {
    engine::Theme::use(look());
    AppIcons::registerAll();
}
