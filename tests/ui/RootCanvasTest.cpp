#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRaycaster.h"
#include "tests/support/TestEngine.h"

using engine::Canvas;
using engine::GameObject;

namespace {

std::vector<std::string> rootCanvasNames() {
    std::vector<std::string> names;
    for (Canvas* c : engine::UiRaycaster::rootCanvases()) names.push_back(c->gameObject().name());
    return names;
}

GameObject& childOf(GameObject& parent, const std::string& name) {
    GameObject& o = GameObject::create(name);
    o.setParent(&parent, false);
    return o;
}

Canvas& canvasOn(GameObject& o, int sortingOrder = 0) {
    auto& c = o.addComponent<Canvas>();
    c.sortingOrder = sortingOrder;
    return c;
}

}  // namespace

// The root canvases, as the UI draws and hits them: the active, enabled canvases of the scene
// that no enabled canvas holds, in the scene's order and then by sorting order. A machine's
// thousands of parts beside them change nothing (they hold no canvas and are not walked).
TEST(RootCanvases, AreTheScenesActiveOutermostCanvasesInOrder) {
    testing_support::TestEngine t;
    GameObject& model = GameObject::create("machine");
    for (int i = 0; i < 2000; ++i) childOf(model, "part");
    GameObject& menu = GameObject::create("Menu");
    canvasOn(menu);
    canvasOn(childOf(menu, "Nested"));  // belongs to Menu
    GameObject& popup = GameObject::create("Popup");
    canvasOn(popup, 5);
    GameObject& holder = GameObject::create("Holder");
    canvasOn(childOf(holder, "Inner"));  // the first canvas below an object without one
    GameObject& hidden = GameObject::create("Hidden");
    canvasOn(childOf(hidden, "UnderHidden"));
    hidden.setActive(false);
    GameObject& off = GameObject::create("Off");
    canvasOn(off).setEnabled(false);
    canvasOn(childOf(off, "InsideOff"));  // a disabled canvas holds nothing
    auto detached = GameObject::createDetached("Detached");
    canvasOn(*detached);  // not in the scene

    EXPECT_EQ(rootCanvasNames(), (std::vector<std::string>{"Menu", "Inner", "InsideOff", "Popup"}));

    // A copy is a canvas too; a destroyed one is gone.
    GameObject::instantiate(menu).setName("MenuCopy");
    t.frames(1);
    EXPECT_EQ(rootCanvasNames(), (std::vector<std::string>{"Menu", "Inner", "InsideOff", "MenuCopy", "Popup"}));
    GameObject::destroy(menu);
    t.frames(1);
    EXPECT_EQ(rootCanvasNames(), (std::vector<std::string>{"Inner", "InsideOff", "MenuCopy", "Popup"}));
    hidden.setActive(true);
    EXPECT_EQ(rootCanvasNames(), (std::vector<std::string>{"Inner", "UnderHidden", "InsideOff", "MenuCopy", "Popup"}));
}
