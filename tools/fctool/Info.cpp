// fctool info: what a module holds, how long its song plays, and whether it
// is well-formed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "player/ModuleFormat.h"
#include "player/Player.h"
#include "player/SongTables.h"

namespace {

void PrintInfoUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: fctool info FILE\n"
                 "\n"
                 "Shows what the Future Composer 1.3 or 1.4 module FILE holds: its version,\n"
                 "the counts of sequence entries, patterns and sequences, the ten samples\n"
                 "with their lengths and loops, the waveforms, the length of one pass of the\n"
                 "song (entries, rows, and seconds at 50 ticks per second before it loops),\n"
                 "and whether the module is well-formed.\n"
                 "\n"
                 "options:\n"
                 "  --help    show this text\n"
                 "\n"
                 "Exit codes: 0 a well-formed module, 2 an unreadable or malformed file\n"
                 "(what is known of it is shown all the same) or bad arguments.\n");
}

// What the header says, as far as the file holds it.
void PrintHeader(const ModuleHeader& h, size_t size)
{
    std::printf("version:     Future Composer %s (\"%s\"), %zu bytes\n",
                h.version14 ? "1.4" : "1.3", h.version14 ? MagicV14 : MagicV13, size);
    if (size < size_t(h.headerSize)) return;

    std::printf("counts:      %lld sequence entries, %d patterns, %d frequency sequences, "
                "%d volume sequences\n",
                static_cast<long long>(h.sequenceCount), int(h.patternCount),
                int(h.frequencySequenceCount), int(h.volumeSequenceCount));
    std::printf("samples:\n");
    uint32_t offset = 0;
    for (int i = 0; i < SampleCount; ++i) {
        const SampleDefinition& s = h.samples[i];
        if (s.length <= 1) {
            std::printf("  %d  empty (length %u)\n", i, unsigned(s.length));
            continue;
        }
        std::printf("  %d  length %5u words at %6u", i, unsigned(s.length), unsigned(offset));
        if (s.loopLength == 0) {
            std::printf(", loop length 0 (silent)\n");
        } else if (s.loopLength == 1) {
            std::printf(", no loop\n");
        } else {
            std::printf(", loop from byte %u, %u words\n", unsigned(s.loopStart),
                        unsigned(s.loopLength));
        }
        offset += SampleSlotSize(s.length);
    }
    if (!h.version14) {
        std::printf("waveforms:   the %d built-in ones\n", int(BuiltInWaveCount));
        return;
    }
    int used = 0;
    for (int k = 0; k < ModuleWaveCount; ++k) {
        if (WaveSlotSize(ModuleWaveLength(h.waveLengths[k])) > 0) ++used;
    }
    std::printf("waveforms:   %d of the module's %d, %u bytes\n", used, int(ModuleWaveCount),
                unsigned(h.waveDataSize));
}

}  // namespace

int FctoolInfo(int argc, char** argv)
{
    std::string input;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintInfoUsage(stdout);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            PrintError("fctool", argv[i], "unknown option (try 'fctool info --help')");
            return 2;
        }
        if (!input.empty()) {
            PrintError("fctool", argv[i], "only one module can be given");
            return 2;
        }
        input = argv[i];
    }
    if (input.empty()) {
        PrintInfoUsage(stderr);
        return 2;
    }

    std::vector<uint8_t> module;
    std::string why;
    if (!ReadWholeFile(input, &module, &why)) {
        PrintError("fctool", input, why);
        return 2;
    }
    ModuleProblem problem;
    ModuleHeader header;
    int check = ReadModuleHeader(module.data(), module.size(), &header, &problem);
    if (check == 1) {
        PrintError("fctool", input, problem.text);
        return 2;
    }
    std::fflush(stderr);
    std::printf("file:        %s\n", input.c_str());
    PrintHeader(header, module.size());
    if (check != 0) {
        std::printf("well-formed: no: %s\n", problem.text);
        std::fflush(stdout);
        PrintError("fctool", input, problem.text);
        return 2;
    }

    // The song tables start cleared, as the loader expects.
    PlayerLoadModuleChecked(module.data(), module.size(), &problem);
    SongPass pass = MeasureSongPass();
    std::printf("song:        %d entries, %lld rows, %lld ticks, %lld.%02lld seconds at 50 Hz "
                "before it loops\n",
                int(songTables.sequenceCount), static_cast<long long>(pass.rows),
                static_cast<long long>(pass.ticks), static_cast<long long>(pass.ticks / 50),
                static_cast<long long>(pass.ticks % 50 * 2));
    std::printf("well-formed: yes\n");
    if (std::fflush(stdout) != 0) {
        PrintError("fctool", "stdout", "write failed");
        return 2;
    }
    return 0;
}
