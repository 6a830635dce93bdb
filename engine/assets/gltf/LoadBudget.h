#pragma once

#include <cstdint>
#include <string>

namespace engine::assets {

// How much memory loading one model may take, booked before each large allocation, so that a
// small file that declares huge amounts (accessors without data, instances, picture sizes in
// an image header, compressed streams) is refused at once instead of taking gigabytes or minutes.
//
// limit = min(ceiling(), kPerInputByte * input bytes + kBase), where the input is the file plus
// the external buffers and images it reads. What is booked is what the loader makes, added up
// (never given back): the JSON reader's buffers (seven bytes per byte of its largest piece) and
// every element it keeps, decoded buffers, pictures (12 bytes a pixel: stb's work and the RGBA
// copy kept), accessor arrays, generated indices and normals, and kNodeCost for every node (the
// node and the scene object the viewer makes of it). The viewer's meshes and the GPU hold
// about as much again as the vertex data, so the ceiling is a quarter of the device's memory,
// and never below kMinCeiling (1 GiB), which keeps a load within reach of a phone.
//
// The factors, from the models the loader is tested on (GltfBudgetTest): files under a few MB
// are carried by kBase (the most booked by any, TransmissionTest.glb's 1.7 MB, is 79 MB); a
// compressed picture (JPEG about 0.2 bytes a pixel) books some 60 bytes per file byte, Draco and
// meshopt geometry less, so kPerInputByte is 128; the 20,000-part, 2,000,000-triangle generated
// model (58 MB) books 93 MB, the 200,000-part one (228 MB) 438 MB (gltf_bench, PV_GLTF_BENCH_SCALE).
class LoadBudget {
public:
    static constexpr std::uint64_t kPerInputByte = 128;
    static constexpr std::uint64_t kBase = std::uint64_t{64} << 20;
    static constexpr std::uint64_t kMinCeiling = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kNodeCost = 1024;

    explicit LoadBudget(std::uint64_t inputBytes) { addInput(inputBytes); }

    // The most any load may take on this device: a quarter of its physical memory, at least
    // kMinCeiling (DeviceMemory; the largest bundle follows the memory the same way).
    static std::uint64_t ceiling();

    // More input read (an external buffer or image): the limit grows with it.
    void addInput(std::uint64_t bytes);

    // Books `count` items of `each` bytes for `what` ("accessor 3", "image 0", ...); throws
    // GltfError of kind TooLarge, before anything is allocated, when the total would pass the limit.
    void charge(std::uint64_t count, std::uint64_t each, const std::string& what);

    std::uint64_t used() const { return used_; }
    std::uint64_t limit() const { return limit_; }

private:
    std::uint64_t input_ = 0;
    std::uint64_t used_ = 0;
    std::uint64_t limit_ = 0;
};

}  // namespace engine::assets
