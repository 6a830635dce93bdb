/*
 * Keeps a running total of booked bytes under a limit that is worked out again whenever more input
 * is read.
 */
#include "engine/assets/gltf/LoadBudget.h"

#include <algorithm>

#include "engine/assets/gltf/GltfError.h"
#include "engine/core/DeviceMemory.h"

namespace engine::assets {

namespace {

std::string size(std::uint64_t bytes) {
    // Rounds up, so 1 byte shows as "1 KB".
    return bytes < (1u << 20) ? std::to_string((bytes + 1023) >> 10) + " KB" : std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

}  // namespace

std::uint64_t LoadBudget::ceiling() { return DeviceMemory::quarterAtLeast(kMinCeiling); }

void LoadBudget::addInput(std::uint64_t bytes) {
    const std::uint64_t top = ceiling();
    input_ = bytes > UINT64_MAX - input_ ? UINT64_MAX : input_ + bytes;
    // Compares by division so the product cannot overflow. A 1 MB input gives 128 + 64 = 192 MB,
    // if the ceiling allows it.
    const std::uint64_t scaled = input_ > (top - kBase) / kPerInputByte ? top : input_ * kPerInputByte + kBase;
    limit_ = std::min(top, scaled);
}

void LoadBudget::charge(std::uint64_t count, std::uint64_t each, const std::string& what) {
    const std::uint64_t room = limit_ - std::min(used_, limit_);
    // Dividing the room avoids overflow in count * each, and a refused charge leaves used_
    // unchanged.
    if (each != 0 && count > room / each) {
        throw GltfError("the model is too large for this device: " + what + " would take more than the " + size(limit_) +
                            " a " + size(input_) + " file may use",
                        GltfError::Kind::TooLarge);
    }
    used_ += count * each;
}

}  // namespace engine::assets
