#include "capture/Capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/Assets.h"
#include "common/Cli.h"
#include "common/ModuleFile.h"
#include "common/OutputFile.h"
#include "common/PngFile.h"
#include "common/ToolSupport.h"
#include "platform/offline/OfflinePlatform.h"
#include "shell/Shell.h"

namespace {

const char* const Program = "ornavel-capture";

enum : int {
    WriteWaitMs = 10000,  // the refill thread is given this long to hand over a buffer
    HelpColumn = 22,      // where the descriptions of the options begin in --help
};

struct Options {
    uint64_t frames = 0;
    FrameRate rate = {1000, 11};
    std::string pngDir, rawPath, wavPath, dumpDir, modulePath;
    bool force = false;  // frames of an earlier capture in pngDir may be removed
    bool quiet = false;  // no progress bar, no closing line
};

// What the presentation hook works with while the intro runs.
// The machine the intro runs on and the intro itself. Both stay for the
// rest of the process: the sound output's refill thread goes on using them
// after the frame loop has ended.
struct CaptureMachine {
    OfflinePlatform platform;
    Intro intro;
};

CaptureMachine& Machine()
{
    static CaptureMachine* machine = new CaptureMachine();
    return *machine;
}

struct CaptureRun {
    const Options* options;
    OfflinePlatform* platform = &Machine().platform;
    uint64_t framesDone = 0;
    uint32_t firstFrameTime = 0;  // virtual clock at the first frame
    OutputFile raw;
    bool writeRaw = false;
    ProgressBar* progress = nullptr;
    bool failed = false;
    std::string failedWhat, failedWhy;
    std::vector<uint8_t> frameBytes;
};

// Makes the directory and any missing parents, like mkdir -p.
bool MakeDirectory(const std::string& path, std::string* error)
{
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != '/') continue;
        std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0777) == 0) continue;
        struct stat st;
        if (errno == EEXIST && stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        *error = errno == EEXIST ? "exists and is not a directory" : std::strerror(errno);
        return false;
    }
    return true;
}

// Finishes, in turn, every buffer the device has played completely by the
// virtual time `now`, as a real device would.
bool PlaySoundUntil(OfflinePlatform* platform, uint32_t now, std::string* error)
{
    if (!platform->WaveIsOpen()) return true;
    uint32_t elapsed = now - platform->WaveOpenTime();
    for (;;) {
        size_t finished = platform->WaveFinishedCount();
        if (static_cast<uint64_t>(finished + 1) * WaveBufferMs > elapsed) return true;
        if (!platform->WaveWaitWritten(finished + 1, WriteWaitMs)) {
            *error = "the sound thread stopped handing over buffers";
            return false;
        }
        platform->WaveFinishNext();
    }
}

void Fail(CaptureRun* run, const std::string& what, const std::string& why)
{
    if (!run->failed) {
        run->failed = true;
        run->failedWhat = what;
        run->failedWhy = why;
    }
    PlatformPostQuitMessage(1);
}

void OnPresent(const uint16_t* frame, void* user)
{
    CaptureRun* run = static_cast<CaptureRun*>(user);
    // The start-up's first presentation shows the empty frame; frames proper
    // come from the frame loop.
    OfflinePlatform* platform = run->platform;
    if (platform->PresentCount() == 1 || run->failed) return;
    if (run->framesDone >= run->options->frames) return;
    uint64_t index = run->framesDone;
    if (index == 0) run->firstFrameTime = platform->Clock();
    std::string why;
    if (run->writeRaw) {
        uint8_t* out = run->frameBytes.data();
        for (int i = 0; i < PlatformFramePixels; ++i) {
            out[2 * i] = static_cast<uint8_t>(frame[i]);
            out[2 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
        }
        if (!run->raw.Write(out, PlatformFrameBytes, &why))
            return Fail(run, ShownOutputName(run->options->rawPath), why);
    }
    if (!run->options->pngDir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06llu.png",
                      static_cast<unsigned long long>(index));
        std::string path = run->options->pngDir + name;
        std::vector<uint8_t> png;
        if (!EncodePng565(frame, PlatformFrameWidth, PlatformFrameHeight, &png, &why) ||
            !WriteFileAtomically(path, png.data(), png.size(), &why))
            return Fail(run, path, why);
    }
    run->framesDone = index + 1;
    if (run->progress) run->progress->Update(run->framesDone);
    // The clock moves on to the next frame's time; the sound plays along.
    platform->SetClock(run->firstFrameTime +
                       static_cast<uint32_t>(FrameOffsetMs(index + 1, run->options->rate)));
    if (!PlaySoundUntil(platform, platform->Clock(), &why)) return Fail(run, "sound", why);
    if (run->framesDone == run->options->frames) PlatformPostQuitMessage(0);
}

