#include "capture/Capture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "assets/Assets.h"
#include "capture/PngWriter.h"
#include "common/ToolSupport.h"
#include "platform/offline/OfflinePlatform.h"
#include "shell/Shell.h"

namespace {

const char* const Program = "ornavel-capture";

enum : int {
    WriteWaitMs = 10000,  // the refill thread is given this long to hand over a buffer
};

const char* const HelpText =
    "usage: ornavel-capture [--frames N] [--fps F] [--png-dir DIR] [--raw FILE]\n"
    "                       [--wav FILE] [--dump-assets DIR]\n"
    "\n"
    "Runs the intro's start-up and frame loop on a virtual clock and writes what\n"
    "it shows and plays. Every run gives the same bytes.\n"
    "\n"
    "  --frames N        capture the first N frames\n"
    "  --fps F           frames per second of the virtual clock: N, N.D or N/M,\n"
    "                    at most 1000/11 (the default: the clock moves 11 ms per frame)\n"
    "  --png-dir DIR     one PNG per frame: DIR/frame-000000.png, ...\n"
    "  --raw FILE        the frames one after another, 240 x 320 pixels of\n"
    "                    16-bit little-endian RGB565 each (153 600 bytes a frame)\n"
    "  --wav FILE        the sound as the device plays it, from the moment it is\n"
    "                    opened (its first 500 ms are silent) to the end of the\n"
    "                    last frame; the first frame is shown 150 ms into it\n"
    "  --dump-assets DIR write the built-in module.fc, font.gif, logo.gif and\n"
    "                    scrolltext.txt as compiled in\n"
    "  -h, --help        show this help\n"
    "\n"
    "Exit codes: 0 done, 1 a file could not be written, 2 bad arguments.\n";

struct Options {
    uint64_t frames = 0;
    FrameRate rate = {1000, 11};
    std::string pngDir, rawPath, wavPath, dumpDir;
};

// Temporary files being written, removed if the capture is interrupted
// (unlink is safe in a signal handler; the names stay put while listed).
enum : int { MaxLiveTemps = 4 };
const char* volatile liveTemps[MaxLiveTemps];

void RemoveTempsAndDie(int signal)
{
    for (int i = 0; i < MaxLiveTemps; ++i) {
        if (liveTemps[i]) unlink(liveTemps[i]);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void ListTemp(const char* name)
{
    for (int i = 0; i < MaxLiveTemps; ++i) {
        if (!liveTemps[i]) {
            liveTemps[i] = name;
            return;
        }
    }
}

void UnlistTemp(const char* name)
{
    for (int i = 0; i < MaxLiveTemps; ++i) {
        if (liveTemps[i] == name) liveTemps[i] = nullptr;
    }
}

// A file written piece by piece into a temporary file beside its place and
// renamed into place when complete, so it is never seen half-written.
class StreamingFile {
public:
    bool Open(const std::string& path, std::string* error)
    {
        path_ = path;
        // A device or a pipe (/dev/stdout, a FIFO) is written straight
        // through: only regular files are replaced by renaming.
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                *error = "is a directory";
                return false;
            }
            file_ = std::fopen(path.c_str(), "wb");
            if (!file_) {
                *error = std::strerror(errno);
                return false;
            }
            direct_ = true;
            return true;
        }
        std::vector<char> name(path.begin(), path.end());
        const char suffix[] = ".tmp-XXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);
        int fd = mkstemp(name.data());
        if (fd < 0) {
            *error = std::strerror(errno);
            return false;
        }
        temp_ = name.data();
        ListTemp(temp_.c_str());
        file_ = fdopen(fd, "wb");
        if (!file_) {
            *error = std::strerror(errno);
            close(fd);
            unlink(temp_.c_str());
            UnlistTemp(temp_.c_str());
            temp_.clear();
            return false;
        }
        return true;
    }
    bool Write(const void* data, size_t size, std::string* error)
    {
        if (std::fwrite(data, 1, size, file_) != size) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }
    bool Commit(std::string* error)
    {
        FILE* f = file_;
        file_ = nullptr;
        bool ok = std::fflush(f) == 0;
        int err = errno;
        if (direct_) {
            ok = (std::fclose(f) == 0) && ok;
            if (!ok) *error = std::strerror(err);
            return ok;
        }
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fileno(f), 0666 & ~mask);
        ok = (std::fclose(f) == 0) && ok;
        if (!ok || rename(temp_.c_str(), path_.c_str()) != 0) {
            *error = std::strerror(ok ? errno : err);
            unlink(temp_.c_str());
            UnlistTemp(temp_.c_str());
            return false;
        }
        UnlistTemp(temp_.c_str());
        return true;
    }
    ~StreamingFile()
    {
        if (file_) {
            std::fclose(file_);
            if (!direct_) unlink(temp_.c_str());
        }
        if (!temp_.empty()) UnlistTemp(temp_.c_str());
    }

private:
    std::string path_, temp_;
    FILE* file_ = nullptr;
    bool direct_ = false;  // written in place (not a regular file)
};

