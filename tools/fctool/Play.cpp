// fctool play: a module (or its text form, assembled in memory) rendered by
// libornavel-fc in real time into the intro's own wave output (WaveOutput)
// over the SDL audio device, with the pattern view and a live status line on
// stderr that fit the terminal, keys from the terminal, and with --watch a
// new module played as soon as its source is saved.
//
// All of play's state is one PlaySession; only the signal flags are global.
// Two threads touch it: the main thread (keys, screen, the watch) and the
// wave output's refill thread (FillPlayBuffer and PublishSnapshot, which
// render the song and apply what the main thread asked for between two
// buffers). What they share is atomic.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "common/Cli.h"
#include "common/ModuleFile.h"
#include "common/ToolSupport.h"
#include "fctool/Commands.h"
#include "fctool/PatternView.h"
#include "fctool/PlayStatus.h"
#include "fctool/SongLayout.h"
#include "fctool/SongOptions.h"
#include "fctool/SongSource.h"
#include "fctool/SourceWatch.h"
#include "ornavel/fc.h"
#include "platform/sdl/SdlPlatform.h"
#include "sound/WaveOutput.h"

namespace {

const char* const Description =
    "Plays a Future Composer 1.3 or 1.4 module ('-': the standard input) in real\n"
    "time on the default sound device. FILE may be the text form (docs/fcasm.md):\n"
    "a file without a module's magic whose name ends in .fcs, or any file with\n"
    "--text, is assembled in memory as 'fctool asm' assembles it (its warnings on\n"
    "stderr, its errors as asm prints them, exit code 2) and its module played.\n"
    "\n"
    "On a terminal of at least 80 columns and 12 lines stderr shows the pattern\n"
    "view: the rows around the row heard, the four voices side by side (row, note,\n"
    "instrument by name where the module names it), each voice's pattern and\n"
    "transposes at the head, the row heard marked. Below it, and alone with\n"
    "--view status or on a smaller terminal, a status line: the time played, the\n"
    "song's length (one pass, as 'fctool info' counts it), how often it has\n"
    "looped, the sequence entry, row and speed with its beats a minute at four\n"
    "rows a beat (750 / speed), and a level bar for each voice ('-' for one left\n"
    "out). The song plays on and on, or for --seconds S or --loops N; the time\n"
    "counts the song from its first sample.\n"
    "\n"
    "Keys (listed in a line above): space pauses and goes on; the left and right\n"
    "arrows jump to the start of the previous and the next sequence entry; 1 to 4\n"
    "mute and unmute voices 0 to 3; s and then 1 to 4 hears that voice alone (the\n"
    "same again: all voices); l loops the entry heard (again: no more; the arrows\n"
    "move the loop along); q (or Ctrl-C) stops. What a key changes is heard within\n"
    "half a second, after the sound already queued. Keys come from the terminal\n"
    "(/dev/tty) even when the module comes on standard input; without a terminal\n"
    "no keys are read: Ctrl-C, a termination signal, --seconds or --loops ends it.\n"
    "\n"
    "--watch (for the text form): when the source or a file it reads changes\n"
    "(also by an editor that writes a new file and renames it), it is assembled\n"
    "again and the new module plays on from the start of the entry heard (entry\n"
    "0 when the new song has no such entry). On errors they are printed above the\n"
    "status and the last good module plays on; the status says that the source\n"
    "has errors until a good save.\n";

const char* const Footer =
    "With ORNAVEL_PLAY_TIMING set, one line on stderr at the end gives the\n"
    "longest and the mean time from the end of a buffer to its refill.\n"
    "\n"
    "Exit codes: 0 played and stopped, 1 no sound device, 2 a bad file, errors\n"
    "in the text form or bad arguments.";

enum : int {
    SnapshotSlots = 8,  // more than the two buffers the device can hold at once
    RefreshMs = 50,
    BufferMs = WaveBufferMs,
    DefaultColumns = 80,
    DefaultLines = 24,
    MaxPlaySeconds = 360000,  // 100 hours
    DeviceDrainMs = 50,       // two of the SDL device's buffers of 1024 samples
    // Where the song stands is noted every 441 frames (10 ms) of each buffer.
    PositionStep = 441,
    PositionPoints = (WaveBufferSamples + PositionStep - 1) / PositionStep,  // 25
    WatchSettleMs = 100,  // a save is read this long after its last change
    WatchStatMs = 200,    // without inotify: a stat of each file this often
    SwapFadeFrames = 441,  // 10 ms from the old song's sound into the new one's
    NoRequest = -2,
};

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t resized = 0;

void OnSignal(int) { stopRequested = 1; }

void OnResize(int) { resized = 1; }

// What the sound thread publishes for each buffer it hands to the device:
// the play position through the buffer and the voices' levels at its end.
// Written only by the thread that fills buffers, read by the main thread;
// every field is atomic, so nothing is read half-written.
struct Snapshot {
    std::atomic<uint32_t> generation{0};  // the song it comes from (--watch counts them)
    std::atomic<int32_t> songPosition{0};
    std::atomic<int32_t> row{0};
    std::atomic<int32_t> speed{0};
    std::atomic<int64_t> loops{0};
    std::atomic<int32_t> levels[4] = {{0}, {0}, {0}, {0}};  // 0..64 each
    std::atomic<uint32_t> heard{0xF};
    std::atomic<int32_t> looped{-1};
    // Entry, row and speed at frames 0, 441, 882, ... of the buffer, packed:
    // entry << 16 | row << 8 | speed.
    std::atomic<uint32_t> positions[PositionPoints] = {};
};

uint32_t PackPosition(int entry, int row, int speed)
{
    return uint32_t(entry & 0xFFFF) << 16 | uint32_t(row & 0xFF) << 8 | uint32_t(speed & 0xFF);
}

enum : int { TimingSlots = 1 << 15 };

struct PlaySession {
    // The song the thread that fills renders; set before the sound runs,
    // then changed only by that thread (a new song from --watch).
    ornavel_fc* song = nullptr;
    uint32_t generation = 0;
    uint64_t songFrames = 0;  // frames rendered of the song playing
    // The song a new one has just replaced: the next buffer fades from its
    // sound into the new song's over its first SwapFadeFrames frames.
    ornavel_fc* fading = nullptr;
    // --watch: a new song for the next buffer, handed over by the main
    // thread; the song it replaces comes back in `retired` to be closed.
    std::atomic<ornavel_fc*> nextSong{nullptr};
    std::atomic<ornavel_fc*> retired{nullptr};
    std::atomic<uint32_t> nextGeneration{0};

