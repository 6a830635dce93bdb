#pragma once

#include "engine/core/Component.h"

namespace engine {

// Opacity and input switches for a UI subtree. Alphas multiply down the tree; a subtree whose
// alpha is 0 is neither drawn nor hit by the pointer. interactable false disables every control
// below; blocksRaycasts false lets the pointer pass through the subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace engine
