#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "app/basket/BasketManager.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/Machine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "tests/app/AppTestBase.h"

// The app's real scenes on the headless platform, starting in the menu, with parts made on the
// spot: a group object with one box-shaped mesh child (the shape of a model's groups).
class BasketWorld : public AppTest {
protected:
    static inline const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";

    BasketWorld() : AppTest(kAssets / "scenes") {
        engine::Resources::setRoot(kAssets);
        t.engine().loadScene("Menu");
        t.frames(2);
    }

    BasketManager& bm() { return *BasketManager::BM; }

    static std::shared_ptr<MachineList::Machine> machine(const std::string& name) {
        return std::make_shared<MachineList::Machine>(7, "line.glb", name, 2);
    }

    // A group at `at` with a box of that size as its only (offset) child, with a collider.
    static engine::GameObject& part(const std::string& name, glm::vec3 box = glm::vec3(2.0f, 1.0f, 0.5f),
                                    glm::vec3 at = glm::vec3(0.0f)) {
        engine::GameObject& group = engine::GameObject::create(name);
        group.transform().setLocalPosition(at);
        engine::GameObject& mesh = engine::GameObject::create(name + " body");
        mesh.setParent(&group, false);
        mesh.transform().setLocalPosition(glm::vec3(0.0f, 3.0f, 0.0f));
        mesh.transform().setLocalScale(box);
        mesh.addComponent<engine::MeshRenderer>().mesh = engine::Mesh::primitive("Cube");
        mesh.addComponent<engine::MeshCollider>();
        return group;
    }

    void add(engine::GameObject* p, const std::shared_ptr<MachineList::Machine>& m) { bm().AddToBasket(p, m.get()); }

    void openBasket() {
        ScenesManager::SM->changeToScene(Scenes::basket);
        t.frames(2);
    }
};
