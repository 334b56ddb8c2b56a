// MixSamples over one wave buffer of 11 025 samples with four voices
// playing, the ticks included: the synthetic load of MixerWorkload.h, and
// modules played by the player (ModuleWorkload.h). The argument `spans`
// is the highest speed level of the mixer to use (0 plain, 1 SSSE3, 2 AVX);
// the counter `spans` shows the level that ran, which is lower where the
// processor lacks the instructions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "MixerWorkload.h"
#include "ModuleWorkload.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "sound/Mixer.h"

namespace {

void MixBuffers(benchmark::State& state, Mixer* mixer, int64_t spans)
{
    state.counters["spans"] = MixerSetSpeedLevel(mixer, int(spans));
    std::vector<int16_t> buffer(WaveBufferSamples);
    for (auto _ : state) {
        MixSamples(mixer, buffer.data(), WaveBufferSamples);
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
    std::unique_ptr<Mixer> mixer(new Mixer());
    mixerbench::Setup(mixer.get());
    MixBuffers(state, mixer.get(), state.range(0));
    MixerEnd(mixer.get());
}

// The song plays on from buffer to buffer (and loops), as in the intro.
void MixModuleBuffer(benchmark::State& state)
{
    const modulebench::BenchModule& m = modulebench::modules[state.range(0)];
    state.SetLabel(m.name);
    ModuleProblem problem;
    std::unique_ptr<Player> player(new Player());
    if (!modulebench::Start(player.get(), m.bytes, m.size, &problem)) {
        state.SkipWithError(problem.text);
        return;
    }
    MixBuffers(state, PlayerMixer(player.get()), state.range(1));
    PlayerEnd(player.get());
}

}  // namespace

BENCHMARK(MixOneBuffer)->ArgName("spans")->Arg(2)->Arg(1)->Arg(0);
BENCHMARK(MixModuleBuffer)
    ->ArgNames({"module", "spans"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, modulebench::moduleCount - 1, 1), {2, 1, 0}});
BENCHMARK_MAIN();
