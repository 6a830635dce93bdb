#include "app/main/AppComponents.h"

#include "app/account/AccountComponents.h"
#include "app/basket/BasketComponents.h"
#include "app/basket/PriceRequestComponents.h"
#include "app/camera/CameraComponents.h"
#include "app/core/CoreComponents.h"
#include "app/core/Language.h"
#include "app/machines/MachineListComponents.h"
#include "app/ui/AppTheme.h"
#include "app/viewer/ViewerComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

void registerAppComponents() {
    AppTheme::install();
    Language::registerCatalogue();
    engine::registerRenderComponents();
    engine::registerUiComponents();
    engine::registerPhysicsComponents();
    registerCoreComponents();
    registerCameraComponents();
    registerAccountComponents();
    registerMachineListComponents();
    registerViewerComponents();
    registerBasketComponents();
    registerPriceRequestComponents();
}
