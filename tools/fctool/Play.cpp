// fctool play: a module rendered by libornavel-fc in real time into the
// intro's own wave output (WaveOutput) over the SDL audio device, with a live
// status line on stderr that fits the terminal. Space pauses, the left and
// right arrows jump to the previous and next sequence entry, 'q' or Ctrl-C
// stops. --loops, --start, --solo and --mute are render's.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "common/Cli.h"
#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "common/ModuleFile.h"
#include "fctool/PlayStatus.h"
#include "fctool/SongOptions.h"
#include "ornavel/fc.h"
#include "platform/sdl/SdlPlatform.h"
#include "sound/WaveOutput.h"

namespace {

const char* const Description =
    "Plays a Future Composer 1.3 or 1.4 module ('-': the standard input) in real\n"
    "time on the default sound device, with a status line on stderr that fits the\n"
    "terminal's width: the time played, the song's length (one pass, as 'fctool\n"
    "info' counts it), how often it has looped, the sequence entry, row and speed,\n"
    "and a level bar for each voice. The song plays on and on, or for --seconds S\n"
    "or --loops N; the time counts the song from its first sample.\n"
    "\n"
    "Keys (listed in a line above the status): space pauses and goes on; the left\n"
    "and right arrows jump to the start of the previous and the next sequence entry\n"
    "(heard within half a second, after the sound already queued); q (or Ctrl-C)\n"
    "stops. When stdin is not a terminal no keys are read: Ctrl-C, a termination\n"
    "signal, --seconds or --loops ends it.\n";

const char* const Footer =
    "With ORNAVEL_PLAY_TIMING set, one line on stderr at the end gives the\n"
    "longest and the mean time from the end of a buffer to its refill.\n"
    "\n"
    "Exit codes: 0 played and stopped, 1 no sound device, 2 a bad file or bad\n"
    "arguments.";

enum : int {
    SnapshotSlots = 8,  // more than the two buffers the device can hold at once
    RefreshMs = 50,
    BufferMs = WaveBufferMs,
    DefaultColumns = 80,
    MaxPlaySeconds = 360000,  // 100 hours
    DeviceDrainMs = 50,       // two of the SDL device's buffers of 1024 samples
};

// The line above the status, cut to the terminal's width as the status is.
const std::string KeysLine = "keys: space pause, left/right previous/next entry, q stop";

// The song played, set up with the voices heard and the start. Rendered and
// read only on the thread that fills buffers (and before that thread runs
// and after it has been stopped).
ornavel_fc* playedSong = nullptr;
int32_t songEntries = 1;  // the song's sequence entries; set once, before the sound runs

// The wave output's fill: the song, one block of the library's 11 025
// frames a buffer, so that a jump is heard from the next buffer on.
void FillPlayBuffer(void* song, void* buffer, unsigned int size)
{
    ornavel_fc_render(static_cast<ornavel_fc*>(song), static_cast<int16_t*>(buffer),
                      size / WaveBytesPerSample);
}

// The device's two buffers and their refill thread, closed before SDL is
// shut down and the song closed.
WaveOutput playOutput;

// What the sound thread publishes for each buffer it hands to the device: the
// play position and the voices' levels as they stand at the end of that
// buffer. Written only by the thread that fills buffers, read by the main
// thread; every field is atomic, so nothing is read half-written.
struct Snapshot {
    std::atomic<int32_t> songPosition{0};
    std::atomic<int32_t> row{0};
    std::atomic<int32_t> speed{0};
    std::atomic<int64_t> loops{0};
    std::atomic<int32_t> levels[4] = {{0}, {0}, {0}, {0}};  // 0..64 each
};

Snapshot snapshots[SnapshotSlots];
std::atomic<uint64_t> snapshotsWritten{0};
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t resized = 0;

void OnSignal(int) { stopRequested = 1; }

void OnResize(int) { resized = 1; }

// A jump asked for by the main thread: the entry, or -1. The thread that fills
// buffers makes it between two buffers and notes in jumpSnapshot the index of
// the first snapshot taken after it.
std::atomic<int32_t> jumpRequest{-1};
std::atomic<uint64_t> jumpSnapshot{0};

// Refill timing, only when ORNAVEL_PLAY_TIMING is set: when the device
// finished each buffer (seen by a thread that looks every millisecond) and
// when each buffer was written. Buffer n (n >= 2) is the refill that the end
// of buffer n - 2 set off; it must arrive within the 250 ms that the other
// buffer plays. Microseconds of the steady clock; 0 while not yet seen.
enum : int { TimingSlots = 1 << 15 };
bool timingEnabled = false;
std::atomic<int64_t> finishedAt[TimingSlots];
std::atomic<int64_t> writtenAt[TimingSlots];
std::atomic<bool> timingStop{false};

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WatchFinishedBuffers()
{
    uint64_t seen = 0;
    while (!timingStop.load()) {
        const uint64_t finished = SdlWaveBuffersFinished();
        const int64_t now = NowMicroseconds();
        for (; seen < finished && seen < uint64_t(TimingSlots); ++seen) finishedAt[seen].store(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One line on stderr: the longest and the mean refill against the budget.
void PrintRefillTiming(uint64_t written)
{
    int64_t longest = -1, total = 0, count = 0;
    uint64_t longestBuffer = 0;
    if (written > uint64_t(TimingSlots)) written = TimingSlots;
    for (uint64_t n = 2; n < written; ++n) {
        const int64_t finished = finishedAt[n - 2].load(), write = writtenAt[n].load();
        if (finished == 0 || write == 0) continue;
        const int64_t refill = write > finished ? write - finished : 0;
        total += refill;
        ++count;
        if (refill > longest) {
            longest = refill;
            longestBuffer = n;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "fctool: refill timing: no refills seen\n");
        return;
    }
    std::fprintf(stderr,
                 "fctool: refill timing: %lld refills, longest %.1f ms (buffer %llu), "
                 "mean %.1f ms, budget %d ms\n",
                 static_cast<long long>(count), double(longest) / 1000.0,
                 static_cast<unsigned long long>(longestBuffer),
                 double(total) / double(count) / 1000.0, int(BufferMs));
}

// On the filling thread, right after a buffer has been filled.
void PublishSnapshot(const WaveHeader*, void*)
{
    uint64_t index = snapshotsWritten.load(std::memory_order_relaxed);
    if (timingEnabled && index < uint64_t(TimingSlots)) writtenAt[index].store(NowMicroseconds());
    Snapshot& s = snapshots[index % SnapshotSlots];
    int entry = 0, row = 0, speed = 0;
    ornavel_fc_position(playedSong, &entry, &row, &speed);
    s.songPosition.store(entry, std::memory_order_relaxed);
    s.row.store(row, std::memory_order_relaxed);
    s.speed.store(speed, std::memory_order_relaxed);
    s.loops.store(int64_t(ornavel_fc_loops(playedSong)), std::memory_order_relaxed);
    for (int v = 0; v < 4; ++v) {
        s.levels[v].store(ornavel_fc_voice_level(playedSong, v), std::memory_order_relaxed);
    }
    snapshotsWritten.store(index + 1, std::memory_order_release);
    // The next buffer starts at the entry asked for.
    const int32_t jump = jumpRequest.exchange(-1);
    if (jump >= 0) {
        ornavel_fc_jump(playedSong, jump);
        jumpSnapshot.store(index + 1);
    }
}

// The terminal in a mode that hands over single keys unechoed (Ctrl-C still
// raises SIGINT); put back as it was by Restore.
class KeyboardMode {
public:
    bool Enter()
    {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        return active_;
    }
    void Restore()
    {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        active_ = false;
    }
    ~KeyboardMode() { Restore(); }

private:
    termios saved_{};
    bool active_ = false;
};

// Waits up to `ms` for keys and returns the last one that matters.
PlayKey WaitForKey(bool readKeys, KeyDecoder& decoder, int ms)
{
    if (!readKeys) {
        poll(nullptr, 0, ms);
        return PlayKey::None;
    }
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return PlayKey::None;
    char keys[16];
    ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
    PlayKey pressed = PlayKey::None;
    for (ssize_t i = 0; i < n; ++i) {
        PlayKey key = decoder.Feed(keys[i]);
        if (key == PlayKey::Quit) return key;
        if (key != PlayKey::None) pressed = key;
    }
    return pressed;
}

int TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return DefaultColumns;
    return size.ws_col;
}

// Sound heard, in samples: the buffers the device has finished, and the part
// of the one playing now that `partialMs` of unpaused time has covered.
uint64_t HeardSamples(uint64_t finished, int64_t partialMs)
{
    uint64_t samples = finished * uint64_t(WaveBufferSamples);
    const int64_t cap = int64_t(BufferMs);
    samples += uint64_t(partialMs < cap ? partialMs : cap) * uint64_t(WaveSamplesPerSecond) / 1000;
    return samples;
}

// The snapshot of the buffer being heard: the first one not yet finished.
const Snapshot* HeardSnapshot(uint64_t played, uint64_t* index)
{
    uint64_t written = snapshotsWritten.load(std::memory_order_acquire);
    if (written == 0) return nullptr;
    *index = played < written ? played : written - 1;
    return &snapshots[*index % SnapshotSlots];
}

PlayStatus CurrentStatus(uint64_t played, uint64_t heardSamples, uint64_t songSeconds, bool paused)
{
    PlayStatus status;
    status.playedSeconds = heardSamples / uint64_t(WaveSamplesPerSecond);
    status.songSeconds = songSeconds;
    status.entries = songEntries;
    status.paused = paused;
    uint64_t index = 0;
    if (const Snapshot* s = HeardSnapshot(played, &index)) {
        status.position = s->songPosition.load(std::memory_order_relaxed);
        status.row = s->row.load(std::memory_order_relaxed);
        status.speed = s->speed.load(std::memory_order_relaxed);
        status.loops = s->loops.load(std::memory_order_relaxed);
        for (int v = 0; v < 4; ++v) status.levels[v] = s->levels[v].load(std::memory_order_relaxed);
    }
    return status;
}

}  // namespace

int FctoolPlay(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "play", Description);
    CLI::App& app = cl.App();
    std::string path;
    double seconds = 0;
    bool quiet = false;
    SongOptions song;
    app.add_option("FILE", path, "the module ('-': the standard input)")->required();
    CLI::Option* secondsOption = cl.AddSeconds("--seconds", &seconds, false, double(MaxPlaySeconds),
                                               "S", "stop after S seconds of the song (above 0)");
    AddSongOptions(cl, &song, "stop after N passes of the song (1 to 1000)");
    secondsOption->excludes(song.loopsOption);
    cl.AddQuiet(&quiet);
    app.get_option("--quiet")->description("no status line");
    app.footer(Footer);
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    std::vector<uint8_t> module;
    if (!ReadModuleFile(cl, path, &module)) return 2;
    char reason[256];
    std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)> played(
        ornavel_fc_open(module.data(), module.size(), reason, sizeof reason), ornavel_fc_close);
    if (!played) return cl.Fail(ShownInputName(path), reason);
    ornavel_fc_set_voices(played.get(), song.HeardMask());
    std::string why;
    if (!ApplySongStart(song, played.get(), &why)) return cl.Fail(path, why);
    playedSong = played.get();
    songEntries = ornavel_fc_entry_count(playedSong);

