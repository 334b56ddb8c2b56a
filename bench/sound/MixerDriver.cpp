// Mixes N wave buffers of 11 025 samples (default 100) with the benchmark's
// load: a small program to count instructions under callgrind.
//   valgrind --tool=callgrind mixer_driver 100
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MixerWorkload.h"
#include "platform/Platform.h"
#include "sound/Mixer.h"

namespace {

const char* SpanName(int level)
{
    return level >= 2 ? "byte-shuffle (AVX)" : level == 1 ? "byte-shuffle (SSSE3)" : "plain";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (argv[1][0] == '-')) {
        std::printf(
            "usage: mixer_driver [BUFFERS] [plain|ssse3]\n"
            "Mixes BUFFERS wave buffers (default 100) of 11025 samples with four voices;\n"
            "with 'plain', without the byte-shuffle spans, with 'ssse3' without their AVX\n"
            "encoding.\n");
        return 0;
    }
    const int buffers = argc > 1 ? std::atoi(argv[1]) : 100;
    static Mixer mixer;
    mixerbench::Setup(&mixer);
    if (argc > 2) MixerSetSpeedLevel(&mixer, std::strcmp(argv[2], "ssse3") == 0 ? 1 : 0);
    std::vector<int16_t> buffer(WaveBufferSamples);
    // FNV-1a over every sample: the same load must give the same hash
    // whichever spans mix it.
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < buffers; ++i) {
        MixSamples(&mixer, buffer.data(), WaveBufferSamples);
        for (int16_t s : buffer) {
            hash = (hash ^ uint16_t(s)) * 1099511628211ull;
        }
    }
    std::printf("%d buffers, %d ticks, spans %s, output hash %016llx\n", buffers, mixerbench::tick,
                SpanName(MixerSpeedLevelOf(&mixer)), (unsigned long long)hash);
    return 0;
}
