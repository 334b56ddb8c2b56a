// fctool play: a module played in real time, rendered by libornavel-fc into
// the intro's own wave output (WaveOutput) over the SDL audio device, after
// the two silent buffers the intro's output starts with, with a live status
// line that fits the terminal. Space pauses, the left and right
// arrows jump to the previous and next sequence entry, 'q' or Ctrl-C stops.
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
#include "fctool/ModuleFile.h"
#include "fctool/PlayStatus.h"
#include "ornavel/fc.h"
#include "platform/sdl/SdlPlatform.h"
#include "sound/WaveOutput.h"

namespace {

const char* const Description =
    "Plays a Future Composer 1.3 or 1.4 module ('-': the standard input) in real\n"
    "time on the default sound device, with a status line that fits the terminal's\n"
    "width: the time played, the song's length (one pass, as 'fctool info' counts\n"
    "it), how often it has looped, the sequence entry, row and speed, and a level\n"
    "bar for each voice.\n"
    "\n"
    "Keys: space pauses and goes on; the left and right arrows jump to the start of\n"
    "the previous and the next sequence entry (heard within half a second, after\n"
    "the sound already queued); q (or Ctrl-C) stops. When stdin is not a terminal\n"
    "no keys are read: Ctrl-C, a termination signal or --seconds ends it.\n";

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
};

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

// The song being played. Rendered only on the thread that fills buffers,
// once soundStarted is set; the main thread reads only what does not change
// (its entry count) after that.
ornavel_fc* playedSong = nullptr;
std::atomic<bool> soundStarted{false};

// The wave output's fill: silence until the output has started (its first
// two buffers, as in the intro), then the song, one block of the library's
// 11 025 frames per buffer, so that a jump is heard from the next buffer on.
void FillFromSong(void* buffer, unsigned int size)
{
    int16_t* samples = static_cast<int16_t*>(buffer);
    const size_t count = size / WaveBytesPerSample;
    if (!soundStarted.load()) {
        std::memset(samples, 0, count * WaveBytesPerSample);
        return;
    }
    ornavel_fc_render(playedSong, samples, count);
}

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
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return DefaultColumns;
    return size.ws_col;
}

// The snapshot of the buffer being heard: the first one not yet finished.
const Snapshot* HeardSnapshot(uint64_t played, uint64_t* index)
{
    uint64_t written = snapshotsWritten.load(std::memory_order_acquire);
    if (written == 0) return nullptr;
    *index = played < written ? played : written - 1;
    return &snapshots[*index % SnapshotSlots];
}

PlayStatus CurrentStatus(uint64_t played, uint64_t songSeconds, int32_t entries, bool paused)
{
    PlayStatus status;
    status.playedSeconds = played * BufferMs / 1000;
    status.songSeconds = songSeconds;
    status.entries = entries;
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
    app.add_option("FILE", path, "the module ('-': the standard input)")->required();
    app.add_option("--seconds", seconds, "stop after S seconds (above 0)")
        ->option_text("S")
        ->transform(DecimalNumber())
        ->check(CLI::PositiveNumber);
    cl.AddQuiet(&quiet);
    app.get_option("--quiet")->description("no status line");
    app.footer(Footer);
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;

    std::vector<uint8_t> module;
    if (!ReadWellFormedModule(cl, path, &module)) return 2;
    char why[256];
    std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)> song(
        ornavel_fc_open(module.data(), module.size(), why, sizeof why), ornavel_fc_close);
    if (!song) return cl.Fail(path, why);
    playedSong = song.get();
    const uint64_t songSeconds = ornavel_fc_pass_frames(playedSong) / ORNAVEL_FC_RATE;
    const int32_t entries = ornavel_fc_entry_count(playedSong);

    SdlSetProgramName("fctool play");
    SdlSetWaveWriteHook(PublishSnapshot, nullptr);
    const char* timing = std::getenv("ORNAVEL_PLAY_TIMING");
    timingEnabled = timing != nullptr && timing[0] != '\0';
    std::thread watcher;
    if (timingEnabled) watcher = std::thread(WatchFinishedBuffers);
    // The output lives as long as the process: its refill thread never ends.
    static WaveOutput output;
    output.Open(FillFromSong, 2 * WaveBufferMs);  // both buffers together
    soundStarted.store(true);
    // From here on the refill thread renders the song until the process
    // ends, so the song is never closed.
    song.release();
    if (SdlWaveError()) {  // the layer has said why on stderr
        timingStop.store(true);
        if (watcher.joinable()) watcher.join();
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
    bool showStatus = !quiet && isatty(STDOUT_FILENO) != 0;
    uint64_t limitBuffers =
        seconds > 0 ? static_cast<uint64_t>(seconds * 1000 / BufferMs + 0.999) : 0;
    int columns = TerminalColumns();
    KeyDecoder decoder;
    bool paused = false;
    int32_t lastJump = -1;
    bool shown = false;
    while (!stopRequested) {
        const PlayKey key = WaitForKey(readKeys, decoder, RefreshMs);
        if (key == PlayKey::Quit) break;
        uint64_t played = SdlWaveBuffersFinished();
        if (key == PlayKey::Pause) {
            paused = !paused;
            SdlPauseWave(paused ? 1 : 0);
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
            lastJump = (from + (key == PlayKey::Next ? 1 : entries - 1)) % entries;
            jumpRequest.store(lastJump);
        }
        if (resized) {
            resized = 0;
            columns = TerminalColumns();
        }
        if (showStatus) {
            const std::string line =
                FormatStatusLine(CurrentStatus(played, songSeconds, entries, paused), columns);
            std::fprintf(stdout, "\r%s\033[K", line.c_str());
            std::fflush(stdout);
            shown = true;
        }
        if (limitBuffers && played >= limitBuffers) break;
    }
    keyboard.Restore();
    if (shown) std::fprintf(stdout, "\n");
    if (timingEnabled) {
        timingStop.store(true);
        watcher.join();
        PrintRefillTiming(snapshotsWritten.load());
    }
    SdlShutdown();
    return 0;
}
