// The software resize that shows frames too large for a Direct2D bitmap: one frame's worth.
#include "platform/ImageResize.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void ResizeFrame(benchmark::State& state) {
    const int sw = static_cast<int>(state.range(0)), sh = static_cast<int>(state.range(1));
    const int dw = static_cast<int>(state.range(2)), dh = static_cast<int>(state.range(3));
    std::vector<uint8_t> source(static_cast<size_t>(sw) * sh * 4);
    // Fills the source with varied bytes that are the same in each run.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    std::vector<uint8_t> destination(static_cast<size_t>(dw) * dh * 4);
    for (auto _ : state) {
        // Both images are tightly packed, four bytes per pixel, so the strides are simply width *
        // 4.
        ResizeStatus status = ResizeLinear8u4(source.data(), sw, sh, sw * 4, destination.data(), dw, dh, dw * 4);
        benchmark::DoNotOptimize(status);
        // Forces the writes to the destination to count as used, so they cannot be optimized away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // Throughput counts output bytes: 1280 x 720 x 4 = 3,686,400 per iteration in the first case.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.size()));
}

} // namespace

BENCHMARK(ResizeFrame)->Args({1920, 1080, 1280, 720})->Args({3840, 2160, 1920, 1080})->Unit(benchmark::kMillisecond);