    SdlSetProgramName("fctool play");
    SdlSetWaveWriteHook(PublishSnapshot, nullptr);
    const char* timing = std::getenv("ORNAVEL_PLAY_TIMING");
    timingEnabled = timing != nullptr && timing[0] != '\0';
    std::thread watcher;
    auto stopWatcher = [&watcher]() {
        timingStop.store(true);
        if (watcher.joinable()) watcher.join();
    };
    if (timingEnabled) watcher = std::thread(WatchFinishedBuffers);
    const uint64_t songSeconds = ornavel_fc_pass_frames(playedSong) / ORNAVEL_FC_RATE;
    // Where --seconds or --loops ends it, in samples of the song; 0: never.
    uint64_t limitSamples = 0;
    if (secondsOption->count() > 0) {
        limitSamples = uint64_t(seconds * WaveSamplesPerSecond + 0.5);
        if (limitSamples == 0) limitSamples = 1;
    } else if (song.LoopsGiven()) {
        limitSamples = ornavel_fc_frames_of_passes(playedSong, unsigned(song.loops));
    }
    if (!playOutput.Open(FillPlayBuffer, playedSong, 2 * WaveBufferMs) || SdlWaveError()) {
        // the layer has said why on stderr
        stopWatcher();
        playOutput.Close();
        SdlShutdown();
        return 1;
    }

