#pragma once

#include "engine/ui/Theme.h"

// PartsView's one look: its colours, type and control sizes, and its line icons.
class AppTheme {
public:
    static engine::Theme look();
    // Puts the look and the icons in use; before the first scene is loaded.
    static void install();
};
