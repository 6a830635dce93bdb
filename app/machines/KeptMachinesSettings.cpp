/*
 * Shows how many machine copies the bundle cache holds and the space they take against its limit,
 * and empties the cache on request. The figures are read at start and after RemoveAll(), not
 * continuously.
 */
#include "app/machines/KeptMachinesSettings.h"

#include "app/machines/KeptBundles.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

void KeptMachinesSettings::RemoveAll() {
    engine::BundleCache::shared().removeAll();
    engine::Log::line("[KeptMachinesSettings] Every machine kept on this device was removed.");
    // Without this the row would keep the old figures and leave the button enabled.
    showSpace();
}

void KeptMachinesSettings::showSpace() {
    const auto& cache = engine::BundleCache::shared();
    const std::uint64_t used = cache.usedBytes();
    const std::size_t count = cache.entries().size();
    const engine::Message text{"settings.keptSpace",
                               {{"count", static_cast<std::int64_t>(count)},
                                {"used", std::make_shared<const engine::Message>(KeptBundles::sizeOnScreen(used))},
                                {"limit", std::make_shared<const engine::Message>(KeptBundles::sizeOnScreen(cache.limit()))}}};
    if (engine::GameObject* space = gameObject().findChild("Space"))
        if (auto* t = space->getComponent<engine::Text>()) t->show(text);
    // The button works only while copies take up space, so it goes dead right after a removal that
    // frees everything.
    if (engine::GameObject* button = gameObject().findChild("RemoveAll"))
        if (auto* b = button->getComponent<engine::Button>()) b->interactable = used > 0;
}
