#include "platform/random.h"

#include <atomic>
#include <cstdint>

namespace platform {
namespace {
// A linear congruential generator with 15 bits of output, as C libraries have long used for rand().
std::atomic<std::uint32_t> g_state{1};
}  // namespace

void SeedRandom(unsigned seed) {
    g_state.store(seed, std::memory_order_relaxed);
}

int Random() {
    std::uint32_t state = g_state.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = state * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7fff);
}

}  // namespace platform
