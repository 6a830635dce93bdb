#pragma once

// PartsView's line icons, each a few strokes under its name (the names scene files give an Icon).
class AppIcons {
public:
    static void registerAll();
};
