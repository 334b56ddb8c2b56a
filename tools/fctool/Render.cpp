// fctool render: a module's song rendered to a file exactly as the intro's
// mixer produces it, 44 100 Hz 16-bit signed mono.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "fctool/ModuleFile.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"

namespace {

enum : int {
    SampleRate = WaveSamplesPerSecond,
    SamplesPerTickAt50 = SampleRate / 50,  // 882
    BufferSamples = WaveBufferSamples,     // one wave output buffer, filled by one MixSamples call
    MaxSeconds = 3600,
};

void PrintRenderUsage(FILE* out)
{
    std::fprintf(out,
                 "usage: fctool render FILE -o OUT [--seconds S]\n"
                 "\n"
                 "Renders the song of the Future Composer 1.3 or 1.4 module FILE sample for\n"
                 "sample as the intro plays it: 44 100 Hz, 16-bit signed mono, mixed in\n"
                 "buffers of 11 025 samples, the song's first tick before the first sample.\n"
                 "OUT ending in .wav gets a WAV file, .raw headerless little-endian samples.\n"
                 "\n"
                 "options:\n"
                 "  -o OUT        the file to write (whole or not at all)\n"
                 "  --seconds S   render S seconds (0 < S <= 3600, fractions allowed);\n"
                 "                without it, one pass of the song, up to where it loops\n"
                 "  --help        show this text\n"
                 "\n"
                 "Exit codes: 0 written, 2 an unreadable or malformed module, bad arguments\n"
                 "or a file that could not be written.\n");
}

// A positive number of seconds up to MaxSeconds, as a count of samples.
bool ParseSeconds(const char* text, long long* samples)
{
    errno = 0;
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > MaxSeconds) {
        return false;
    }
    *samples = std::llround(seconds * SampleRate);
    return *samples > 0;
}

}  // namespace

int FctoolRender(int argc, char** argv)
{
    std::string input, output;
    long long requested = -1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            PrintRenderUsage(stdout);
            return 0;
        }
        if (std::strcmp(a, "-o") == 0 || std::strcmp(a, "--seconds") == 0) {
            if (i + 1 >= argc) {
                PrintError("fctool", a, "needs a value (try 'fctool render --help')");
                return 2;
            }
            const char* value = argv[++i];
            if (a[1] == 'o') {
                output = value;
            } else if (!ParseSeconds(value, &requested)) {
                PrintError("fctool", std::string("--seconds ") + value,
                           "not a number of seconds above 0 and at most 3600");
                return 2;
            }
        } else if (a[0] == '-' && a[1] != '\0') {
            PrintError("fctool", a, "unknown option (try 'fctool render --help')");
            return 2;
        } else if (input.empty()) {
            input = a;
        } else {
            PrintError("fctool", a, "only one module can be given");
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        PrintRenderUsage(stderr);
        return 2;
    }
    const bool wav = EndsWithNoCase(output, ".wav");
    if (!wav && !EndsWithNoCase(output, ".raw")) {
        PrintError("fctool", output, "the output must end in .wav or .raw");
        return 2;
    }

    std::vector<uint8_t> module;
    if (!ReadWellFormedModule(input, &module)) return 2;
    ModuleProblem problem;

    // No sound device: the buffers are mixed here, and PlayerStart only lets
    // the ticks through.
    PlayerInitWithoutOutput();
    if (PlayerLoadModuleChecked(module.data(), module.size(), &problem) != 0) {
        PrintError("fctool", input, problem.text);
        return 2;
    }
    long long total = requested;
    if (total < 0) {
        SongPass pass = MeasureSongPass();
        total = static_cast<long long>(pass.ticks) * SamplesPerTickAt50;
        if (total > static_cast<long long>(MaxSeconds) * SampleRate) {
            PrintError("fctool", input,
                       "one pass of the song lasts " + std::to_string(pass.ticks / 50) +
                           " seconds, more than 3600; give --seconds");
            return 2;
        }
    }
    PlayerStart();

    std::vector<int16_t> samples(static_cast<size_t>(total));
    int16_t buffer[BufferSamples];
    ProgressBar progress("render", uint64_t(total));
    for (long long done = 0; done < total;) {
        // Always whole buffers, as the wave output asks for them, so the
        // ticks fall where they fall in the intro; the last is cut.
        MixSamples(buffer, BufferSamples);
        long long take = total - done;
        if (take > BufferSamples) take = BufferSamples;
        std::memcpy(samples.data() + done, buffer, size_t(take) * sizeof(int16_t));
        done += take;
        progress.Update(uint64_t(done));
    }
    progress.Finish();

    std::vector<uint8_t> bytes = wav ? MakeWavFile(samples.data(), samples.size(), SampleRate)
                                     : MakeRawPcm(samples.data(), samples.size());
    std::string why;
    if (!WriteFileAtomically(output, bytes.data(), bytes.size(), &why)) {
        PrintError("fctool", output, why);
        return 2;
    }
    return 0;
}
