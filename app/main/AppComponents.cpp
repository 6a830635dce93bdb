#include "app/main/AppComponents.h"

void registerAppComponents() {
    // Each subsystem adds its types here as it lands.
}
