#pragma once

namespace engine {

// Registers every UI type for scene files (RectTransform, Canvas, CanvasGroup, Text, Image, Icon,
// Button, Toggle, Slider, InputField, EventSystem, RectMask, ScrollRect) with all their settings and events, the
// theme's colour names, and the render types they use. Call once at start-up (again is harmless).
void registerUiComponents();

}  // namespace engine