// The device's stream from its opening to `endTime`: the written buffers one
// after another, cut at the end (silence if the device never opened).
bool CollectSound(OfflinePlatform* platform, uint32_t endTime, std::vector<int16_t>* samples,
                  std::string* error)
{
    if (!platform->WaveIsOpen()) {
        samples->assign(SamplesInMs(endTime), 0);
        return true;
    }
    uint64_t count = SamplesInMs(endTime - platform->WaveOpenTime());
    size_t needed = static_cast<size_t>((count + WaveBufferSamples - 1) / WaveBufferSamples);
    while (platform->WaveWrittenCount() < needed) {
        size_t finished = platform->WaveFinishedCount();
        // Finishing buffer k has the sound thread refill it as buffer k + 2.
        if (!platform->WaveWaitWritten(finished + 1, WriteWaitMs) ||
            (platform->WaveWrittenCount() < needed &&
             (!platform->WaveFinishNext() ||
              !platform->WaveWaitWritten(finished + 3, WriteWaitMs)))) {
            *error = "the sound thread stopped handing over buffers";
            return false;
        }
    }
    std::vector<uint8_t> bytes = platform->WaveWrittenBytes(0, needed);
    samples->assign(static_cast<size_t>(count), 0);
    for (size_t i = 0; i < samples->size() && 2 * i + 1 < bytes.size(); ++i)
        (*samples)[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

bool DumpAssets(const std::string& dir, std::string* failedPath, std::string* why)
{
    if (!MakeDirectory(dir, why)) {
        *failedPath = dir;
        return false;
    }
    struct Asset {
        const char* name;
        const void* data;
        size_t size;
    };
    const Asset assets[] = {
        {"module.fc", ModuleImage, ModuleImageSize},
        {"font.gif", FontPicture, FontPictureSize},
        {"logo.gif", LogoPicture, LogoPictureSize},
        {"scrolltext.txt", ScrollText, std::strlen(ScrollText)},
    };
    for (const Asset& a : assets) {
        std::string path = dir + "/" + a.name;
        const uint8_t* bytes = static_cast<const uint8_t*>(a.data);
        if (!WriteFileAtomically(path, bytes, a.size, why)) {
            *failedPath = path;
            return false;
        }
    }
    return true;
}

bool ParseCount(const std::string& text, uint64_t* value)
{
    return ParseWholeNumber(text, 9, value);
}

// "N" or "N.D" as a fraction.
bool ParseDecimal(const std::string& text, uint64_t* numerator, uint64_t* denominator)
{
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() && part.empty()) return false;
    if (dot != std::string::npos && part.empty()) return false;
    uint64_t w = 0, p = 0, scale = 1;
    if (!whole.empty() && !ParseCount(whole, &w)) return false;
    if (!part.empty() && (part.size() > 6 || !ParseCount(part, &p))) return false;
    for (size_t i = 0; i < part.size(); ++i) scale *= 10;
    *numerator = w * scale + p;
    *denominator = scale;
    return true;
}

// The folder a file is written into: "." for a bare name.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A file can be made at `path`: its folder exists, and it is not itself a
// folder. False with *error set otherwise.
bool PlaceExists(const std::string& path, std::string* error)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "is a directory";
        return false;
    }
    std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &st) != 0) {
        *error = errno == ENOENT ? "the folder " + folder + " does not exist"
                                 : folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = folder + " is not a folder";
        return false;
    }
    return true;
}