// What the presentation hook works with while the intro runs.
struct CaptureRun {
    const Options* options;
    uint64_t framesDone = 0;
    uint32_t firstFrameTime = 0;  // virtual clock at the first frame
    StreamingFile raw;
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

// Writes a whole file: in place of a regular file through a temporary one,
// straight into anything else (a device, a pipe).
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error)
{
    StreamingFile file;
    return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) &&
           file.Commit(error);
}

// Finishes, in turn, every buffer the device has played completely by the
// virtual time `now`, as a real device would.
bool PlaySoundUntil(uint32_t now, std::string* error)
{
    if (!OfflineWaveIsOpen()) return true;
    uint32_t elapsed = now - OfflineWaveOpenTime();
    for (;;) {
        size_t finished = OfflineWaveFinishedCount();
        if (static_cast<uint64_t>(finished + 1) * WaveBufferMs > elapsed) return true;
        if (!OfflineWaveWaitWritten(finished + 1, WriteWaitMs)) {
            *error = "the sound thread stopped handing over buffers";
            return false;
        }
        OfflineWaveFinishNext();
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
    if (OfflinePresentCount() == 1 || run->failed) return;
    if (run->framesDone >= run->options->frames) return;
    uint64_t index = run->framesDone;
    if (index == 0) run->firstFrameTime = OfflineClock();
    std::string why;
    if (run->writeRaw) {
        uint8_t* out = run->frameBytes.data();
        for (int i = 0; i < PlatformFramePixels; ++i) {
            out[2 * i] = static_cast<uint8_t>(frame[i]);
            out[2 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
        }
        if (!run->raw.Write(out, PlatformFrameBytes, &why)) return Fail(run, run->options->rawPath, why);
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
    OfflineSetClock(run->firstFrameTime +
                    static_cast<uint32_t>(FrameOffsetMs(index + 1, run->options->rate)));
    if (!PlaySoundUntil(OfflineClock(), &why)) return Fail(run, "sound", why);
    if (run->framesDone == run->options->frames) PlatformPostQuitMessage(0);
}

// The device's stream from its opening to `endTime`: the written buffers one
// after another, cut at the end (silence if the device never opened).
bool CollectSound(uint32_t endTime, std::vector<int16_t>* samples, std::string* error)
{
    if (!OfflineWaveIsOpen()) {
        samples->assign(SamplesInMs(endTime), 0);
        return true;
    }
    uint64_t count = SamplesInMs(endTime - OfflineWaveOpenTime());
    size_t needed = static_cast<size_t>((count + WaveBufferSamples - 1) / WaveBufferSamples);
    while (OfflineWaveWrittenCount() < needed) {
        size_t finished = OfflineWaveFinishedCount();
        // Finishing buffer k has the sound thread refill it as buffer k + 2.
        if (!OfflineWaveWaitWritten(finished + 1, WriteWaitMs) ||
            (OfflineWaveWrittenCount() < needed &&
             (!OfflineWaveFinishNext() || !OfflineWaveWaitWritten(finished + 3, WriteWaitMs)))) {
            *error = "the sound thread stopped handing over buffers";
            return false;
        }
    }
    std::vector<uint8_t> bytes = OfflineWaveWrittenBytes(0, needed);
    samples->assign(static_cast<size_t>(count), 0);
    for (size_t i = 0; i < samples->size() && 2 * i + 1 < bytes.size(); ++i)
        (*samples)[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

bool DumpAssets(const std::string& dir)
{
    std::string why;
    if (!MakeDirectory(dir, &why)) {
        PrintError(Program, dir, why);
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
        if (!WriteOutputFile(path, std::vector<uint8_t>(bytes, bytes + a.size), &why)) {
            PrintError(Program, path, why);
            return false;
        }
    }
    return true;
}

bool ParseCount(const std::string& text, uint64_t* value)
{
    if (text.empty() || text.size() > 9) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = v;
    return true;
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

int Usage(const std::string& message)
{
    PrintError(Program, "arguments", message + " (try 'ornavel-capture --help')");
    return 2;
}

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
    // The loop starts a frame only after more than 10 ms: at most 1000/11 per second.
    if (numerator * 11 > denominator * 1000) {
        *error = "'" + text + "' is above 1000/11 frames per second, the intro's fastest";
        return false;
    }
    rate->numerator = numerator;
    rate->denominator = denominator;
    return true;
}

uint64_t FrameOffsetMs(uint64_t index, FrameRate rate)
{
    return index * 1000 * rate.denominator / rate.numerator;
}

uint64_t SamplesInMs(uint64_t ms)
{
    return ms * WaveSamplesPerSecond / 1000;
}

namespace {

// What ParseArguments gives when the capture is to go on.
enum : int { KeepGoing = -1 };

bool Capturing(const Options& options)
{
    return !options.pngDir.empty() || !options.rawPath.empty() || !options.wavPath.empty();
}

// Reads the command line into *options. KeepGoing, or the exit code to end
// with at once (0 after --help, 2 for bad arguments).
int ParseArguments(int argc, char** argv, Options* options)
{
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        std::string value;
        size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        bool known = name == "--frames" || name == "--fps" || name == "--png-dir" ||
                     name == "--raw" || name == "--wav" || name == "--dump-assets";
        if (!known) return Usage("unknown argument '" + arg + "'");
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return Usage(name + " needs a value");
        }
        if (value.empty()) return Usage(name + " needs a value");
        std::string why;
        if (name == "--frames") {
            if (!ParseCount(value, &options->frames) || options->frames == 0)
                return Usage("--frames: '" + value + "' is not a count from 1 to 999999999");
            framesGiven = true;
        } else if (name == "--fps") {
            if (!ParseFrameRate(value, &options->rate, &why)) return Usage("--fps: " + why);
        } else if (name == "--png-dir") {
            options->pngDir = value;
        } else if (name == "--raw") {
            options->rawPath = value;
        } else if (name == "--wav") {
            options->wavPath = value;
        } else {
            options->dumpDir = value;
        }
    }
    bool capturing = Capturing(*options);
    if (!capturing && options->dumpDir.empty())
        return Usage("nothing to do: give --png-dir, --raw, --wav or --dump-assets");
    if (capturing && !framesGiven) return Usage("--frames N is needed to capture");
    return KeepGoing;
}

void RemoveTempsOnInterrupt()
{
    std::signal(SIGINT, RemoveTempsAndDie);
    std::signal(SIGTERM, RemoveTempsAndDie);
    std::signal(SIGHUP, RemoveTempsAndDie);
}

// Makes the picture folder and opens the raw and WAV files before the intro
// runs, so that a place that cannot be written is told at once.
bool OpenOutputs(const Options& options, CaptureRun* run, StreamingFile* wavFile)
{
    std::string why;
    if (!options.pngDir.empty() && !MakeDirectory(options.pngDir, &why)) {
        PrintError(Program, options.pngDir, why);
        return false;
    }
    if (!options.rawPath.empty()) {
        if (!run->raw.Open(options.rawPath, &why)) {
            PrintError(Program, options.rawPath, why);
            return false;
        }
        run->writeRaw = true;
        run->frameBytes.resize(PlatformFrameBytes);
    }
    if (!options.wavPath.empty() && !wavFile->Open(options.wavPath, &why)) {
        PrintError(Program, options.wavPath, why);
        return false;
    }
    return true;
}

// Runs the intro's own start-up and frame loop, each presentation writing
// its frame, until the last frame; false (with the reason told) when a
// frame could not be written or the intro ended early.
bool RunIntroToTheLastFrame(CaptureRun* run)
{
    ProgressBar progress("capturing", run->options->frames);
    run->progress = &progress;
    OfflineSetPresentHook(OnPresent, run);
    int code = IntroMain(nullptr);
    OfflineSetPresentHook(nullptr, nullptr);
    progress.Finish();
    run->progress = nullptr;
    if (run->failed) {
        PrintError(Program, run->failedWhat, run->failedWhy);
        return false;
    }
    if (code != 0 || run->framesDone != run->options->frames) {
        PrintError(Program, "intro", "the intro ended before the last frame");
        return false;
    }
    return true;
}

// Writes the sound from the device's opening to the end of the last frame.
bool WriteSound(const CaptureRun& run, StreamingFile* wavFile)
{
    const Options& options = *run.options;
    uint32_t end =
        run.firstFrameTime + static_cast<uint32_t>(FrameOffsetMs(options.frames, options.rate));
    std::string why;
    std::vector<int16_t> samples;
    if (!CollectSound(end, &samples, &why)) {
        PrintError(Program, "sound", why);
        return false;
    }
    std::vector<uint8_t> wav = MakeWavFile(samples.data(), samples.size(), WaveSamplesPerSecond);
    if (!wavFile->Write(wav.data(), wav.size(), &why) || !wavFile->Commit(&why)) {
        PrintError(Program, options.wavPath, why);
        return false;
    }
    return true;
}

}  // namespace

int CaptureMain(int argc, char** argv)
{
    Options options;
    int code = ParseArguments(argc, argv, &options);
    if (code != KeepGoing) return code;

    if (!options.dumpDir.empty() && !DumpAssets(options.dumpDir)) return 1;
    if (!Capturing(options)) return 0;

    RemoveTempsOnInterrupt();
    CaptureRun run;
    run.options = &options;
    StreamingFile wavFile;
    if (!OpenOutputs(options, &run, &wavFile)) return 1;
    if (!RunIntroToTheLastFrame(&run)) return 1;
    std::string why;
    if (run.writeRaw && !run.raw.Commit(&why)) {
        PrintError(Program, options.rawPath, why);
        return 1;
    }
    if (!options.wavPath.empty() && !WriteSound(run, &wavFile)) return 1;
    return 0;
}
