// fctool render: a module's song rendered to a file exactly as the intro's
// mixer produces it, 44 100 Hz 16-bit signed mono, or in stereo, with voices
// left out, several passes, a fade or a later start.
#include <csignal>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/OutputFile.h"
#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "fctool/ModuleFile.h"
#include "fctool/SongRender.h"
#include "fctool/SoundWriter.h"
#include "ornavel/fc.h"
#include "platform/Platform.h"

namespace {

enum : int {
    MaxSeconds = 3600,
    MaxLoops = 1000,
};

const char* const Description =
    "Renders the song of the Future Composer 1.3 or 1.4 module FILE ('-': the\n"
    "standard input) sample for sample as the intro plays it: 44 100 Hz, 16-bit\n"
    "signed, mixed in buffers of 11 025 samples, the song's first tick before the\n"
    "first sample. Without options: one pass of the song in mono, exactly the\n"
    "intro's sound.\n";

const char* const Footer =
    "Stereo: voices 0 and 3 go left, 1 and 2 right, as on the Amiga. At 100 percent\n"
    "each side is the 16-bit sum of its two voices as the mono mix adds them, so\n"
    "left + right is the mono sample (modulo 65536). Below 100 each side is\n"
    "(100 + PERCENT) / 200 of its own sum plus (100 - PERCENT) / 200 of the other\n"
    "side's, rounded to the nearest integer with halves away from zero (2.5 gives 3,\n"
    "-2.5 gives -3) and clipped to 16 bits; at 0 both sides are the same.\n"
    "\n"
    "Voices left out by --solo or --mute play on unheard, so the four --solo\n"
    "renders of a module add up to its mono render (modulo 65536), sample for\n"
    "sample.\n"
    "\n"
    "A pass of the song ends where it goes back to entry 0, as 'fctool info' counts\n"
    "it; with --start the first pass begins at that entry. --fade F scales each of\n"
    "the last N = F x 44100 frames by (frames after it) / N, rounded as above: the\n"
    "last frame is 0.\n"
    "\n"
    "Formats: wav (PCM with the canonical 44-byte header), raw (little-endian\n"
    "samples, no header), flac (level 5, decodes to exactly the samples of the\n"
    "WAV); stereo frames are left, then right. Headers are written first, so a WAV\n"
    "or FLAC can go into a pipe:\n"
    "  fctool render song.fc -o - --format wav | sox -t wav - song.ogg\n";

const char* const ExitCodes =
    "Exit codes: 0 written; 2 an unreadable or malformed module, bad arguments or an\n"
    "output that could not be written (then nothing of it is left behind).";

// The voices of "--mute 0,2": true for each voice named. False when the text
// is not a comma-separated list of voices 0 to 3.
bool ParseVoiceList(const std::string& text, bool voices[4])
{
    if (text.empty()) return false;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        if (item.size() != 1 || item[0] < '0' || item[0] > '3') return false;
        voices[item[0] - '0'] = true;
        at = comma + 1;
    }
    return true;
}

// "--stereo=PERCENT": a whole number 0 to 100.
bool ParsePercent(const std::string& text, int* percent)
{
    uint64_t value = 0;
    if (!ParseWholeNumber(text, 3, &value) || value > 100) return false;
    *percent = static_cast<int>(value);
    return true;
}

std::string Seconds(uint64_t frames)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(frames) / SoundSampleRate);
    return text;
}

}  // namespace

