// MixSamples over one wave buffer of 11 025 samples with four voices
// playing, the ticks included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "MixerWorkload.h"
#include "platform/Platform.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"

namespace {

void MixOneBuffer(benchmark::State& state)
{
    mixerbench::Setup();
    mixerWideSpans = mixerWideSpans && state.range(0);
    std::vector<int16_t> buffer(WaveBufferSamples);
    for (auto _ : state) {
        MixSamples(buffer.data(), WaveBufferSamples);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    const double samples = double(state.iterations()) * WaveBufferSamples;
    state.SetItemsProcessed(int64_t(samples));
    // Seconds of sound per second of mixing.
    state.counters["x_real_time"] = benchmark::Counter(samples / WaveSamplesPerSecond, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(MixOneBuffer)->ArgName("wide")->Arg(1)->Arg(0);
BENCHMARK_MAIN();
