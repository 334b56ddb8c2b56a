// fctool render's sound path against the mixing alone, over the built-in
// module: each iteration starts the song again and makes 40 wave buffers
// (10 s) of it, mixed only, or rendered by libornavel-fc (from a song opened
// anew) and written as a sound file to /dev/null. The ratio of the two times
// is what rendering adds to mixing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/OutputFile.h"
#include "common/ToolSupport.h"
#include "fctool/SongRender.h"
#include "fctool/SoundWriter.h"
#include "player/Player.h"
#include "sound/Mixer.h"

namespace {

enum : int { Buffers = 40 };

// The built-in module's bytes.
const std::vector<uint8_t>& ModuleBytes()
{
    static const std::vector<uint8_t> module = [] {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadWholeFile(ORNAVEL_SOURCE_DIR "/src/assets/built/module.fc", &bytes, &why)) {
            std::fprintf(stderr, "render_bench: the built-in module: %s\n", why.c_str());
        }
        return bytes;
    }();
    return module;
}

// The music MixOnly mixes.
Player player;

// The built-in module loaded into the player and started once, without a
// wave output: nothing but these benchmarks mixes.
bool LoadOnce()
{
    static const bool loaded = [] {
        const std::vector<uint8_t>& module = ModuleBytes();
        if (module.empty()) return false;
        PlayerInitWithoutOutput(&player);
        ModuleProblem problem;
        if (PlayerLoadModuleChecked(&player, module.data(), module.size(), &problem) != 0)
            return false;
        PlayerStart(&player);
        return true;
    }();
    return loaded;
}

void Report(benchmark::State& state)
{
    const double frames = double(state.iterations()) * Buffers * RenderBufferFrames;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MixOnly(benchmark::State& state)
{
    if (!LoadOnce()) return state.SkipWithError("no module");
    const bool stereo = state.range(0) != 0;
    const uint8_t mono[4] = {MixerRouteFirst, MixerRouteFirst, MixerRouteFirst, MixerRouteFirst};
    const uint8_t amiga[4] = {MixerRouteFirst, MixerRouteSecond, MixerRouteSecond, MixerRouteFirst};
    std::vector<int16_t> left(RenderBufferFrames), right(RenderBufferFrames);
    for (auto _ : state) {
        JumpToSongEntry(&player, 0);
        for (int b = 0; b < Buffers; ++b) {
            MixSamplesRouted(PlayerMixer(&player), left.data(), stereo ? right.data() : nullptr,
                             stereo ? amiga : mono, RenderBufferFrames);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
    }
    Report(state);
}

// Arguments: the format (0 WAV, 1 FLAC) and the stereo percentage (-1 mono).
void Render(benchmark::State& state)
{
    const std::vector<uint8_t>& module = ModuleBytes();
    if (module.empty()) return state.SkipWithError("no module");
    const SoundFormat format = state.range(0) ? SoundFormat::Flac : SoundFormat::Wav;
    const int stereo = int(state.range(1));
    RenderPlan plan;
    plan.channels = stereo >= 0 ? 2 : 1;
    plan.frames = uint64_t(Buffers) * RenderBufferFrames;
    for (auto _ : state) {
        std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)> song(
            ornavel_fc_open(module.data(), module.size(), nullptr, 0), ornavel_fc_close);
        if (!song) return state.SkipWithError("the module is refused");
        ornavel_fc_set_stereo(song.get(), stereo);
        OutputFile file;
        std::string why;
        std::unique_ptr<SoundWriter> writer = MakeSoundWriter(format, &file);
        if (!file.Open("/dev/null", &why) || !writer->Begin(plan.channels, plan.frames, &why) ||
            !RenderSong(plan, song.get(), writer.get(), nullptr, &why) || !writer->Finish(&why) ||
            !file.Commit(&why)) {
            return state.SkipWithError(why.c_str());
        }
    }
    Report(state);
}

}  // namespace

BENCHMARK(MixOnly)->ArgName("stereo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Render)
    ->ArgNames({"flac", "stereo"})
    ->Args({0, -1})
    ->Args({0, 100})
    ->Args({0, 50})
    ->Args({1, -1})
    ->Args({1, 100})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
