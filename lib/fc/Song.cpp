// The C interface of <ornavel/fc.h> over the player and the mixer: each
// song owns a Player of its own, mixed in blocks of 11 025 frames from its
// first tick, as fctool render and the intro's wave output mix it, and
// handed out of them in pieces of any size. Nothing is shared between songs.
#include "ornavel/fc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <tuple>
#include <vector>

#include "fc/PassTable.h"
#include "fc/SongPart.h"
#include "fc/StereoMix.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "sound/Mixer.h"

namespace {

enum : int {
    BlockFrames = WaveBufferSamples,  // 11 025: one buffer of the intro's wave output
    FramesPerTick = WaveSamplesPerSecond / PlayerTicksPerSecond,  // 882
};

void WriteError(char* error, size_t size, const char* text)
{
    if (!error || size == 0) return;
    std::snprintf(error, size, "%s", text);
}

// Places in an order, for the pass table.
struct PlaceOrder {
    bool operator()(const SequencerPlace& a, const SequencerPlace& b) const
    {
        auto key = [](const SequencerPlace& p) {
            return std::make_tuple(p.songPosition, p.rowEndCount, p.speed, p.speedCounter,
                                   p.patternPos[0], p.patternPos[1], p.patternPos[2],
                                   p.patternPos[3]);
        };
        if (key(a) != key(b)) return key(a) < key(b);
        const std::less<const uint8_t*> before;
        for (int v = 0; v < 4; ++v) {
            if (a.pattern[v] != b.pattern[v]) return before(a.pattern[v], b.pattern[v]);
        }
        return false;
    }
};

}  // namespace

struct ornavel_fc {
    Player player{};  // the song's own player and mixer

    int stereo = StereoMono;          // StereoMono, or 0..100
    unsigned heard = AllVoicesHeard;  // bit v: voice v is heard
    int start = 0;                    // the entry the song begins at
    bool started = false;             // a block has been mixed: the setters refuse
    SequencerPlace startPlace{};      // where the song stands before its first tick
    uint64_t passTicks = 0;           // its first pass

    // The lengths of any number of passes from startPlace, made when first
    // asked for (a song used by one thread at a time, so const calls too).
    mutable bool passTableMade = false;
    mutable PassTable passTable;

    // The block being handed out: blockFrames frames, handedOut of them given.
    std::vector<int16_t> left, right, frames;
    size_t blockFrames = 0;
    size_t handedOut = 0;

    int32_t pendingJump = -1;    // the entry the next block begins, or -1
    uint64_t loops = 0;          // wraps back to entry 0 in the blocks mixed
    int64_t ticksSinceJump = 0;  // ticks since the start or the last jump

    SongPart part;  // the part played and the positions heard (SongPart.h)
};

