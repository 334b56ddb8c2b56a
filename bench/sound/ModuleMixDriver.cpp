// Mixes N wave buffers of 11 025 samples (default 100) of a module played by
// the player, ticks and all: a small program to count instructions under
// callgrind.
//   valgrind --tool=callgrind module_mix_driver waves16 100
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ModuleWorkload.h"
#include "platform/Platform.h"
#include "sound/Mixer.h"

namespace {

// The built-in names come from modulebench::modules, so a load added to that table is listed
// without a change here. main passes stdout when help was asked for and stderr on wrong usage.
void PrintUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: module_mix_driver MODULE [BUFFERS] [plain|ssse3]\n"
                 "Plays MODULE from its start and mixes BUFFERS wave buffers (default 100) of\n"
                 "11025 samples; with 'plain', without the byte-shuffle spans, with 'ssse3'\n"
                 "without their AVX encoding. Prints the number of samples mixed and a hash of\n"
                 "all of them, which is the same whichever spans mix it.\n"
                 "MODULE is a module file or one of the built-in loads:");
    for (int i = 0; i < modulebench::moduleCount; ++i) {
        std::fprintf(out, "%s%s", i ? ", " : " ", modulebench::modules[i].name);
    }
    std::fprintf(out, "\n");
}

const char* SpanName(int level)
{
    return level >= 2 ? "byte-shuffle (AVX)" : level == 1 ? "byte-shuffle (SSSE3)" : "plain";
}

// Reads a file of at most 16 MiB (more than any module can use).
bool ReadFile(const char* path, std::vector<uint8_t>* bytes)
{
    const size_t largest = size_t(1) << 24;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t got;
    // A file of exactly 16 MiB gets one more read, which returns 0, and is accepted. A larger one
    // stops at most one chunk past the limit, which the size check at the end refuses.
    while (bytes->size() <= largest && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it must be asked before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok && bytes->size() <= largest;
}

}  // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] exists when its first character is read. Any other
    // option than the two for help exits with 2.
    if (argc < 2 || argc > 4 || argv[1][0] == '-') {
        const bool help =
            argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
        PrintUsage(help ? stdout : stderr);
        return help ? 0 : 2;
    }
    char* end = nullptr;
    const long buffers = argc > 2 ? std::strtol(argv[2], &end, 10) : 100;
    // "100x" leaves `end` at the x, an empty argument gives 0, and an overflowing one gives
    // LONG_MAX, so all three are refused.
    if (argc > 2 && (*end != '\0' || buffers < 1 || buffers > 100000)) {
        std::fprintf(stderr, "module_mix_driver: %s: not a number of buffers from 1 to 100000\n",
                     argv[2]);
        return 2;
    }
    int level = 2;
    if (argc > 3) {
        if (std::strcmp(argv[3], "plain") == 0) {
            level = 0;
        } else if (std::strcmp(argv[3], "ssse3") == 0) {
            level = 1;
        } else {
            std::fprintf(stderr, "module_mix_driver: %s: unknown argument (plain or ssse3)\n",
                         argv[3]);
            return 2;
        }
    }

    // Declared outside the branches because `bytes` may point into it.
    std::vector<uint8_t> file;
    const uint8_t* bytes;
    size_t size;
    // Built-in names win: a file called peak has to be given as ./peak.
    if (const modulebench::BenchModule* m = modulebench::FindModule(argv[1])) {
        bytes = m->bytes;
        size = m->size;
    } else if (ReadFile(argv[1], &file)) {
        bytes = file.data();
        size = file.size();
    } else {
        std::fprintf(stderr,
                     "module_mix_driver: %s: cannot be read or is larger than 16 MiB (nor is it a "
                     "built-in load)\n",
                     argv[1]);
        return 2;
    }
    ModuleProblem problem;
    static Player player;
    if (!modulebench::Start(&player, bytes, size, &problem)) {
        std::fprintf(stderr, "module_mix_driver: %s: %s\n", argv[1], problem.text);
        return 2;
    }
    // Start sets the mixer up afresh, so the level is chosen after it.
    MixerSetSpeedLevel(PlayerMixer(&player), level);

    std::vector<int16_t> buffer(WaveBufferSamples);
    // FNV-1a over every sample.
    uint64_t hash = 14695981039346656037ull;
    for (long i = 0; i < buffers; ++i) {
        MixSamples(PlayerMixer(&player), buffer.data(), WaveBufferSamples);
        // The cast stops sign extension: a sample of -1 enters the hash as 0xFFFF, not as 64 set
        // bits.
        for (int16_t s : buffer) hash = (hash ^ uint16_t(s)) * 1099511628211ull;
    }
    // The level is read back from the mixer, since it can be lower than the one asked for. At
    // 100000 buffers the product is 1102500000, which still fits a 32-bit long.
    std::printf("%s: %ld buffers, %ld samples, spans %s, output hash %016llx\n", argv[1], buffers,
                buffers * long(WaveBufferSamples), SpanName(MixerSpeedLevelOf(PlayerMixer(&player))),
                (unsigned long long)hash);
    return 0;
}
