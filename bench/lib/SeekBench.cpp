// libornavel-fc's seek and pass lengths over the built-in module and the
// module whose sequencer repeats only after 99 697 passes:
// - a seek 60 minutes into a song just opened (nothing kept yet: the song is
//   mixed unheard up to there) and 1 000 frames rendered from there;
// - a seek back and forth between 1 and 59 minutes once the states along
//   the way are kept;
// - frames_of_passes(2) of the 253-entry module on a song just opened.
// The bound for the first is 100 ms; for the last 10 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "fc_test_modules.h"
#include "ornavel/fc.h"

namespace {

const std::vector<uint8_t>& BuiltIn()
{
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(ORNAVEL_SOURCE_DIR "/src/assets/built/module.fc", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
    }();
    return bytes;
}

constexpr uint64_t Minute = 60ull * ORNAVEL_FC_RATE;

void SeekAnHourIntoAFreshSong(benchmark::State& state)
{
    const std::vector<uint8_t>& m = BuiltIn();
    std::vector<int16_t> out(2 * 1000);
    const int stereo = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ornavel_fc* song = ornavel_fc_open(m.data(), m.size(), nullptr, 0);
        ornavel_fc_set_stereo(song, stereo);
        state.ResumeTiming();
        ornavel_fc_seek(song, 60 * Minute);
        ornavel_fc_render(song, out.data(), 1000);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        ornavel_fc_close(song);
        state.ResumeTiming();
    }
}
BENCHMARK(SeekAnHourIntoAFreshSong)->Arg(-1)->Arg(70)->Unit(benchmark::kMillisecond);

void SeekBackAndForth(benchmark::State& state)
{
    const std::vector<uint8_t>& m = BuiltIn();
    ornavel_fc* song = ornavel_fc_open(m.data(), m.size(), nullptr, 0);
    ornavel_fc_seek(song, 60 * Minute);  // keeps the states along the way
    std::vector<int16_t> out(1000);
    uint64_t to = 1;
    for (auto _ : state) {
        to = to == 1 ? 59 : 1;
        ornavel_fc_seek(song, to * Minute + 12345);
        ornavel_fc_render(song, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    ornavel_fc_close(song);
}
BENCHMARK(SeekBackAndForth)->Unit(benchmark::kMicrosecond);

void TwoPassesOfTheDriftingSong(benchmark::State& state)
{
    bytes m{nullptr, 0};
    long_pass_module(&m);
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ornavel_fc* song = ornavel_fc_open(m.data, m.size, nullptr, 0);
        state.ResumeTiming();
        frames = ornavel_fc_frames_of_passes(song, 2);
        benchmark::DoNotOptimize(frames);
        state.PauseTiming();
        ornavel_fc_close(song);
        state.ResumeTiming();
    }
    state.counters["seconds"] = double(frames) / ORNAVEL_FC_RATE;
    std::free(m.data);
}
BENCHMARK(TwoPassesOfTheDriftingSong)->Unit(benchmark::kMillisecond);

// Opening it measures its first pass: part of what a player waits for.
void OpenTheDriftingSong(benchmark::State& state)
{
    bytes m{nullptr, 0};
    long_pass_module(&m);
    for (auto _ : state) {
        ornavel_fc* song = ornavel_fc_open(m.data, m.size, nullptr, 0);
        benchmark::DoNotOptimize(song);
        ornavel_fc_close(song);
    }
    std::free(m.data);
}
BENCHMARK(OpenTheDriftingSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
