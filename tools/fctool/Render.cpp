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
#include "fctool/SongLayout.h"
#include "fctool/SongOptions.h"
#include "fctool/SongSource.h"
#include "fctool/SongRender.h"
#include "fctool/SoundWriter.h"
#include "ornavel/fc.h"
#include "platform/Platform.h"

namespace {

enum : int {
    // Bounds --seconds, --fade and the length worked out from passes. The help and the error
    // message below spell out 3600 themselves and have to change with it.
    MaxSeconds = 3600,
};

const char* const Description =
    "Renders the song of the Future Composer 1.3 or 1.4 module FILE ('-': the\n"
    "standard input) sample for sample as the intro plays it: 44 100 Hz, 16-bit\n"
    "signed, mixed in buffers of 11 025 samples, the song's first tick before the\n"
    "first sample. Without options: one pass of the song in mono, exactly the\n"
    "intro's sound. FILE may be the text form (docs/fcasm.md): a file without a\n"
    "module's magic whose name ends in .fcs, or any file with --text, is\n"
    "assembled in memory as 'fctool asm' assembles it (its warnings on stderr,\n"
    "its errors as asm prints them, exit code 2) and its module rendered.\n";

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
    "it; with --start the first pass begins at that entry. With --end the song\n"
    "plays entries START to END and then goes back to the start of START, every\n"
    "voice anew: a pass is START to END, so --start 8 --end 9 --loops 2 is twice\n"
    "entries 8 and 9. --start and --end take a pattern's name as well: the first\n"
    "entry in which any voice plays it.\n"
    "\n"
    "--instrument I --note N renders one note of instrument I (a volume sequence,\n"
    "by name or number) at note N on voice 0, from the module's own sequences,\n"
    "samples and waveforms, for 3 seconds or --seconds S.\n"
    "\n"
    "--fade F scales each of the last N = F x 44100 frames by (frames after it) / N,\n"
    "rounded as above: the last frame is 0.\n"
    "\n"
    "Formats: wav (PCM with the canonical 44-byte header), raw (little-endian\n"
    "samples, no header), flac (level 5, decodes to exactly the samples of the\n"
    "WAV); stereo frames are left, then right. Headers are written first, so a WAV\n"
    "or FLAC can go into a pipe:\n"
    "  fctool render song.fc -o - --format wav | sox -t wav - song.ogg\n";

const char* const ExitCodes =
    "Exit codes: 0 written; 2 an unreadable or malformed module, bad arguments or an\n"
    "output that could not be written (then nothing of it is left behind).";

// "--stereo=PERCENT": a whole number 0 to 100.
bool ParsePercent(const std::string& text, int* percent)
{
    uint64_t value = 0;
    // The target is written only after both tests pass, so a refused text leaves the caller's
    // value as it was.
    if (!ParseWholeNumber(text, 3, &value) || value > 100) return false;
    *percent = static_cast<int>(value);
    return true;
}

// Gives a frame count as seconds with two decimals for messages: 66150 frames become "1.50".
std::string Seconds(uint64_t frames)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(frames) / SoundSampleRate);
    return text;
}

}  // namespace

