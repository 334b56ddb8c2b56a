// Time per frame of RenderFrame, and its ratio to a bare ClearFrame measured
// in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RenderWorkload.h"
#include "effects/Effects.h"
#include "frame/FrameBuffer.h"

namespace {

// The scene every case renders, set up once in main.
Scene* scene;
RenderWorkload load;

void BM_ClearFrame(benchmark::State& state)
{
    for (auto _ : state) {
        ClearFrame(&scene->frame, 0);
        benchmark::DoNotOptimize(scene->frame.FrameBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearFrame);

void BM_RenderFrame(benchmark::State& state)
{
    for (auto _ : state) {
        RenderFrame(scene);
        benchmark::DoNotOptimize(scene->frame.FrameBuffer);
        benchmark::ClobberMemory();
    }
    state.counters["font_lit"] = load.fontLit;
    state.counters["logo_lit"] = load.logoLit;
    state.counters["real_pictures"] = load.realPictures ? 1 : 0;
}
BENCHMARK(BM_RenderFrame);

// Prints as usual and keeps the two times for the ratio (with repetitions,
// the last one seen: the mean).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A single run, or the mean of repetitions.
            const bool useIt = run.run_type == Run::RT_Iteration ||
                               (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean");
            if (!useIt) continue;
            const std::string name = run.benchmark_name();
            const double ns = run.GetAdjustedRealTime();  // per iteration, in the run's unit
            if (name.rfind("BM_ClearFrame", 0) == 0) clearTime = ns;
            if (name.rfind("BM_RenderFrame", 0) == 0) renderTime = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double clearTime = 0;
    double renderTime = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    scene = new Scene();
    load = SetUpRenderWorkload(scene);
    std::printf("pictures: %s (font %d lit pixels, logo %d)\n",
                load.realPictures ? "built-in" : "synthetic", load.fontLit, load.logoLit);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.clearTime > 0 && reporter.renderTime > 0) {
        std::printf("RenderFrame / ClearFrame: %.2f\n", reporter.renderTime / reporter.clearTime);
    }
    benchmark::Shutdown();
    return 0;
}
