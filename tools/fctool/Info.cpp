// fctool info: what a module holds, how long its song plays, and whether it
// is well-formed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolSupport.h"
#include "fctool/Commands.h"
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

uint16_t HeaderU16(const std::vector<uint8_t>& m, size_t at)
{
    return ReadU16BE(m.data() + at);
}

int32_t HeaderU32(const std::vector<uint8_t>& m, size_t at)
{
    return ReadU32BE(m.data() + at);
}

// What the header says, read only as far as the file reaches.
void PrintHeader(const std::vector<uint8_t>& m, bool version14)
{
    const size_t header = version14 ? HeaderSizeV14 : HeaderSizeV13;
    std::printf("version:     Future Composer %s (\"%s\"), %zu bytes\n", version14 ? "1.4" : "1.3",
                version14 ? "FC14" : "SMOD", m.size());
    if (m.size() < header) return;

    int32_t entries = HeaderU32(m, 4) / SequenceEntrySize;
    long long sequenceCount = version14 ? entries : (entries & 0xFF);
    std::printf("counts:      %lld sequence entries, %d patterns, %d frequency sequences, "
                "%d volume sequences\n",
                sequenceCount, (HeaderU32(m, 12) / BlockSize) & 0xFF,
                (HeaderU32(m, 20) / BlockSize) & 0xFF, (HeaderU32(m, 28) / BlockSize) & 0xFF);
    std::printf("samples:\n");
    uint32_t offset = 0;
    for (int i = 0; i < SampleCount; ++i) {
        uint16_t length = HeaderU16(m, 40 + 6 * size_t(i));
        uint16_t loopStart = HeaderU16(m, 42 + 6 * size_t(i));
        uint16_t loopLength = HeaderU16(m, 44 + 6 * size_t(i));
        if (length <= 1) {
            std::printf("  %d  empty (length %u)\n", i, unsigned(length));
            continue;
        }
        std::printf("  %d  length %5u words at %6u", i, unsigned(length), unsigned(offset));
        if (loopLength == 0) {
            std::printf(", loop length 0 (silent)\n");
        } else if (loopLength == 1) {
            std::printf(", no loop\n");
        } else {
            std::printf(", loop from byte %u, %u words\n", unsigned(loopStart), unsigned(loopLength));
        }
        offset += 2u * length + 2u;
    }
    if (!version14) {
        std::printf("waveforms:   the 47 built-in ones\n");
        return;
    }
    int used = 0;
    uint32_t bytes = 0;
    for (int k = 0; k < ModuleWaveCount; ++k) {
        uint32_t length = m[100 + size_t(k)];
        if (length > MaxModuleWaveLength) length = MaxModuleWaveLength;
        if (length > 1) {
            ++used;
            bytes += 2 * length;
        }
    }
    std::printf("waveforms:   %d of the module's 80, %u bytes\n", used, unsigned(bytes));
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
    int check = CheckModuleImage(module.data(), module.size(), &problem);
    if (check == 1) {
        PrintError("fctool", input, problem.text);
        return 2;
    }
    std::fflush(stderr);
    std::printf("file:        %s\n", input.c_str());
    PrintHeader(module, std::memcmp(module.data(), "FC14", 4) == 0);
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