// Runs in three stages: the options are parsed into locals, the module is loaded and the number of
// frames settled, and only then is the output opened and written. Each failure returns at once, so
// a bad argument or module is reported before OUT is touched.
int FctoolRender(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "render", Description);
    CLI::App& app = cl.App();
    std::string input, output, formatName, stereoText;
    double seconds = 0, fadeSeconds = 0;
    bool quiet = false;
    SongOptions song;
    app.add_option("FILE", input, "the module or its text form ('-': the standard input)")->required();
    app.add_option("-o,--output", output,
                   "the file to write, whole or not at all; '-': the standard output")
        ->option_text("OUT")
        ->required();
    app.add_option("--format", formatName, "the format; without it, by OUT's ending")
        ->option_text("wav|raw|flac");
    CLI::Option* secondsOption = cl.AddSeconds("--seconds", &seconds, false, double(MaxSeconds),
                                               "S", "render S seconds (above 0, at most 3600)");
    // This has to come before the next statement, which uses the loopsOption it fills in.
    // --seconds and the number of passes exclude each other because both would set plan.frames.
    AddSongOptions(cl, &song, "render N passes of the song (1 to 1000; default 1)");
    secondsOption->excludes(song.loopsOption);
    CLI::Option* stereoOption = cl.AddOptionalValue(
        "--stereo", &stereoText, "100", "PERCENT",
        "two channels, Amiga panning; PERCENT (0 to 100, default 100) is the separation");
    cl.AddSeconds("--fade", &fadeSeconds, true, double(MaxSeconds), "SECONDS",
                  "fade out linearly over the last SECONDS rendered");
    cl.AddQuiet(&quiet);
    SoundFormat format;
    RenderPlan plan;
    // This value goes to ornavel_fc_set_stereo as it stands when --stereo is not given.
    int stereoPercent = -1;  // mono
    // The check returns the error's text, or an empty string when all is well. It captures by
    // reference and fills in format, plan and stereoPercent, so these are declared above it and
    // must live until Parse has run.
    cl.AddCheck([&]() -> std::string {
        if (!formatName.empty() && !SoundFormatFromName(formatName, &format))
            return "--format: '" + formatName + "' is not wav, raw or flac";
        if (stereoOption->count() > 0) {
            plan.channels = 2;
            if (!ParsePercent(stereoText, &stereoPercent))
                return "--stereo: '" + stereoText + "' is not a whole percentage from 0 to 100";
        }
        return std::string();
    });
    app.footer(std::string(Footer) + "\nA module file is read up to " +
               std::to_string(MaxModuleFileBytes) + " bytes, the most one can hold.\n\n" +
               ExitCodes);
    const int parsed = cl.Parse(argc, argv);
    // Zero or more is an exit code to return at once; a negative result means that the command
    // goes on.
    if (parsed >= 0) return parsed;

    // Everything about the arguments is checked before the module is read.
    if (formatName.empty()) {
        // The standard output has no ending from which to tell the format, so here it must be
        // named.
        if (output == "-") return cl.Fail("standard output", "needs --format wav, raw or flac");
        if (!SoundFormatFromPath(output, &format))
            return cl.Fail(output, "the output must end in .wav, .raw or .flac (or give --format)");
    }

    SongSource source;
    if (!LoadSongSource(cl, input, song.text, &source)) return 2;
    std::string why;
    // The preview works on source.module itself, so it has to come before the layout is read and
    // the player opened: both must see the same module.
    if (song.InstrumentGiven() && !MakeInstrumentPreview(song, &source.module, &why))
        return cl.Fail(input, why);
    SongLayout layout;
    ReadSongLayout(source.module, &layout);
    // Takes song by pointer and needs the layout to find entries and pattern names. It comes
    // before ApplySongOptions, which hands the song's options to the player.
    if (!ResolveSongPart(&song, layout, &why)) return cl.Fail(input, why);
    char reason[256];
    // The close function is the pointer's deleter, so every return below closes the player.
    std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)> played(
        ornavel_fc_open(source.module.data(), source.module.size(), reason, sizeof reason),
        ornavel_fc_close);
    if (!played) return cl.Fail(input, reason);
    ornavel_fc_set_stereo(played.get(), stereoPercent);
    // Must come before the frames of the passes are counted, since a start or end entry changes
    // how long a pass is.
    if (!ApplySongOptions(song, played.get(), &why)) return cl.Fail(input, why);

    // The length comes from one of three places: the preview's own default, --seconds (for a
    // preview too), or the passes of the song.
    if (song.InstrumentGiven() && secondsOption->count() == 0) {
        plan.frames = uint64_t(InstrumentPreviewSeconds) * SoundSampleRate;
    } else if (secondsOption->count() > 0) {
        plan.frames = uint64_t(std::llround(seconds * SoundSampleRate));
        // Rounding can bring a tiny value down to nothing: 0.00001 s is 0.441 frames, which gives
        // 0, while 0.00002 s is 0.882 and gives 1.
        if (plan.frames == 0) return cl.Fail("", "--seconds: shorter than one sample (1/44100 s)");
    } else {
        plan.frames = ornavel_fc_frames_of_passes(played.get(), unsigned(song.loops));
        // The limit is 3600 * 44100 = 158 760 000 frames. It is tested here because the length
        // comes from the module; --seconds was given its own maximum as an option.
        if (plan.frames > uint64_t(MaxSeconds) * SoundSampleRate) {
            return cl.Fail(input, std::string(song.loops == 1 ? "one pass of the song lasts"
                                                              : std::to_string(song.loops) +
                                                                    " passes of the song last") +
                                      " more than 3600 seconds; give --seconds");
        }
    }
    // Comes after the length is settled, whichever way that was found. A fade exactly as long as
    // the sound is accepted.
    if (fadeSeconds > 0) {
        plan.fadeFrames = uint64_t(std::llround(fadeSeconds * SoundSampleRate));
        if (plan.fadeFrames > plan.frames) {
            return cl.Fail("", "--fade " + Seconds(plan.fadeFrames) + ": longer than the " +
                                   Seconds(plan.frames) + " seconds rendered");
        }
    }

    // A reader that goes away is reported as a failed write, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    // Declared before the writer, which keeps to this file, so that the file is destroyed after
    // it.
    OutputFile file;
    if (!file.Open(output, &why)) return cl.Fail(ShownOutputName(output), why);
    if (output == "-" && file.IsTerminal()) {
        return cl.Fail("standard output", "is a terminal; redirect it or give -o FILE");
    }
    std::unique_ptr<SoundWriter> writer = MakeSoundWriter(format, &file);
    std::unique_ptr<ProgressBar> progress;
    // With --quiet the pointer stays null, and RenderSong is given that null.
    if (!quiet) progress = std::make_unique<ProgressBar>("render", plan.frames);
    // The chain stops at the first step that fails, so why holds that step's reason. Begin is told
    // the number of frames in advance because the header goes out before the samples, which lets
    // the output be a pipe.
    bool ok = writer->Begin(plan.channels, plan.frames, &why) &&
              RenderSong(plan, played.get(), writer.get(), progress.get(), &why) &&
              writer->Finish(&why);
    // Done on failure as well, so that the bar is ended before an error message is printed.
    if (progress) progress->Finish();
    // Commit is reached only when every step worked; otherwise, or when Commit itself fails, the
    // output is discarded and nothing partial stays behind.
    if (!ok || !file.Commit(&why)) {
        file.Discard();
        return cl.Fail(ShownOutputName(output), why);
    }
    // The summary goes to stderr because the standard output may be carrying the sound, and it is
    // left out when stderr is redirected.
    if (!quiet && StderrIsTerminal()) {
        std::fprintf(stderr, "%s: wrote %s: %s seconds, %s, %s, %llu bytes\n", cl.Prefix().c_str(),
                     ShownOutputName(output).c_str(), Seconds(plan.frames).c_str(),
                     plan.channels == 2 ? "stereo" : "mono", SoundFormatName(format),
                     static_cast<unsigned long long>(file.Size()));
    }
    return 0;
}
