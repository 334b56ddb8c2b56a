// MixSamples over one wave buffer of 11 025 samples with four voices
// playing, the ticks included: the synthetic load of MixerWorkload.h, and
// modules played by the player (ModuleWorkload.h). The argument `spans`
// is the highest level of mixerWideSpans to use (0 plain, 1 SSSE3, 2 AVX);
// the counter `spans` shows the level that ran, which is lower where the
// processor lacks the instructions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "MixerWorkload.h"
#include "ModuleWorkload.h"
#include "platform/Platform.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"

namespace {

void MixBuffers(benchmark::State& state, int64_t spans)
{
    if (mixerWideSpans > spans) mixerWideSpans = int(spans);
    state.counters["spans"] = mixerWideSpans;
    std::vector<int16_t> buffer(WaveBufferSamples);
    for (auto _ : state) {
        MixSamples(buffer.data(), WaveBufferSamples);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    const double samples = double(state.iterations()) * WaveBufferSamples;
    state.SetItemsProcessed(int64_t(samples));
    // Seconds of sound per second of mixing.
    state.counters["x_real_time"] =
        benchmark::Counter(samples / WaveSamplesPerSecond, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MixOneBuffer(benchmark::State& state)
{
    mixerbench::Setup();
    MixBuffers(state, state.range(0));
}

// The song plays on from buffer to buffer (and loops), as in the intro.
void MixModuleBuffer(benchmark::State& state)
{
    const modulebench::BenchModule& m = modulebench::modules[state.range(0)];
    state.SetLabel(m.name);
    ModuleProblem problem;
    if (!modulebench::Start(m.bytes, m.size, &problem)) {
        state.SkipWithError(problem.text);
        return;
    }
    MixBuffers(state, state.range(1));
}

}  // namespace

BENCHMARK(MixOneBuffer)->ArgName("spans")->Arg(2)->Arg(1)->Arg(0);
BENCHMARK(MixModuleBuffer)
    ->ArgNames({"module", "spans"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, modulebench::moduleCount - 1, 1), {2, 1, 0}});
BENCHMARK_MAIN();
