// The C interface of <ornavel/fc.h> over the player and the mixer: a song
// mixed in blocks of 11 025 frames from its first tick, as fctool render and
// the intro's wave output mix it, and handed out of them in pieces of any
// size.
//
// This build keeps the one player of the process: one song can be open at a
// time, and a second ornavel_fc_open is refused until the first is closed.
#include "ornavel/fc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "fc/StereoMix.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"

namespace {

enum : int {
    BlockFrames = WaveBufferSamples,  // 11 025: one buffer of the intro's wave output
    TicksPerSecond = 50,
    FramesPerTick = WaveSamplesPerSecond / TicksPerSecond,  // 882
};

// The sequencer's place in the song, as the song tables hold it, so that the
// passes can be measured from the start after the song has moved on.
struct SequencerPlace {
    int32_t songPosition;
    int32_t rowEndCount;
    uint8_t speed;
    uint8_t speedCounter;
    const uint8_t* pattern[4];
    uint32_t patternPos[4];
};

SequencerPlace CurrentPlace()
{
    SequencerPlace p;
    p.songPosition = songTables.songPosition;
    p.rowEndCount = songTables.rowEndCount;
    p.speed = songTables.speed;
    p.speedCounter = songTables.speedCounter;
    for (int v = 0; v < 4; ++v) {
        p.pattern[v] = songTables.voices[v].pattern;
        p.patternPos[v] = songTables.voices[v].patternPos;
    }
    return p;
}

void PutPlace(const SequencerPlace& p)
{
    songTables.songPosition = p.songPosition;
    songTables.rowEndCount = p.rowEndCount;
    songTables.speed = p.speed;
    songTables.speedCounter = p.speedCounter;
    for (int v = 0; v < 4; ++v) {
        songTables.voices[v].pattern = p.pattern[v];
        songTables.voices[v].patternPos = p.patternPos[v];
    }
}

void WriteError(char* error, size_t size, const char* text)
{
    if (!error || size == 0) return;
    std::snprintf(error, size, "%s", text);
}

}  // namespace

struct ornavel_fc {
    int stereo = StereoMono;          // StereoMono, or 0..100
    unsigned heard = AllVoicesHeard;  // bit v: voice v is heard
    int start = 0;                    // the entry the song begins at
    bool started = false;             // a block has been mixed: the setters refuse
    SequencerPlace startPlace{};      // where the song stands before its first tick
    uint64_t passFrames = 0;          // the first pass from startPlace

    // The block being handed out: blockFrames frames, handedOut of them given.
    std::vector<int16_t> left, right, frames;
    size_t blockFrames = 0;
    size_t handedOut = 0;

    int32_t pendingJump = -1;    // the entry the next block begins, or -1
    uint64_t loops = 0;          // wraps back to entry 0 in the blocks mixed
    int64_t ticksSinceJump = 0;  // ticks since the start or the last jump
};

namespace {

ornavel_fc* openSong = nullptr;  // the song the player holds, or null
bool playerMade = false;

// The player's tick, counting the song's wraps back to entry 0 (the first
// tick after the start or a jump begins an entry and is no wrap).
int CountingTick()
{
    const int result = PlayerTick();
    if (result != 0 || !openSong) return result;
    if (SongWrappedThisTick() && openSong->ticksSinceJump > 0) ++openSong->loops;
    ++openSong->ticksSinceJump;
    return result;
}

// The length of `passes` passes from the song's start place, however far
// the song has been played.
int64_t MeasureFromStart(const ornavel_fc* song, int64_t passes)
{
    const SequencerPlace now = CurrentPlace();
    PutPlace(song->startPlace);
    const SongPass measured = MeasureSongPasses(passes, INT64_MAX);
    PutPlace(now);
    return measured.ticks;
}

void NoteStart(ornavel_fc* song)
{
    song->startPlace = CurrentPlace();
    song->passFrames = uint64_t(MeasureFromStart(song, 1)) * FramesPerTick;
}

void MixBlock(ornavel_fc* song)
{
    if (!song->started) {
        song->started = true;
        PlayerStart();
    }
    if (song->pendingJump >= 0) {
        JumpToSongEntry(song->pendingJump);
        song->pendingJump = -1;
        song->ticksSinceJump = 0;
    }
    uint8_t routes[4];
    StereoRoutes(song->stereo, song->heard, routes);
    const bool stereo = song->stereo != StereoMono;
    MixSamplesRouted(song->left.data(), stereo ? song->right.data() : nullptr, routes, BlockFrames);
    if (stereo) {
        MixStereoFrames(song->left.data(), song->right.data(), song->frames.data(), BlockFrames,
                        song->stereo);
    }
    song->blockFrames = BlockFrames;
    song->handedOut = 0;
}

}  // namespace