    Snapshot snapshots[SnapshotSlots];
    std::atomic<uint64_t> snapshotsWritten{0};

    // Asked for by the main thread, made by the thread that fills between
    // two buffers; NoRequest when there is nothing to do.
    std::atomic<int32_t> jumpRequest{NoRequest};  // an entry
    std::atomic<uint64_t> jumpSnapshot{0};        // the first snapshot after the last jump
    std::atomic<int32_t> voicesRequest{NoRequest};  // a mask of voices heard
    std::atomic<int32_t> loopRequest{NoRequest};    // an entry to loop, or -1: no more
    // The part the command line asked for, which 'l' gives back.
    int partStart = 0, partEnd = -1;
    // The thread that fills: the mask and the entry looped in force.
    unsigned heard = 0xF;
    int looped = -1;

    // Refill timing, only when ORNAVEL_PLAY_TIMING is set: when the device
    // finished each buffer (seen by a thread that looks every millisecond)
    // and when each buffer was written. Microseconds of the steady clock.
    bool timingEnabled = false;
    std::unique_ptr<std::atomic<int64_t>[]> finishedAt, writtenAt;
    std::atomic<bool> timingStop{false};

    WaveOutput output;  // closed before SDL is shut down and the song closed
};

// The wave output's fill: the song, one block of the library's 11 025
// frames a buffer, so that a jump is heard from the next buffer on.
void FillPlayBuffer(void* context, void* buffer, unsigned int size)
{
    PlaySession* session = static_cast<PlaySession*>(context);
    int16_t* out = static_cast<int16_t*>(buffer);
    const size_t frames = size / WaveBytesPerSample;
    session->songFrames += ornavel_fc_render(session->song, out, frames);
    if (ornavel_fc* old = session->fading) {
        // No click from the cut: the old song goes on for a moment under the
        // new one, fading out as the new one fades in.
        int16_t before[SwapFadeFrames];
        const size_t n = frames < size_t(SwapFadeFrames) ? frames : size_t(SwapFadeFrames);
        ornavel_fc_render(old, before, n);
        for (size_t i = 0; i < n; ++i) {
            const int32_t mixed =
                (int32_t(before[i]) * int32_t(n - i) + int32_t(out[i]) * int32_t(i)) / int32_t(n);
            out[i] = int16_t(mixed);
        }
        session->fading = nullptr;
        session->retired.store(old);
    }
}

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WatchFinishedBuffers(PlaySession* session)
{
    uint64_t seen = 0;
    while (!session->timingStop.load()) {
        const uint64_t finished = SdlWaveBuffersFinished();
        const int64_t now = NowMicroseconds();
        for (; seen < finished && seen < uint64_t(TimingSlots); ++seen)
            session->finishedAt[seen].store(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One line on stderr: the longest and the mean refill against the budget.
void PrintRefillTiming(const PlaySession& session, uint64_t written)
{
    int64_t longest = -1, total = 0, count = 0;
    uint64_t longestBuffer = 0;
    if (written > uint64_t(TimingSlots)) written = TimingSlots;
    for (uint64_t n = 2; n < written; ++n) {
        const int64_t finished = session.finishedAt[n - 2].load(),
                      write = session.writtenAt[n].load();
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

// On the filling thread, right after a buffer has been filled: what the
// buffer holds, then what the main thread asked for, for the next buffer.
void PublishSnapshot(const WaveHeader*, void* context)
{
    PlaySession* session = static_cast<PlaySession*>(context);
    ornavel_fc* song = session->song;
    uint64_t index = session->snapshotsWritten.load(std::memory_order_relaxed);
    if (session->timingEnabled && index < uint64_t(TimingSlots))
        session->writtenAt[index].store(NowMicroseconds());
    Snapshot& s = session->snapshots[index % SnapshotSlots];
    int entry = 0, row = 0, speed = 0;
    ornavel_fc_position(song, &entry, &row, &speed);
    s.generation.store(session->generation, std::memory_order_relaxed);
    s.songPosition.store(entry, std::memory_order_relaxed);
    s.row.store(row, std::memory_order_relaxed);
    s.speed.store(speed, std::memory_order_relaxed);
    s.loops.store(int64_t(ornavel_fc_loops(song)), std::memory_order_relaxed);
    for (int v = 0; v < 4; ++v)
        s.levels[v].store(ornavel_fc_voice_level(song, v), std::memory_order_relaxed);
    s.heard.store(session->heard, std::memory_order_relaxed);
    s.looped.store(session->looped, std::memory_order_relaxed);
    // The buffer just filled is the block that ends here.
    const uint64_t end = session->songFrames;
    const uint64_t begin = end >= uint64_t(WaveBufferSamples) ? end - WaveBufferSamples : 0;
    for (int k = 0; k < PositionPoints; ++k) {
        int e = entry, r = row, sp = speed;
        ornavel_fc_position_at(song, begin + uint64_t(k) * PositionStep, &e, &r, &sp);
        s.positions[k].store(PackPosition(e, r, sp), std::memory_order_relaxed);
    }
    session->snapshotsWritten.store(index + 1, std::memory_order_release);

    // A new song (--watch) starts with the next buffer.
    if (ornavel_fc* next = session->nextSong.exchange(nullptr)) {
        session->fading = session->song;
        session->song = next;
        session->songFrames = 0;
        session->generation = session->nextGeneration.load();
        song = next;
    }
    const int32_t voices = session->voicesRequest.exchange(NoRequest);
    if (voices != NoRequest && ornavel_fc_change_voices(song, unsigned(voices)) == 0)
        session->heard = unsigned(voices);
    const int32_t loop = session->loopRequest.exchange(NoRequest);
    if (loop != NoRequest) {
        if (loop >= 0 && ornavel_fc_set_range(song, loop, loop) == 0) {
            session->looped = loop;
            // The song may already have moved on past the entry heard.
            int at = 0;
            ornavel_fc_position(song, &at, nullptr, nullptr);
            if (at != loop) ornavel_fc_jump(song, loop);
        } else if (loop < 0) {
            ornavel_fc_set_range(song, session->partStart, session->partEnd);
            session->looped = -1;
        }
    }
    const int32_t jump = session->jumpRequest.exchange(NoRequest);
    if (jump >= 0) {
        ornavel_fc_jump(song, jump);
        session->jumpSnapshot.store(index + 1);
    }
}

// The terminal the keys come from: /dev/tty (the standard input when it is
// that terminal), in a mode that hands over single keys unechoed (Ctrl-C
// still raises SIGINT); put back as it was by Restore. Only a program in the
// terminal's foreground takes it (one in the background would be stopped).
class KeyboardMode {
public:
    bool Enter()
    {
        fd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return false;
        if (!isatty(fd_) || tcgetpgrp(fd_) != getpgrp() || tcgetattr(fd_, &saved_) != 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
        if (!active_) {
            close(fd_);
            fd_ = -1;
        }
        return active_;
    }
    void Restore()
    {
        if (active_) tcsetattr(fd_, TCSANOW, &saved_);
        active_ = false;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int Descriptor() const { return fd_; }
    ~KeyboardMode() { Restore(); }

private:
    termios saved_{};
    bool active_ = false;
    int fd_ = -1;
};

struct PressedKey {
    PlayKey key = PlayKey::None;
    int voice = 0;
};

// Waits up to `ms` for keys or a change the watch sees; the keys pressed.
std::vector<PressedKey> WaitForKeys(int keyFd, KeyDecoder& decoder, int watchFd, int ms,
                                    bool* watchReady)
{
    std::vector<PressedKey> pressed;
    pollfd p[2];
    nfds_t n = 0;
    if (keyFd >= 0) p[n++] = {keyFd, POLLIN, 0};
    const nfds_t watchAt = n;
    if (watchFd >= 0) p[n++] = {watchFd, POLLIN, 0};
    *watchReady = false;
    if (poll(p, n, ms) <= 0) return pressed;
    if (watchFd >= 0 && (p[watchAt].revents & POLLIN)) *watchReady = true;
    if (keyFd < 0 || !(p[0].revents & POLLIN)) return pressed;
    char keys[16];
    const ssize_t got = read(keyFd, keys, sizeof keys);
    for (ssize_t i = 0; i < got; ++i) {
        const PlayKey key = decoder.Feed(keys[i]);
        if (key != PlayKey::None) pressed.push_back({key, decoder.Voice()});
    }
    return pressed;
}

void TerminalSize(int* columns, int* lines)
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        *columns = DefaultColumns;
        *lines = DefaultLines;
        return;
    }
    *columns = size.ws_col;
    *lines = size.ws_row > 0 ? int(size.ws_row) : int(DefaultLines);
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
const Snapshot* HeardSnapshot(const PlaySession& session, uint64_t played, uint64_t* index)
{
    const uint64_t written = session.snapshotsWritten.load(std::memory_order_acquire);
    if (written == 0) return nullptr;
    *index = played < written ? played : written - 1;
    return &session.snapshots[*index % SnapshotSlots];
}

// Where the song heard stands: entry, row and speed at the frame of the
// buffer playing that `partialMs` has reached.
struct HeardPlace {
    bool known = false;
    uint32_t generation = 0;
    int entry = 0, row = 0, speed = 0;
};

HeardPlace HeardPosition(const PlaySession& session, uint64_t played, int64_t partialMs)
{
    HeardPlace place;
    uint64_t index = 0;
    const Snapshot* s = HeardSnapshot(session, played, &index);
    if (!s) return place;
    const int64_t cap = int64_t(BufferMs);
    const int64_t ms = index == played ? (partialMs < cap ? partialMs : cap) : cap;
    int k = int(ms * WaveSamplesPerSecond / 1000 / PositionStep);
    if (k >= PositionPoints) k = PositionPoints - 1;
    const uint32_t packed = s->positions[k].load(std::memory_order_relaxed);
    place.known = true;
    place.generation = s->generation.load(std::memory_order_relaxed);
    place.entry = int(packed >> 16);
    place.row = int(packed >> 8 & 0xFF);
    place.speed = int(packed & 0xFF);
    return place;
}

PlayStatus CurrentStatus(const PlaySession& session, uint64_t played, const HeardPlace& place,
                         uint64_t heardSamples, uint64_t songSeconds, int entries, bool paused)
{
    PlayStatus status;
    status.playedSeconds = heardSamples / uint64_t(WaveSamplesPerSecond);
    status.songSeconds = songSeconds;
    status.entries = entries;
    status.paused = paused;
    uint64_t index = 0;
    if (const Snapshot* s = HeardSnapshot(session, played, &index)) {
        status.position = s->songPosition.load(std::memory_order_relaxed);
        status.row = s->row.load(std::memory_order_relaxed);
        status.speed = s->speed.load(std::memory_order_relaxed);
        status.loops = s->loops.load(std::memory_order_relaxed);
        for (int v = 0; v < 4; ++v) status.levels[v] = s->levels[v].load(std::memory_order_relaxed);
        status.heard = s->heard.load(std::memory_order_relaxed);
        status.loopedEntry = s->looped.load(std::memory_order_relaxed);
    }
    if (place.known) {
        status.position = place.entry;
        status.row = place.row;
        status.speed = place.speed;
    }
    return status;
}

using SongHandle = std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)>;

// A song of `module` set up as the command line asks: the voices, the part
// and, for a song made anew by --watch, a start at `from` (-1: the start
// the command line gives).
SongHandle OpenSong(const std::vector<uint8_t>& module, const SongOptions& options, unsigned heard,
                    int from, std::string* why)
{
    char reason[256];
    SongHandle song(ornavel_fc_open(module.data(), module.size(), reason, sizeof reason),
                    ornavel_fc_close);
    if (!song) {
        *why = reason;
        return song;
    }
    SongOptions part = options;
    for (int v = 0; v < 4; ++v) part.heard[v] = (heard >> v & 1u) != 0;
    const int entries = ornavel_fc_entry_count(song.get());
    if (part.start >= entries) part.start = 0;
    if (part.end >= entries) part.end = entries - 1;
    if (part.end >= 0 && part.end < part.start) part.end = -1;
    if (!ApplySongOptions(part, song.get(), why)) return SongHandle(nullptr, ornavel_fc_close);
    if (from >= 0 && from != part.start) ornavel_fc_jump(song.get(), from < entries ? from : 0);
    return song;
}

// The state of the main thread's screen: the line of keys, the pattern view
// and the status line, or the status alone.
struct PlayScreen {
    bool status = false;    // anything is shown
    bool patterns = false;  // the view is wanted (not --view status)
    int columns = DefaultColumns, lines = DefaultLines;
    ScreenRegion region{stderr};
    bool statusShown = false;  // the status line alone has been drawn

    bool ViewFits() const
    {
        return patterns && columns >= PatternViewMinColumns && lines >= PatternViewMinLines;
    }
};

// Prints `messages` above what the screen shows.
void PrintAbove(PlayScreen* screen, const std::vector<std::string>& messages)
{
    if (screen->region.Shown()) {
        screen->region.Clear();
    } else if (screen->statusShown) {
        std::fputs("\r\033[K", stderr);
    }
    for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    std::fflush(stderr);
}

}  // namespace

int FctoolPlay(int argc, char** argv)
{
    ToolCommandLine cl("fctool", "play", Description);
    CLI::App& app = cl.App();
    std::string path, viewName = "patterns";
    double seconds = 0;
    bool quiet = false, watch = false;
    SongOptions song;
    app.add_option("FILE", path, "the module or its text form ('-': the standard input)")
        ->required();
    CLI::Option* secondsOption = cl.AddSeconds("--seconds", &seconds, false, double(MaxPlaySeconds),
                                               "S", "stop after S seconds of the song (above 0)");
    AddSongOptions(cl, &song, "stop after N passes of the song (1 to 1000)");
    secondsOption->excludes(song.loopsOption);
    app.add_flag("--watch", watch,
                 "assemble the text form again whenever it or a file it reads changes, and play "
                 "the new module on");
    app.add_option("--view", viewName, "what stderr shows on a terminal: the pattern view "
                                       "(default) or the status line alone")
        ->option_text("patterns|status");
    cl.AddQuiet(&quiet);
    app.get_option("--quiet")->description("no status line, no pattern view");
    cl.AddCheck([&]() -> std::string {
        if (viewName != "patterns" && viewName != "status")
            return "--view: '" + viewName + "' is not patterns or status";
        return std::string();
    });
    app.footer(Footer);
    const int parsed = cl.Parse(argc, argv);
    if (parsed >= 0) return parsed;
    if (watch && song.InstrumentGiven())
        return cl.Fail("", "--watch plays the song; it does not go with --instrument");

    SongSource source;
    if (!LoadSongSource(cl, path, song.text, &source)) return 2;
    if (watch && (!source.assembled || path == "-"))
        return cl.Fail(ShownInputName(path),
                       "--watch needs the text form in a file (a .fcs file, or --text)");
    std::string why;
    if (song.InstrumentGiven() && !MakeInstrumentPreview(song, &source.module, &why))
        return cl.Fail(ShownInputName(path), why);
    auto layout = std::make_shared<SongLayout>();
    ReadSongLayout(source.module, layout.get());
    if (!ResolveSongPart(&song, *layout, &why)) return cl.Fail(ShownInputName(path), why);

    std::unique_ptr<PlaySession> session(new PlaySession());
    SongHandle played = OpenSong(source.module, song, song.HeardMask(), -1, &why);
    if (!played) return cl.Fail(ShownInputName(path), why);
    session->song = played.get();
    session->partStart = song.start;
    session->partEnd = song.end;
    session->heard = song.HeardMask();
    int songEntries = ornavel_fc_entry_count(played.get());
    // The layouts of the songs played, by generation, for the pattern view.
    std::map<uint32_t, std::shared_ptr<SongLayout>> layouts = {{0, layout}};
    std::vector<SongHandle> songs;  // every song still open, the one playing last
    songs.push_back(std::move(played));

    SdlSetProgramName("fctool play");
    SdlSetWaveWriteHook(PublishSnapshot, session.get());
    const char* timing = std::getenv("ORNAVEL_PLAY_TIMING");
    session->timingEnabled = timing != nullptr && timing[0] != '\0';
    std::thread watcher;
    if (session->timingEnabled) {
        session->finishedAt.reset(new std::atomic<int64_t>[TimingSlots]());
        session->writtenAt.reset(new std::atomic<int64_t>[TimingSlots]());
        watcher = std::thread(WatchFinishedBuffers, session.get());
    }
    auto stopWatcher = [&]() {
        session->timingStop.store(true);
        if (watcher.joinable()) watcher.join();
    };
    uint64_t songSeconds = ornavel_fc_pass_frames(session->song) / ORNAVEL_FC_RATE;
    // Where --seconds or --loops ends it, in samples of the song; 0: never.
    uint64_t limitSamples = 0;
    if (secondsOption->count() > 0) {
        limitSamples = uint64_t(seconds * WaveSamplesPerSecond + 0.5);
        if (limitSamples == 0) limitSamples = 1;
    } else if (song.InstrumentGiven()) {
        limitSamples = uint64_t(InstrumentPreviewSeconds) * WaveSamplesPerSecond;
    } else if (song.LoopsGiven()) {
        limitSamples = ornavel_fc_frames_of_passes(session->song, unsigned(song.loops));
    }
    if (!session->output.Open(FillPlayBuffer, session.get(), 2 * WaveBufferMs) ||
        SdlWaveError()) {
        // the layer has said why on stderr
        stopWatcher();
        session->output.Close();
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
    const bool readKeys = keyboard.Enter();
    PlayScreen screen;
    screen.status = !quiet && isatty(STDERR_FILENO) != 0;
    screen.patterns = viewName == "patterns";
    TerminalSize(&screen.columns, &screen.lines);
    if (screen.status && readKeys)
        std::fprintf(stderr, "%s\n",
                     std::string(PlayKeysLine)
                         .substr(0, size_t(screen.columns > 1 ? screen.columns - 1 : 0))
                         .c_str());

    SourceWatch sourceWatch;
    std::vector<std::string> watched;
    if (watch) {
        watched.push_back(path);
        watched.insert(watched.end(), source.filesRead.begin(), source.filesRead.end());
        sourceWatch.Watch(watched);
    }
    bool sourceErrors = false;
    bool changeSeen = false;
    auto changeAt = std::chrono::steady_clock::now();
    auto lastStat = changeAt;
    std::vector<uint8_t> pendingModule;  // a good save waiting for the last one to be taken
    std::vector<std::string> pendingFiles;
    bool pending = false;

    KeyDecoder decoder;
    bool paused = false;
    int32_t lastJump = -1;
    unsigned heard = song.HeardMask();
    int solo = -1;  // the voice heard alone by s, or -1
    int looped = -1;
    // The time the buffer playing now has played: unpaused time since the
    // device last finished a buffer.
    uint64_t lastFinished = 0;
    auto partialFrom = std::chrono::steady_clock::now();
    int64_t partialMs = 0;
    while (!stopRequested) {
        bool watchReady = false;
        const std::vector<PressedKey> keys =
            WaitForKeys(keyboard.Descriptor(), decoder, sourceWatch.Descriptor(), RefreshMs,
                        &watchReady);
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
        HeardPlace place = HeardPosition(*session, played, partialMs);
        bool quit = false;
        for (const PressedKey& k : keys) {
            if (k.key == PlayKey::Quit) {
                quit = true;
            } else if (k.key == PlayKey::Pause) {
                paused = !paused;
                SdlPauseWave(paused ? 1 : 0);
                partialFrom = now;
            } else if (k.key == PlayKey::Previous || k.key == PlayKey::Next) {
                // From the entry heard, or from the last jump while its sound
                // is still to come.
                uint64_t index = 0;
                const Snapshot* seen = HeardSnapshot(*session, played, &index);
                int32_t from = place.known ? place.entry : 0;
                if (lastJump >= 0 && (!seen || index < session->jumpSnapshot.load() ||
                                      session->jumpRequest.load() >= 0))
                    from = lastJump;
                const int32_t entries = songEntries;
                lastJump = (from + (k.key == PlayKey::Next ? 1 : entries - 1)) % entries;
                session->jumpRequest.store(lastJump);
                // While an entry loops, the loop moves with the jump.
                if (looped >= 0) {
                    looped = lastJump;
                    session->loopRequest.store(looped);
                }
            } else if (k.key == PlayKey::Mute) {
                heard ^= 1u << k.voice;
                solo = -1;
                session->voicesRequest.store(int32_t(heard));
            } else if (k.key == PlayKey::Solo) {
                if (solo == k.voice) {
                    heard = 0xF;
                    solo = -1;
                } else {
                    heard = 1u << k.voice;
                    solo = k.voice;
                }
                session->voicesRequest.store(int32_t(heard));
            } else if (k.key == PlayKey::Loop) {
                looped = looped >= 0 ? -1 : (place.known ? place.entry : 0);
                session->loopRequest.store(looped);
            }
        }
        if (quit) break;

        // --watch: a change is read once the files have been still a while.
        if (watch) {
            bool changed = false;
            if (watchReady) changed = sourceWatch.Poll();
            if (sourceWatch.Descriptor() < 0 &&
                now - lastStat >= std::chrono::milliseconds(WatchStatMs)) {
                lastStat = now;
                changed = sourceWatch.Poll();
            }
            if (changed) {
                changeSeen = true;
                changeAt = now;
            }
            if (changeSeen && now - changeAt >= std::chrono::milliseconds(WatchSettleMs)) {
                changeSeen = false;
                SongSource again;
                const SongSourceResult result = ReadSongSource(path, song.text, &again);
                std::vector<std::string> messages = result.errors;
                messages.insert(messages.end(), result.warnings.begin(), result.warnings.end());
                if (!result.why.empty())
                    messages.push_back(cl.Prefix() + ": " + ShownInputName(path) + ": " +
                                       result.why);
                if (result.ok) {
                    pendingModule = again.module;
                    pending = true;
                    sourceErrors = false;
                } else {
                    sourceErrors = true;
                }
                if (!messages.empty()) PrintAbove(&screen, messages);
                // The files the source reads now.
                watched.assign(1, path);
                watched.insert(watched.end(), again.filesRead.begin(), again.filesRead.end());
                sourceWatch.Watch(watched);
            }
            // The song replaced last has been taken off: close it.
            if (ornavel_fc* old = session->retired.exchange(nullptr)) {
                for (size_t i = 0; i < songs.size(); ++i) {
                    if (songs[i].get() == old) {
                        songs.erase(songs.begin() + std::ptrdiff_t(i));
                        break;
                    }
                }
            }
            if (pending && session->nextSong.load() == nullptr && songs.size() == 1) {
                pending = false;
                // From the start of the entry heard.
                const int from = place.known ? place.entry : 0;
                SongHandle next = OpenSong(pendingModule, song, heard, from, &why);
                if (next) {
                    if (looped >= 0) {
                        if (looped < ornavel_fc_entry_count(next.get())) {
                            ornavel_fc_set_range(next.get(), looped, looped);
                        } else {
                            looped = -1;
                        }
                    }
                    auto nextLayout = std::make_shared<SongLayout>();
                    ReadSongLayout(pendingModule, nextLayout.get());
                    const uint32_t generation = session->nextGeneration.load() + 1;
                    layouts[generation] = nextLayout;
                    while (layouts.size() > 2) layouts.erase(layouts.begin());
                    songEntries = ornavel_fc_entry_count(next.get());
                    songSeconds = ornavel_fc_pass_frames(next.get()) / ORNAVEL_FC_RATE;
                    lastJump = -1;
                    session->nextGeneration.store(generation);
                    session->nextSong.store(next.get());
                    songs.push_back(std::move(next));
                }
            }
        }

        if (resized) {
            resized = 0;
            TerminalSize(&screen.columns, &screen.lines);
            if (screen.region.Shown()) screen.region.Clear();
        }
        const uint64_t heardSamples = HeardSamples(played, partialMs);
        if (screen.status) {
            PlayStatus status = CurrentStatus(*session, played, place, heardSamples, songSeconds,
                                              songEntries, paused);
            status.sourceErrors = sourceErrors;
            const std::string line = FormatStatusLine(status, screen.columns);
            if (screen.ViewFits()) {
                auto found = layouts.find(place.generation);
                const SongLayout& shown = found != layouts.end() ? *found->second : *layout;
                const int rows = PatternViewRows(screen.lines);
                std::vector<std::string> view =
                    PatternViewLines(shown, place.known ? place.entry : -1, place.row, rows,
                                     screen.columns);
                view.push_back(line);
                if (screen.statusShown) {
                    std::fputs("\r\033[K", stderr);
                    screen.statusShown = false;
                }
                screen.region.Draw(view, 1 + rows / 2);
            } else {
                if (screen.region.Shown()) screen.region.Clear();
                std::fprintf(stderr, "\r%s\033[K", line.c_str());
                std::fflush(stderr);
                screen.statusShown = true;
            }
        }
        if (limitSamples && heardSamples >= limitSamples) {
            // The device has taken the last sample asked for; its own
            // buffer (1024 samples, 23 ms) is left to play out.
            std::this_thread::sleep_for(std::chrono::milliseconds(DeviceDrainMs));
            break;
        }
    }
    keyboard.Restore();
    if (screen.region.Shown() || screen.statusShown) std::fprintf(stderr, "\n");
    if (session->timingEnabled) {
        stopWatcher();
        PrintRefillTiming(*session, session->snapshotsWritten.load());
    }
    session->output.Close();  // the refill thread stops: the songs are ours again
    SdlShutdown();
    return 0;
}
