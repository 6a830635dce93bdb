// Seeing inside the 20,000-part model, drawn through SDL's offscreen driver (Mesa's software GL
// here) and read back before the clock stops, side by side in one run: one module isolated with
// x-ray off and on (the other 18,000 parts as ghosts), and the whole model without a cutting
// plane, with one capped plane through its middle, and with that plane moving frame by frame (as
// its handle is dragged). The planes and ghosts are set in the renderer's style, as the viewer's
// tools set them each frame. CPU is the main thread's; drawCalls those of the last frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/support/BenchEngine.h"
#include "bench/support/ViewerBenchWorld.h"
#include "engine/core/Bounds.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"

using engine::GameObject;

namespace {

constexpr int kParts = 20000;
constexpr long long kTriangles = 200000;

enum class Frame { Whole, Isolated, IsolatedXray, Cut, CutMoving };

void BM_SeeingInside(benchmark::State& state) {
    const auto frame = static_cast<Frame>(state.range(0));
    engine::ModuleSet::Options options;
    options.render = true;
    ViewerBenchWorld world(BenchEngine::offscreen(), options);
    engine::RenderModule& render = *world.modules().render();
    GameObject& model = ViewerBenchWorld::placeGenerated(kParts, kTriangles);
    engine::Bounds box;
    for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    BenchEngine::view(world.camera(), box, glm::vec3(0.0f, 0.3f, -1.3f));
    GameObject::create("Light").addComponent<engine::Light>();
    engine::RenderStyle& style = render.style();

    if (frame == Frame::Isolated || frame == Frame::IsolatedXray) {
        // One module (2,000 parts) taken out of the model where it stands; the model switched off.
        const GameObject* top = &model;
        while (top->childCount() == 1) top = top->children().front().get();
        GameObject& module = *top->children().front();
        module.setParent(nullptr, true);
        model.setActive(false);
        if (frame == Frame::IsolatedXray) style.ghostsOf = model.handle();
    }
    // A level plane through the model's middle keeping the lower half, the camera looking down
    // into the cut: it goes through every one of the model's upright parts, so every part is
    // capped (the worst case).
    const float height = box.size().y;
    const auto cutAt = [&](float y) {
        style.clipPlanes[0] = glm::vec4(0.0f, -1.0f, 0.0f, y);
        style.clipPlaneCount = 1;
    };
    if (frame == Frame::Cut || frame == Frame::CutMoving) cutAt(box.center().y);
    for (int warmUp = 0; warmUp < 3; ++warmUp) world.engine().runFrame();  // uploads, bakes the batches

    std::vector<std::uint8_t> pixels;
    glm::ivec2 size;
    int step = 0;
    for (auto _ : state) {
        if (frame == Frame::CutMoving)  // up and down by 2% of the model's height about the middle, 0.2% a frame, as a drag moves it
            cutAt(box.center().y + height * (0.002f * static_cast<float>(std::abs(step++ % 20 - 10)) - 0.01f));
        world.engine().runFrame();
        render.readPixels(pixels, size);
    }
    state.counters["drawCalls"] = static_cast<double>(render.gl() ? render.gl()->drawCalls() : 0);
    style.ghostsOf = {};
    style.clipPlaneCount = 0;
}

}  // namespace

BENCHMARK(BM_SeeingInside)
    ->ArgName("frame")  // 0 whole model, 1 isolated module, 2 the same with x-ray, 3 one capped plane, 4 it moving
    ->DenseRange(0, 4)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