extern "C" {

ornavel_fc* ornavel_fc_open(const void* data, size_t size, char* error, size_t error_size)
{
    WriteError(error, error_size, "");
    // Null data is taken as no bytes at all, and refused as too short.
    const uint8_t* module = static_cast<const uint8_t*>(data);
    ModuleProblem problem;
    if (CheckModuleImage(module, size, &problem) != 0) {
        WriteError(error, error_size, problem.text);
        return nullptr;
    }
    if (openSong) {
        WriteError(error, error_size, "another song is open, and this build holds one at a time");
        return nullptr;
    }
    ornavel_fc* song = new (std::nothrow) ornavel_fc();
    if (!song) {
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    try {
        song->left.resize(BlockFrames);
        song->right.resize(BlockFrames);
        song->frames.resize(2 * BlockFrames);
    } catch (const std::bad_alloc&) {
        delete song;
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    int loaded;
    if (!playerMade) {
        PlayerInitWithoutOutput();
        loaded = PlayerLoadModuleChecked(module, size, &problem);
        playerMade = true;
    } else {
        loaded = PlayerRestartWithModule(module, size, &problem);
    }
    if (loaded != 0 || !mixerReady) {
        delete song;
        WriteError(error, error_size, loaded != 0 ? problem.text : "out of memory");
        return nullptr;
    }
    tickFunction = CountingTick;
    openSong = song;
    NoteStart(song);
    return song;
}

void ornavel_fc_close(ornavel_fc* song)
{
    if (!song) return;
    if (openSong == song) openSong = nullptr;
    delete song;
}

int ornavel_fc_set_stereo(ornavel_fc* song, int percent)
{
    if (!song || song->started || percent < StereoMono || percent > StereoFullPercent) return -1;
    song->stereo = percent;
    return 0;
}

int ornavel_fc_set_voices(ornavel_fc* song, unsigned mask)
{
    if (!song || song->started || (mask & ~unsigned(AllVoicesHeard)) != 0) return -1;
    song->heard = mask;
    return 0;
}

int ornavel_fc_set_start(ornavel_fc* song, int entry)
{
    if (!song || song->started || entry < 0 || entry >= SongEntryCount()) return -1;
    JumpToSongEntry(entry);
    song->start = entry;
    NoteStart(song);
    return 0;
}

size_t ornavel_fc_render(ornavel_fc* song, int16_t* out, size_t frames)
{
    if (!song || !out) return 0;
    const size_t channels = song->stereo == StereoMono ? 1 : 2;
    const int16_t* block = channels == 1 ? song->left.data() : song->frames.data();
    size_t done = 0;
    while (done < frames) {
        if (song->handedOut == song->blockFrames) MixBlock(song);
        const size_t take = std::min(frames - done, song->blockFrames - song->handedOut);
        std::memcpy(out + done * channels, block + song->handedOut * channels,
                    take * channels * sizeof(int16_t));
        song->handedOut += take;
        done += take;
    }
    return done;
}

uint64_t ornavel_fc_pass_frames(const ornavel_fc* song) { return song ? song->passFrames : 0; }

uint64_t ornavel_fc_frames_of_passes(const ornavel_fc* song, unsigned passes)
{
    if (!song || passes == 0) return 0;
    if (passes == 1) return song->passFrames;
    return uint64_t(MeasureFromStart(song, passes)) * FramesPerTick;
}

const char* ornavel_fc_version(void) { return ORNAVEL_VERSION; }

int ornavel_fc_entry_count(const ornavel_fc* song) { return song ? int(SongEntryCount()) : 0; }

void ornavel_fc_position(const ornavel_fc* song, int* entry, int* row, int* speed)
{
    int e = 0, r = 0, s = 0;
    if (song) {
        const SongTables& t = songTables;
        if (!song->started) {
            e = song->start;
            s = t.sequenceTable[e].speed != 0 ? t.sequenceTable[e].speed : t.speed;
        } else {
            e = t.songPosition;
            // patternPos is the byte of the next row.
            r = int((t.voices[0].patternPos / RowSize + PatternRows - 1) % PatternRows);
            s = t.speed;
            // Before its first tick the song stands before its first entry.
            if (e >= SongEntryCount()) e = r = 0;
        }
    }
    if (entry) *entry = e;
    if (row) *row = r;
    if (speed) *speed = s;
}

uint64_t ornavel_fc_loops(const ornavel_fc* song) { return song ? song->loops : 0; }

int ornavel_fc_voice_level(const ornavel_fc* song, int voice)
{
    if (!song || !song->started) return 0;
    return VoiceLevel(voice);
}

int ornavel_fc_jump(ornavel_fc* song, int entry)
{
    if (!song || entry < 0 || entry >= SongEntryCount()) return -1;
    song->pendingJump = entry;
    return 0;
}

}  // extern "C"
