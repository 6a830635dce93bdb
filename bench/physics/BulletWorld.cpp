/*
 * Builds one static Bullet object per model part and answers ray queries with the index of the
 * closest part. Each object points to its shape, and each shape to its mesh view, by raw pointer;
 * the three vectors own them. The mesh views point into the model's arrays, so the model must
 * outlive this world. The user index set at construction is what pick() returns.
 */
#include "BulletWorld.h"

namespace physics_bench {
namespace {

constexpr float kRayLength = 1.0e5f;  // Bullet needs an end point; far past the model

}  // namespace

BulletWorld::BulletWorld(const SyntheticModel& model) {
    const std::size_t count = model.parts.size();
    meshes_.reserve(count);
    shapes_.reserve(count);
    objects_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& part = model.parts[i];
        // Bullet reads the part's arrays in place (it takes non-const pointers but writes nothing).
        auto mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(part.indices.size() / 3),
            reinterpret_cast<int*>(const_cast<std::uint32_t*>(part.indices.data())),
            static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(part.positions.size()),
            const_cast<btScalar*>(&part.positions[0].x), static_cast<int>(sizeof(glm::vec3)));
        auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        auto object = std::make_unique<btCollisionObject>();
        btTransform transform;
        // glm stores matrices by column, the layout OpenGL uses, so the 16 floats pass unchanged.
        transform.setFromOpenGLMatrix(&part.world[0][0]);
        object->setWorldTransform(transform);
        object->setCollisionShape(shape.get());
        object->setUserIndex(static_cast<int>(i));
        world_.addCollisionObject(object.get());
        meshes_.push_back(std::move(mesh));
        shapes_.push_back(std::move(shape));
        objects_.push_back(std::move(object));
    }
    world_.updateAabbs();
}

// objects_ is declared after world_ and so destroyed before it; without this loop the world would
// be left with dangling pointers.
BulletWorld::~BulletWorld() {
    for (auto& object : objects_) {
        world_.removeCollisionObject(object.get());
    }
}

std::optional<std::uint64_t> BulletWorld::pick(const engine::Ray& ray) const {
    const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
    const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * kRayLength;
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    world_.rayTest(from, to, result);
    if (!result.hasHit()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(result.m_collisionObject->getUserIndex());
}

}  // namespace physics_bench