    // Our own handlers, in place of any the sound library set up.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    struct sigaction resize;
    std::memset(&resize, 0, sizeof resize);
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);

    KeyboardMode keyboard;
    bool readKeys = keyboard.Enter();
    bool showStatus = !quiet && isatty(STDERR_FILENO) != 0;
    int columns = TerminalColumns();
    if (showStatus && readKeys)
        std::fprintf(stderr, "%s\n",
                     KeysLine.substr(0, size_t(columns > 1 ? columns - 1 : 0)).c_str());
    KeyDecoder decoder;
    bool paused = false;
    int32_t lastJump = -1;
    bool shown = false;
    // The time the buffer playing now has played: unpaused time since the
    // device last finished a buffer.
    uint64_t lastFinished = 0;
    auto partialFrom = std::chrono::steady_clock::now();
    int64_t partialMs = 0;
    while (!stopRequested) {
        const PlayKey key = WaitForKey(readKeys, decoder, RefreshMs);
        if (key == PlayKey::Quit) break;
        const auto now = std::chrono::steady_clock::now();
        uint64_t played = SdlWaveBuffersFinished();
        if (played != lastFinished) {
            lastFinished = played;
            partialMs = 0;
            partialFrom = now;
        } else if (!paused) {
            partialMs +=
                std::chrono::duration_cast<std::chrono::milliseconds>(now - partialFrom).count();
            partialFrom = now;
        }
        if (key == PlayKey::Pause) {
            paused = !paused;
            SdlPauseWave(paused ? 1 : 0);
            partialFrom = now;
        } else if (key == PlayKey::Previous || key == PlayKey::Next) {
            // From the entry heard, or from the last jump while its sound is
            // still to come.
            uint64_t index = 0;
            const Snapshot* heard = HeardSnapshot(played, &index);
            int32_t from = heard ? heard->songPosition.load(std::memory_order_relaxed) : 0;
            if (lastJump >= 0 &&
                (!heard || index < jumpSnapshot.load() || jumpRequest.load() >= 0)) {
                from = lastJump;
            }
            const int32_t entries = songEntries;
            lastJump = (from + (key == PlayKey::Next ? 1 : entries - 1)) % entries;
            jumpRequest.store(lastJump);
        }
        if (resized) {
            resized = 0;
            columns = TerminalColumns();
        }
        const uint64_t heardSamples = HeardSamples(played, partialMs);
        if (showStatus) {
            const std::string line =
                FormatStatusLine(CurrentStatus(played, heardSamples, songSeconds, paused), columns);
            std::fprintf(stderr, "\r%s\033[K", line.c_str());
            std::fflush(stderr);
            shown = true;
        }
        if (limitSamples && heardSamples >= limitSamples) {
            // The device has taken the last sample asked for; its own
            // buffer (1024 samples, 23 ms) is left to play out.
            std::this_thread::sleep_for(std::chrono::milliseconds(DeviceDrainMs));
            break;
        }
    }
    keyboard.Restore();
    if (shown) std::fprintf(stderr, "\n");
    if (timingEnabled) {
        stopWatcher();
        PrintRefillTiming(snapshotsWritten.load());
    }
    playOutput.Close();  // the refill thread stops: the song is ours again
    SdlShutdown();
    return 0;
}
