// fctool play: a module played in real time through the intro's own sound
// chain (player, mixer, WaveOutput) over the SDL audio device, with a live
// status line. 'q' or Ctrl-C stops it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "fctool/ModuleFile.h"
#include "platform/sdl/SdlPlatform.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"

namespace {

const char* const HelpText =
    "usage: fctool play FILE [--seconds S]\n"
    "\n"
    "Plays a Future Composer 1.3 or 1.4 module in real time on the default sound\n"
    "device, with a status line: song position, row, speed and a level bar for\n"
    "each voice. Press q (or Ctrl-C) to stop. When stdin is not a terminal no\n"
    "keys are read: Ctrl-C, a termination signal or --seconds ends it.\n"
    "\n"
    "  --seconds S   stop after S seconds\n"
    "  -h, --help    show this help\n"
    "\n"
    "With ORNAVEL_PLAY_TIMING set, one line on stderr at the end gives the\n"
    "longest and the mean time from the end of a buffer to its refill.\n"
    "\n"
    "Exit codes: 0 played and stopped, 1 no sound device, 2 a bad file or bad arguments.\n";

enum : int {
    SnapshotSlots = 8,      // more than the two buffers the device can hold at once
    RefreshMs = 50,
    BufferMs = WaveBufferMs,
    LevelBarWidth = 8,
};

// What the sound thread publishes for each buffer it hands to the device: the
// play position and the voices' levels as they stand at the end of that
// buffer. Written only by the thread that fills buffers, read by the main
// thread; every field is atomic, so nothing is read half-written.
struct Snapshot {
    std::atomic<int32_t> songPosition{0};
    std::atomic<int32_t> row{0};
    std::atomic<int32_t> speed{0};
    std::atomic<int32_t> levels[4] = {{0}, {0}, {0}, {0}};  // 0..64 each
};

Snapshot snapshots[SnapshotSlots];
std::atomic<uint64_t> snapshotsWritten{0};
volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int)
{
    stopRequested = 1;
}

struct PlayerPosition {
    int32_t songPosition;  // the sequence entry being played
    int32_t row;           // 0..31: the row voice 0 played last
    int32_t speed;         // ticks per row
};

// Only on the thread that fills buffers (or before the sound thread runs):
// the song tables belong to it.
PlayerPosition ReadPlayerPosition()
{
    PlayerPosition p;
    p.songPosition = songTables.songPosition;
    // patternPos is the byte of the next row.
    p.row = static_cast<int32_t>((songTables.voices[0].patternPos / RowSize + PatternRows - 1) %
                                 PatternRows);
    p.speed = songTables.speed;
    return p;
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
    PlayerPosition position = ReadPlayerPosition();
    s.songPosition.store(position.songPosition, std::memory_order_relaxed);
    s.row.store(position.row, std::memory_order_relaxed);
    s.speed.store(position.speed, std::memory_order_relaxed);
    for (int v = 0; v < 4; ++v) s.levels[v].store(VoiceLevel(v), std::memory_order_relaxed);
    snapshotsWritten.store(index + 1, std::memory_order_release);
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

// Waits up to `ms` for a key; true when 'q' was pressed.
bool WaitForQuitKey(bool readKeys, int ms)
{
    if (!readKeys) {
        poll(nullptr, 0, ms);
        return false;
    }
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char keys[16];
    ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
    for (ssize_t i = 0; i < n; ++i) {
        if (keys[i] == 'q' || keys[i] == 'Q') return true;
    }
    return false;
}

std::string StatusLine(uint64_t played)
{
    uint64_t written = snapshotsWritten.load(std::memory_order_acquire);
    if (written == 0) return "";
    // The buffer being heard is the first one not yet finished.
    uint64_t index = played < written ? played : written - 1;
    const Snapshot& s = snapshots[index % SnapshotSlots];
    uint64_t seconds = played * BufferMs / 1000;
    char head[96];
    std::snprintf(head, sizeof head, "%02llu:%02llu  pos %3d  row %2d  speed %3d ",
                  static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<int>(s.songPosition.load(std::memory_order_relaxed)),
                  static_cast<int>(s.row.load(std::memory_order_relaxed)),
                  static_cast<int>(s.speed.load(std::memory_order_relaxed)));
    std::string line = head;
    for (int v = 0; v < 4; ++v) {
        int level = s.levels[v].load(std::memory_order_relaxed);
        int filled = (level * LevelBarWidth + 63) / 64;
        line += " [";
        line.append(static_cast<size_t>(filled), '#');
        line.append(static_cast<size_t>(LevelBarWidth - filled), ' ');
        line += "]";
    }
    return line;
}

bool ParseSeconds(const std::string& text, double* seconds)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v > 0) || v > 1e7) return false;
    *seconds = v;
    return true;
}

}  // namespace

int FctoolPlay(int argc, char** argv)
{
    std::string path;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--seconds" || arg.compare(0, 10, "--seconds=") == 0) {
            std::string value = arg.size() > 9 ? arg.substr(10) : (i + 1 < argc ? argv[++i] : "");
            if (!ParseSeconds(value, &seconds)) {
                PrintError("fctool", "play", "--seconds needs a number of seconds above 0");
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            PrintError("fctool", "play", "unknown option '" + arg + "' (try 'fctool play --help')");
            return 2;
        } else if (path.empty()) {
            path = arg;
        } else {
            PrintError("fctool", "play", "one module at a time (try 'fctool play --help')");
            return 2;
        }
    }
    if (path.empty()) {
        PrintError("fctool", "play", "no module given (try 'fctool play --help')");
        return 2;
    }

    std::vector<uint8_t> module;
    if (!ReadWellFormedModule(path, &module)) return 2;
    ModuleProblem problem;

    SdlSetProgramName("fctool");
    SdlSetWaveWriteHook(PublishSnapshot, nullptr);
    const char* timing = std::getenv("ORNAVEL_PLAY_TIMING");
    timingEnabled = timing != nullptr && timing[0] != '\0';
    std::thread watcher;
    if (timingEnabled) watcher = std::thread(WatchFinishedBuffers);
    PlayerInit();
    if (PlayerLoadModuleChecked(module.data(), module.size(), &problem) != 0) {
        PrintError("fctool", path, problem.text);
        timingStop.store(true);
        if (watcher.joinable()) watcher.join();
        return 2;
    }
    PlayerStart();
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

    KeyboardMode keyboard;
    bool readKeys = keyboard.Enter();
    bool showStatus = isatty(STDOUT_FILENO) != 0;
    uint64_t limitBuffers = seconds > 0 ? static_cast<uint64_t>(seconds * 1000 / BufferMs + 0.999)
                                        : 0;
    size_t shownWidth = 0;
    while (!stopRequested) {
        if (WaitForQuitKey(readKeys, RefreshMs)) break;
        uint64_t played = SdlWaveBuffersFinished();
        if (showStatus) {
            std::string line = StatusLine(played);
            std::fprintf(stdout, "\r%s", line.c_str());
            if (line.size() < shownWidth) std::fprintf(stdout, "\033[K");
            shownWidth = line.size();
            std::fflush(stdout);
        }
        if (limitBuffers && played >= limitBuffers) break;
    }
    keyboard.Restore();
    if (showStatus && shownWidth) std::fprintf(stdout, "\n");
    if (timingEnabled) {
        timingStop.store(true);
        watcher.join();
        PrintRefillTiming(snapshotsWritten.load());
    }
    SdlShutdown();
    return 0;
}