// Names of the capture's own frame files in `dir` (finished ones, and, when
// `withLeftovers`, the temporary files of an interrupted write), sorted. A
// folder that happens to have such a name is not one of them.
bool ListFrameFiles(const std::string& dir, bool withLeftovers, std::vector<std::string>* names,
                    std::string* error)
{
    names->clear();
    DIR* d = opendir(dir.c_str());
    if (!d) {
        *error = std::strerror(errno);
        return false;
    }
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!IsFrameFileName(name) && !(withLeftovers && IsFrameLeftoverName(name))) continue;
        struct stat st;
        if (lstat((dir + "/" + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            names->push_back(name);
    }
    closedir(d);
    std::sort(names->begin(), names->end());
    return true;
}

// Makes the PNG folder ready: made if missing; frames of an earlier capture
// in it are refused, or removed when `force` is given.
bool PreparePngFolder(const std::string& dir, bool force, std::string* error)
{
    if (!MakeDirectory(dir, error)) return false;
    std::vector<std::string> names;
    if (!ListFrameFiles(dir, force, &names, error)) return false;
    if (names.empty()) return true;
    if (!force) {
        *error = "holds " + std::to_string(names.size()) + " frame" +
                 (names.size() == 1 ? "" : "s") + " of an earlier capture (" + names.front() +
                 (names.size() > 1 ? " ... " + names.back() : "") +
                 "); give --force to replace them";
        return false;
    }
    for (const std::string& name : names) {
        std::string path = dir + "/" + name;
        if (unlink(path.c_str()) != 0) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// "10.01 s" for a count of milliseconds.
std::string Seconds(uint64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%02llu s", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000 / 10));
    return text;
}

std::string RateText(FrameRate rate)
{
    if (rate.numerator % rate.denominator == 0)
        return std::to_string(rate.numerator / rate.denominator);
    return std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator);
}

const char* const Description =
    "Runs the intro's start-up and frame loop on a virtual clock and writes what\n"
    "it shows and plays. Every run gives the same bytes.";

const char* const Footer =
    "The sound starts when the intro opens its sound device: its first two buffers\n"
    "(500 ms) are silent, the music begins with the third, and the first frame is\n"
    "shown 150 ms in. PNG frames are named frame-000000.png, frame-000001.png, ...\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  a file could not be written while capturing\n"
    "  2  bad arguments, a module that is refused, or an output that cannot be\n"
    "     made (told before anything is captured)";

}  // namespace

bool ParseFrameRate(const std::string& text, FrameRate* rate, std::string* error)
{
    size_t slash = text.find('/');
    uint64_t n1 = 0, d1 = 1, n2 = 1, d2 = 1;
    bool ok = ParseDecimal(text.substr(0, slash), &n1, &d1) &&
              (slash == std::string::npos || ParseDecimal(text.substr(slash + 1), &n2, &d2));
    if (!ok) {
        *error = "'" + text + "' is not a frame rate (N, N.D or N/M)";
        return false;
    }
    // (n1 / d1) / (n2 / d2)
    uint64_t numerator = n1 * d2, denominator = d1 * n2;
    if (numerator == 0 || denominator == 0) {
        *error = "the frame rate must be above 0";
        return false;
    }
    // Slower than a frame a second, the clock's steps (and the sound between
    // two frames) outgrow what the capture counts in.
    if (numerator < denominator) {
        *error = "'" + text + "' is below 1 frame a second, the slowest rate taken";
        return false;
    }
    // The loop starts a frame only after more than 10 ms: at most 1000/11 per second.
    if (numerator * 11 > denominator * 1000) {
        *error = "'" + text + "' is above 1000/11 frames per second, the intro's fastest";
        return false;
    }
    rate->numerator = numerator;
    rate->denominator = denominator;
    return true;
}

bool FramesForSeconds(const std::string& text, FrameRate rate, uint64_t* frames, std::string* error)
{
    uint64_t n = 0, d = 1;
    if (!ParseDecimal(text, &n, &d)) {
        *error = "'" + text + "' is not a number of seconds (N or N.D)";
        return false;
    }
    if (n == 0) {
        *error = "the time must be above 0";
        return false;
    }
    // ceil((n / d) * (numerator / denominator)), in 128 bits: no overflow.
    unsigned __int128 top = static_cast<unsigned __int128>(n) * rate.numerator;
    unsigned __int128 bottom = static_cast<unsigned __int128>(d) * rate.denominator;
    unsigned __int128 count = (top + bottom - 1) / bottom;
    if (count > MaxFrames) {
        *error = "'" + text + "' s is more than " + std::to_string(uint64_t(MaxFrames)) + " frames";
        return false;
    }
    *frames = static_cast<uint64_t>(count);
    return true;
}

bool IsFrameFileName(const std::string& name)
{
    const std::string head = "frame-", tail = ".png";
    if (name.size() < head.size() + 6 + tail.size()) return false;
    if (name.compare(0, head.size(), head) != 0) return false;
    if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
    for (size_t i = head.size(); i < name.size() - tail.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

bool IsFrameLeftoverName(const std::string& name)
{
    // WriteFileAtomically's temporary files: NAME.tmp-XXXXXX
    const std::string mark = ".tmp-";
    size_t at = name.rfind(mark);
    if (at == std::string::npos || name.size() != at + mark.size() + 6) return false;
    return IsFrameFileName(name.substr(0, at));
}

uint64_t FrameOffsetMs(uint64_t index, FrameRate rate)
{
    return index * 1000 * rate.denominator / rate.numerator;
}

uint64_t SamplesInMs(uint64_t ms) { return ms * WaveSamplesPerSecond / 1000; }

namespace {

// What ParseArguments gives when the capture is to go on.
enum : int { KeepGoing = -1 };

bool Capturing(const Options& options)
{
    return !options.pngDir.empty() || !options.rawPath.empty() || !options.wavPath.empty();
}

// Reads the command line into *options. KeepGoing, or the exit code to end
// with at once (0 after --help or --version, 2 for bad arguments).
int ParseArguments(ToolCommandLine& cli, int argc, char** argv, Options* options)
{
    CLI::App& app = cli.App();
    app.footer(Footer);
    app.get_formatter()->column_width(HelpColumn);
    std::string framesText, secondsText, fpsText;
    app.add_option("--frames", framesText, "Capture the first N frames (1 to 999999999)")
        ->type_name("N");
    app.add_option("--seconds", secondsText,
                   "Capture S seconds of frames (fractions allowed):\n"
                   "as many as it takes to cover S at the frame rate")
        ->type_name("S");
    app.add_option("--fps", fpsText,
                   "Frames per second of the virtual clock: N, N.D or\n"
                   "N/M, from 1 to 1000/11 (the default: the intro's\n"
                   "own rate, the clock moves 11 ms a frame); --fps 50\n"
                   "or --fps 60 for a video")
        ->type_name("F");
    app.add_option("--module", options->modulePath,
                   "Play this Future Composer 1.3 or 1.4 module (at\n"
                   "most 1449204 bytes; '-' reads standard input) in\n"
                   "place of the built-in music")
        ->type_name("FILE");
    app.add_option("--png-dir", options->pngDir,
                   "One PNG per frame: DIR/frame-000000.png, ...; the\n"
                   "folder is made if missing, one that holds frames\n"
                   "of an earlier capture is refused")
        ->type_name("DIR");
    app.add_flag("--force", options->force,
                 "Remove the frames of an earlier capture from the\n"
                 "--png-dir folder first (files named frame-NNNNNN.png\n"
                 "and their temporary files, nothing else)");
    app.add_option("--raw", options->rawPath,
                   "The frames one after another, 240 x 320 pixels of\n"
                   "16-bit little-endian RGB565 each (153 600 bytes a\n"
                   "frame)")
        ->type_name("FILE");
    app.add_option("--wav", options->wavPath,
                   "The sound as the device plays it, from the moment\n"
                   "it is opened to the end of the last frame (44 100\n"
                   "Hz, 16-bit mono)")
        ->type_name("FILE");
    app.add_option("--dump-assets", options->dumpDir,
                   "Write the built-in module.fc, font.gif, logo.gif\n"
                   "and scrolltext.txt byte for byte into DIR")
        ->type_name("DIR");
    cli.AddQuiet(&options->quiet);
    int parsed = cli.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    std::string why;
    if (!fpsText.empty() && !ParseFrameRate(fpsText, &options->rate, &why))
        return cli.Fail("", "--fps: " + why);
    if (!framesText.empty() && !secondsText.empty())
        return cli.Fail("", "--frames and --seconds cannot both be given");
    if (!framesText.empty() && (!ParseCount(framesText, &options->frames) || options->frames == 0))
        return cli.Fail("", "--frames: '" + framesText + "' is not a count from 1 to 999999999");
    if (!secondsText.empty() &&
        !FramesForSeconds(secondsText, options->rate, &options->frames, &why))
        return cli.Fail("", "--seconds: " + why);
    bool capturing = Capturing(*options);
    if (!capturing && options->dumpDir.empty())
        return cli.Fail("",
                        "nothing to do: give --png-dir, --raw, --wav or --dump-assets "
                        "(try 'ornavel-capture --help')");
    if (capturing && options->frames == 0)
        return cli.Fail("", "--frames N or --seconds S is needed to capture");
    if (!capturing && (options->frames != 0 || !options->modulePath.empty() || options->force))
        return cli.Fail("",
                        "--frames, --seconds, --module and --force need --png-dir, --raw "
                        "or --wav");
    if (options->force && options->pngDir.empty())
        return cli.Fail("", "--force acts on the --png-dir folder, which is not given");
    return KeepGoing;
}

// Reads and checks the module to play, and hands it to the start-up; false
// (with the reason told) when it is refused.
bool ChooseModule(const ToolCommandLine& cli, const Options& options, std::vector<uint8_t>* module)
{
    if (options.modulePath.empty()) return true;
    std::string why;
    if (!ReadWellFormedModule(options.modulePath, module, &why)) {
        cli.Fail(ShownInputName(options.modulePath), why);
        return false;
    }
    SetIntroModule(&Machine().intro, module->data(), module->size());
    return true;
}

// Makes the picture folder ready and opens the raw and WAV files before the
// intro runs, so that a place that cannot be written is told at once.
bool OpenOutputs(const ToolCommandLine& cli, const Options& options, CaptureRun* run,
                 OutputFile* wavFile)
{
    std::string why;
    for (const std::string* path : {&options.rawPath, &options.wavPath}) {
        if (!path->empty() && *path != "-" && !PlaceExists(*path, &why)) {
            cli.Fail(*path, why);
            return false;
        }
    }
    if (!options.rawPath.empty()) {
        if (!run->raw.Open(options.rawPath, &why)) {
            cli.Fail(ShownOutputName(options.rawPath), why);
            return false;
        }
        run->writeRaw = true;
        run->frameBytes.resize(PlatformFrameBytes);
    }
    if (!options.wavPath.empty() && !wavFile->Open(options.wavPath, &why)) {
        cli.Fail(ShownOutputName(options.wavPath), why);
        return false;
    }
    // Old frames are removed only once every other output is known to work.
    if (!options.pngDir.empty() && !PreparePngFolder(options.pngDir, options.force, &why)) {
        cli.Fail(options.pngDir, why);
        return false;
    }
    return true;
}

// Runs the intro's own start-up and frame loop, each presentation writing
// its frame, until the last frame; false (with the reason told) when a
// frame could not be written or the intro ended early.
bool RunIntroToTheLastFrame(const ToolCommandLine& cli, CaptureRun* run)
{
    std::unique_ptr<ProgressBar> progress;
    if (!run->options->quiet) progress.reset(new ProgressBar("capturing", run->options->frames));
    run->progress = progress.get();
    run->platform->SetPresentHook(OnPresent, run);
    int code = IntroMain(&Machine().intro, nullptr);
    run->platform->SetPresentHook(nullptr, nullptr);
    if (progress) progress->Finish();
    run->progress = nullptr;
    if (run->failed) {
        cli.Fail(run->failedWhat, run->failedWhy);
        return false;
    }
    if (code != 0 || run->framesDone != run->options->frames) {
        cli.Fail("intro", "the intro ended before the last frame");
        return false;
    }
    return true;
}

// Writes the sound from the device's opening to the end of the last frame;
// *soundMs receives its length.
bool WriteSound(const ToolCommandLine& cli, const CaptureRun& run, OutputFile* wavFile,
                uint64_t* soundMs)
{
    const Options& options = *run.options;
    uint32_t end =
        run.firstFrameTime + static_cast<uint32_t>(FrameOffsetMs(options.frames, options.rate));
    std::string why;
    std::vector<int16_t> samples;
    if (!CollectSound(run.platform, end, &samples, &why)) {
        cli.Fail("sound", why);
        return false;
    }
    *soundMs = static_cast<uint64_t>(samples.size()) * 1000 / WaveSamplesPerSecond;
    std::vector<uint8_t> wav = MakeWavFile(samples.data(), samples.size(), WaveSamplesPerSecond);
    if (!wavFile->Write(wav.data(), wav.size(), &why) || !wavFile->Commit(&why)) {
        cli.Fail(ShownOutputName(options.wavPath), why);
        return false;
    }
    return true;
}

// The closing line on a terminal: what was written.
void TellWhatWasWritten(const Options& options, uint64_t soundMs)
{
    if (options.quiet || !StderrIsTerminal()) return;
    std::string written;
    auto add = [&written](const std::string& what) {
        written += (written.empty() ? "" : ", ") + what;
    };
    if (!options.pngDir.empty())
        add(std::to_string(options.frames) + " PNG files in " + options.pngDir);
    if (!options.rawPath.empty()) add(ShownOutputName(options.rawPath));
    if (!options.wavPath.empty())
        add(ShownOutputName(options.wavPath) + " (" + Seconds(soundMs) + " of sound)");
    std::fprintf(stderr, "%s: %llu frames, %s at %s frames/s: %s\n", Program,
                 static_cast<unsigned long long>(options.frames),
                 Seconds(FrameOffsetMs(options.frames, options.rate)).c_str(),
                 RateText(options.rate).c_str(), written.c_str());
}

}  // namespace

int CaptureMain(int argc, char** argv)
{
    Options options;
    ToolCommandLine cli(Program, "", Description);
    int code = ParseArguments(cli, argc, argv, &options);
    if (code != KeepGoing) return code;

    // Everything that can be told before the capture runs is told now.
    std::vector<uint8_t> module;
    if (!ChooseModule(cli, options, &module)) return 2;
    if (!options.dumpDir.empty()) {
        std::string failedPath, why;
        if (!DumpAssets(options.dumpDir, &failedPath, &why)) return cli.Fail(failedPath, why);
        if (!Capturing(options) && !options.quiet && StderrIsTerminal())
            std::fprintf(stderr,
                         "%s: wrote module.fc, font.gif, logo.gif and scrolltext.txt in %s\n",
                         Program, options.dumpDir.c_str());
    }
    if (!Capturing(options)) return 0;

    CaptureRun run;
    run.options = &options;
    OutputFile wavFile;
    if (!OpenOutputs(cli, options, &run, &wavFile)) return 2;
    if (!RunIntroToTheLastFrame(cli, &run)) return 1;
    std::string why;
    if (run.writeRaw && !run.raw.Commit(&why)) {
        cli.Fail(ShownOutputName(options.rawPath), why);
        return 1;
    }
    uint64_t soundMs = 0;
    if (!options.wavPath.empty() && !WriteSound(cli, run, &wavFile, &soundMs)) return 1;
    TellWhatWasWritten(options, soundMs);
    return 0;
}
