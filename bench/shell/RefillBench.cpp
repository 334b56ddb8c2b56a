// One refill of the intro's sound as the refill thread does it: the wave
// output's fill function over a whole 250 ms buffer of 11 025 samples, with
// the built-in module playing (12 or 13 player ticks per buffer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "assets/Assets.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "sound/Mixer.h"
#include "sound/WaveOutput.h"

namespace {

void BM_IntroRefill(benchmark::State& state)
{
    static Player player;
    static bool started = false;
    if (!started) {
        // The offline device takes the first two buffers and then waits for
        // its owner, who never finishes them: the refill thread stays idle and
        // every fill below runs on this thread.
        PlayerInit(&player, &WaveOutputMaker);
        PlayerLoadModuleChecked(&player, ModuleImage, ModuleImageSize, nullptr);
        PlayerStart(&player);
        started = true;
    }
    std::vector<char> buffer(WaveBufferBytes);
    for (auto _ : state) {
        FillSoundBuffer(PlayerMixer(&player), buffer.data(), WaveBufferBytes);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // The loudest sample of the last buffer: 0 would mean nothing was mixed.
    int peak = 0;
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer.data());
    for (int i = 0; i < WaveBufferSamples; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    state.counters["peak"] = peak;
    state.counters["budget_ms"] = WaveBufferMs;
    state.SetItemsProcessed(state.iterations() * WaveBufferSamples);
}

}  // namespace

BENCHMARK(BM_IntroRefill)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