namespace {

// The song's tick, counting its wraps back to entry 0 (the first tick after
// the start or a jump begins an entry and is no wrap).
int CountingTick(void* context)
{
    ornavel_fc* song = static_cast<ornavel_fc*>(context);
    const bool back = PartEndsBeforeTick(song->part, &song->player);
    if (back) {
        JumpToSongEntry(&song->player, song->part.start);
        song->ticksSinceJump = 0;
        ++song->loops;
    }
    const int result = PlayerTick(&song->player);
    if (result != 0) return result;
    if (SongWrappedThisTick(&song->player) && song->ticksSinceJump > 0) ++song->loops;
    ++song->ticksSinceJump;
    NotePartTick(&song->part, &song->player);
    return result;
}

// Walks the sequencer from *place to right after the tick that ends the next
// pass; the ticks of that pass. The first pass from the start is counted as
// MeasureSongPass counts it: its first tick, which moves the song onto its
// first entry, wraps without ending a pass, and the tick that wraps is the
// next pass's first.
uint64_t WalkPass(const Player* player, SequencerPlace* place, bool first)
{
    for (uint64_t tick = 0;; ++tick) {
        bool rowStep = false;
        if (StepSequencerPlace(player, place, &rowStep) && !(first && tick == 0)) {
            return first ? tick : tick + 1;
        }
    }
}

void NoteStart(ornavel_fc* song)
{
    song->startPlace = PlayerSequencerPlace(&song->player);
    song->part.startPlace = song->startPlace;
    SequencerPlace place = song->startPlace;
    song->passTicks = song->part.end >= 0
                          ? WalkPartPass(&song->player, song->part, &place, true)
                          : WalkPass(&song->player, &place, true);
    song->passTableMade = false;
}

void MixBlock(ornavel_fc* song)
{
    if (!song->started) {
        song->started = true;
        PlayerStart(&song->player);
    }
    if (song->pendingJump >= 0) {
        JumpToSongEntry(&song->player, song->pendingJump);
        song->pendingJump = -1;
        song->ticksSinceJump = 0;
    }
    BeginPartBlock(&song->part, PlayerMixer(&song->player), song->blockFrames);
    uint8_t routes[4];
    StereoRoutes(song->stereo, song->heard, routes);
    const bool stereo = song->stereo != StereoMono;
    MixSamplesRouted(PlayerMixer(&song->player), song->left.data(),
                     stereo ? song->right.data() : nullptr, routes, BlockFrames);
    if (stereo) {
        MixStereoFrames(song->left.data(), song->right.data(), song->frames.data(), BlockFrames,
                        song->stereo);
    }
    song->blockFrames = BlockFrames;
    song->handedOut = 0;
}

uint64_t TicksToFrames(uint64_t ticks)
{
    return ticks > UINT64_MAX / FramesPerTick ? UINT64_MAX : ticks * FramesPerTick;
}

void Free(ornavel_fc* song)
{
    PlayerEnd(&song->player);
    delete song;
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
    PlayerInitWithoutOutput(&song->player);
    if (!MixerIsReady(PlayerMixer(&song->player))) {
        Free(song);
        WriteError(error, error_size, "out of memory");
        return nullptr;
    }
    if (PlayerLoadModuleChecked(&song->player, module, size, &problem) != 0) {
        Free(song);
        WriteError(error, error_size, problem.text);
        return nullptr;
    }
    MixerSetTickFunction(PlayerMixer(&song->player), CountingTick, song);
    NoteStart(song);
    return song;
}

void ornavel_fc_close(ornavel_fc* song)
{
    if (song) Free(song);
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
    if (!song || song->started || entry < 0 || entry >= SongEntryCount(&song->player)) return -1;
    JumpToSongEntry(&song->player, entry);
    song->start = entry;
    song->part.start = entry;
    song->part.end = -1;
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

uint64_t ornavel_fc_pass_frames(const ornavel_fc* song)
{
    return song ? TicksToFrames(song->passTicks) : 0;
}

uint64_t ornavel_fc_frames_of_passes(const ornavel_fc* song, unsigned passes)
{
    if (!song || passes == 0) return 0;
    if (passes == 1) return TicksToFrames(song->passTicks);
    if (!song->passTableMade) {
        const Player* player = &song->player;
        const SongPart* part = song->part.end >= 0 ? &song->part : nullptr;
        song->passTable.Walk<SequencerPlace>(
            song->startPlace,
            [player, part](SequencerPlace& place, bool first) {
                return part ? WalkPartPass(player, *part, &place, first)
                            : WalkPass(player, &place, first);
            },
            PlaceOrder());
        song->passTableMade = true;
    }
    return TicksToFrames(song->passTable.TicksOf(passes));
}

const char* ornavel_fc_version(void) { return ORNAVEL_VERSION; }

int ornavel_fc_entry_count(const ornavel_fc* song)
{
    return song ? int(SongEntryCount(&song->player)) : 0;
}

void ornavel_fc_position(const ornavel_fc* song, int* entry, int* row, int* speed)
{
    int e = 0, r = 0, s = 0;
    if (song) {
        const Player* p = &song->player;
        if (!song->started) {
            e = song->start;
            const uint8_t own = p->songTables.sequenceTable[e].speed;
            s = own != 0 ? own : PlayerSpeed(p);
        } else {
            e = PlayerSongPosition(p);
            r = PlayerRow(p);
            s = PlayerSpeed(p);
            // Before its first tick the song stands before its first entry.
            if (e >= SongEntryCount(p)) e = r = 0;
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
    return VoiceLevel(&song->player.mixer, voice);
}

int ornavel_fc_jump(ornavel_fc* song, int entry)
{
    if (!song || entry < 0 || entry >= SongEntryCount(&song->player)) return -1;
    song->pendingJump = entry;
    return 0;
}

// ---------------------------------------------------------------- 0.2 ---

int ornavel_fc_set_range(ornavel_fc* song, int start, int end)
{
    if (!song) return -1;
    const int entries = SongEntryCount(&song->player);
    if (start < 0 || start >= entries || end < -1 || end >= entries || (end >= 0 && end < start))
        return -1;
    if (!song->started) {
        JumpToSongEntry(&song->player, start);
        song->start = start;
    }
    song->part.start = start;
    song->part.end = end;
    if (!song->started) NoteStart(song);
    return 0;
}

int ornavel_fc_change_voices(ornavel_fc* song, unsigned mask)
{
    if (!song || (mask & ~unsigned(AllVoicesHeard)) != 0) return -1;
    song->heard = mask;
    return 0;
}

int ornavel_fc_position_at(const ornavel_fc* song, uint64_t frame, int* entry, int* row,
                           int* speed)
{
    if (!song || !song->started) return -1;
    const uint64_t given = song->part.blockStartFrame + song->handedOut;
    if (frame >= given) return -1;
    return PartPositionAt(song->part, frame, entry, row, speed) ? 0 : -1;
}

}  // extern "C"