int FctoolRender(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "render", Description);
    CLI::App& app = cl.App();
    std::string input, output, formatName, stereoText, muteText;
    double seconds = 0, fadeSeconds = 0;
    int loops = 1, start = 0, solo = -1;
    bool quiet = false;
    app.add_option("FILE", input, "the module ('-': the standard input)")->required();
    app.add_option("-o,--output", output,
                   "the file to write, whole or not at all; '-': the standard output")
        ->option_text("OUT")
        ->required();
    app.add_option("--format", formatName, "wav, raw or flac; without it, by OUT's ending")
        ->option_text("FORMAT");
    CLI::Option* secondsOption =
        app.add_option("--seconds", seconds, "render S seconds (above 0, at most 3600)")
            ->option_text("S")
            ->transform(DecimalNumber())
            ->check(CLI::Range(0.0, double(MaxSeconds)));
    CLI::Option* loopsOption =
        app.add_option("--loops", loops, "render N passes of the song (1 to 1000; default 1)")
            ->option_text("N")
            ->transform(DecimalNumber())
            ->check(CLI::Range(1, int(MaxLoops)));
    secondsOption->excludes(loopsOption);
    CLI::Option* startOption =
        app.add_option("--start", start, "begin at sequence entry POSITION (0: the first)")
            ->option_text("POSITION")
            ->transform(DecimalNumber())
            ->check(CLI::NonNegativeNumber);
    CLI::Option* stereoOption = cl.AddOptionalValue(
        "--stereo", &stereoText, "100", "PERCENT",
        "two channels, Amiga panning; PERCENT (0 to 100, default 100) is the separation");
    CLI::Option* soloOption = app.add_option("--solo", solo, "only voice V (0 to 3) is heard")
                                  ->option_text("V")
                                  ->transform(DecimalNumber())
                                  ->check(CLI::Range(0, 3));
    CLI::Option* muteOption =
        app.add_option("--mute", muteText, "leave out the voices listed (0 to 3)")
            ->option_text("V[,V...]");
    soloOption->excludes(muteOption);
    app.add_option("--fade", fadeSeconds, "fade out linearly over the last SECONDS rendered")
        ->option_text("SECONDS")
        ->transform(DecimalNumber())
        ->check(CLI::Range(0.0, double(MaxSeconds)));
    cl.AddQuiet(&quiet);
    app.footer(std::string(Footer) + "\nA module file is read up to " +
               std::to_string(MaxModuleFileSize) + " bytes, the most one can hold.\n\n" +
               ExitCodes);
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    // Everything about the arguments is checked before the module is read.
    SoundFormat format;
    if (!formatName.empty()) {
        if (!SoundFormatFromName(formatName, &format)) {
            return cl.Fail("", "--format " + formatName + ": not wav, raw or flac");
        }
    } else if (output == "-") {
        return cl.Fail(output, "the standard output needs --format wav, raw or flac");
    } else if (!SoundFormatFromPath(output, &format)) {
        return cl.Fail(output, "the output must end in .wav, .raw or .flac (or give --format)");
    }
    RenderPlan plan;
    int stereoPercent = -1;
    if (stereoOption->count() > 0) {
        plan.channels = 2;
        if (!ParsePercent(stereoText, &stereoPercent)) {
            return cl.Fail("", "--stereo=" + stereoText + ": not a whole percentage from 0 to 100");
        }
    }
    unsigned heard = 0xF;
    if (solo >= 0) heard = 1u << solo;
    if (muteOption->count() > 0) {
        bool muted[4] = {false, false, false, false};
        if (!ParseVoiceList(muteText, muted)) {
            return cl.Fail("", "--mute " + muteText + ": not a list of voices 0 to 3 such as 0,2");
        }
        for (int v = 0; v < 4; ++v) {
            if (muted[v]) heard &= ~(1u << v);
        }
    }
    if (secondsOption->count() > 0 && !(seconds > 0)) {
        return cl.Fail("", "--seconds must be above 0");
    }

    std::vector<uint8_t> module;
    if (!ReadWellFormedModule(cl, input, &module)) return 2;
    char why[256];
    std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)> song(
        ornavel_fc_open(module.data(), module.size(), why, sizeof why), ornavel_fc_close);
    if (!song) return cl.Fail(input, why);
    ornavel_fc_set_stereo(song.get(), stereoPercent);
    ornavel_fc_set_voices(song.get(), heard);
    if (startOption->count() > 0 && ornavel_fc_set_start(song.get(), start) != 0) {
        const int entries = ornavel_fc_entry_count(song.get());
        return cl.Fail(input,
                       "--start " + std::to_string(start) + ": the song has " +
                           std::to_string(entries) +
                           (entries == 1 ? " entry (0)"
                                         : " entries (0 to " + std::to_string(entries - 1) + ")"));
    }

    const uint64_t frameLimit = uint64_t(MaxSeconds) * SoundSampleRate;
    if (secondsOption->count() > 0) {
        plan.frames = uint64_t(std::llround(seconds * SoundSampleRate));
        if (plan.frames == 0) return cl.Fail("", "--seconds must be above 0");
    } else {
        plan.frames = ornavel_fc_frames_of_passes(song.get(), unsigned(loops));
        if (plan.frames > frameLimit) {
            return cl.Fail(input, std::string(loops == 1 ? "one pass of the song lasts"
                                                         : std::to_string(loops) +
                                                               " passes of the song last") +
                                      " more than 3600 seconds; give --seconds");
        }
    }
    if (fadeSeconds > 0) {
        plan.fadeFrames = uint64_t(std::llround(fadeSeconds * SoundSampleRate));
        if (plan.fadeFrames > plan.frames) {
            return cl.Fail("", "--fade " + Seconds(plan.fadeFrames) + ": longer than the " +
                                   Seconds(plan.frames) + " seconds rendered");
        }
    }

    // A reader that goes away is reported as a failed write, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    OutputFile file;
    std::string failure;
    if (!file.Open(output, &failure)) return cl.Fail(output, failure);
    if (output == "-" && file.IsTerminal()) {
        return cl.Fail(output, "the standard output is a terminal; redirect it or give -o FILE");
    }
    std::unique_ptr<SoundWriter> writer = MakeSoundWriter(format, &file);
    std::unique_ptr<ProgressBar> progress;
    if (!quiet) progress = std::make_unique<ProgressBar>("render", plan.frames);
    bool ok = writer->Begin(plan.channels, plan.frames, &failure) &&
              RenderSong(plan, song.get(), writer.get(), progress.get(), &failure) &&
              writer->Finish(&failure);
    if (progress) progress->Finish();
    if (!ok || !file.Commit(&failure)) {
        file.Discard();
        return cl.Fail(output, failure);
    }
    if (!quiet && StderrIsTerminal()) {
        std::fprintf(stderr, "%s: wrote %s: %s seconds, %s, %s, %llu bytes\n", cl.Prefix().c_str(),
                     output == "-" ? "the standard output" : output.c_str(),
                     Seconds(plan.frames).c_str(), plan.channels == 2 ? "stereo" : "mono",
                     SoundFormatName(format), static_cast<unsigned long long>(file.Size()));
    }
    return 0;
}
