// The C interface of <ornavel/fc.h> over the player and the mixer: each
// song owns a Player of its own, mixed in blocks of 11 025 frames from its
// first tick, as fctool render and the intro's wave output mix it, and
// handed out of them in pieces of any size. Nothing is shared between songs.
#include "ornavel/fc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fc/PassTable.h"
#include "fc/SongNames.h"
#include "fc/SongPart.h"
#include "fc/StereoMix.h"
#include "platform/Platform.h"
#include "player/ModuleFileLimit.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"

namespace {

enum : int {
    BlockFrames = WaveBufferSamples,  // 11 025: one buffer of the intro's wave output
};

static_assert(ORNAVEL_FC_MAX_FILE_SIZE == MaxModuleFileBytes, "the header's file-size limit");
static_assert(ORNAVEL_FC_RATE == WaveSamplesPerSecond, "the header's rate");

void WriteError(char* error, size_t size, const char* text)
{
    if (!error || size == 0) return;
    std::snprintf(error, size, "%s", text);
}

// Everything a block of the song changes: the player's play position and
// voices, the mixer's voices and tick count, and the song's own counts. The
// pointers in it point into the song's own tables and mixer, which never
// move, so a state taken from a song can be given back to the same song.
struct SongState {
    int32_t songPosition;
    int32_t rowEndCount;
    uint8_t speed;
    uint8_t speedCounter;
    VoiceState voices[4];
    uint32_t latchedBytes[4];
    MixerVoice mixerVoices[MixerVoiceCount];
    int tickCounter;
    uint64_t loops;
    int64_t ticksSinceJump;
};

// The states kept for seeking: at most this many besides the one at the
// start; when they are all taken, every other one is dropped and the
// distance between two doubles, so that a song played for days keeps
// bounded memory and a seek renders at most a few distances' blocks.
enum : size_t {
    KeptStates = 512,
    FirstKeptDistance = 8,  // blocks: 2 seconds
};
static_assert(sizeof(SongState) * (KeptStates + 1) < 300 * 1024, "the header's bound");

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

    // The lengths of passes from startPlace, walked as far as asked (a song
    // is used by one thread at a time, so const calls too).
    mutable std::unique_ptr<PassTable<SequencerPlace, PlaceOrder>> passTable;

    // The block being handed out: blockFrames frames, handedOut of them given.
    std::vector<int16_t> left, right, frames;
    size_t blockFrames = 0;
    size_t handedOut = 0;

    int32_t pendingJump = -1;    // the entry the next block begins, or -1
    uint64_t loops = 0;          // wraps back to entry 0 in the blocks mixed
    int64_t ticksSinceJump = 0;  // ticks since the start or the last jump

    // Blocks mixed, as ornavel_fc_tell counts them: block b holds frames
    // b * BlockFrames on. While `onCourse`, they are exactly the blocks the
    // song gives from its start (no jump since the start or the last seek),
    // and the states before some of them are kept for seeking.
    uint64_t blocksMixed = 0;
    bool onCourse = true;
    SongState origin{};           // before block 0
    std::vector<SongState> kept;  // kept[i]: before block (i + 1) * keptDistance
    uint64_t keptDistance = FirstKeptDistance;
    std::vector<int16_t> unheard;  // what a block mixed only to move on is mixed into

    // What the module says beyond its song.
    int format = 0;  // 13 or 14
    int counts[4] = {};
    SongNames names;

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
    SequencerPlace place = song->startPlace;
    song->passTicks = song->part.walkEnd >= 0
                          ? WalkPartPass(&song->player, song->part, &place, true)
                          : WalkPass(&song->player, &place, true);
    song->passTable.reset();
}

// Copies one part of a song's state: a value, or an array of plain values
// (which the song may hold by a pointer to its first, as the mixer's voices;
// the array on the other side gives the length).
template <typename To, typename From>
void CopyStatePart(To& to, const From& from)
{
    if constexpr (std::is_array_v<To> || std::is_array_v<From>) {
        using Element = std::remove_cv_t<std::remove_reference_t<decltype(to[0])>>;
        static_assert(
            std::is_same_v<Element, std::remove_cv_t<std::remove_reference_t<decltype(from[0])>>> &&
                std::is_trivially_copyable_v<Element>,
            "an array of plain values of one type");
        static_assert(!std::is_array_v<To> || !std::is_array_v<From> || sizeof(To) == sizeof(From),
                      "arrays of one length");
        std::memcpy(&to[0], &from[0], sizeof(std::conditional_t<std::is_array_v<To>, To, From>));
    } else {
        to = from;
    }
}

// Calls part(inSong, inState) for every part of the song that a SongState
// holds: the one list both TakeState and GiveState follow.
template <typename SongT, typename StateT, typename Part>
void EachStatePart(SongT* song, StateT& s, Part part)
{
    auto& p = song->player;
    auto& t = p.songTables;
    part(t.songPosition, s.songPosition);
    part(t.rowEndCount, s.rowEndCount);
    part(t.speed, s.speed);
    part(t.speedCounter, s.speedCounter);
    part(t.voices, s.voices);
    part(p.latchedBytes, s.latchedBytes);
    part(p.mixer.mixerVoices, s.mixerVoices);
    part(p.mixer.tickCounter, s.tickCounter);
    part(song->loops, s.loops);
    part(song->ticksSinceJump, s.ticksSinceJump);
}

SongState TakeState(const ornavel_fc* song)
{
    SongState s;
    EachStatePart(song, s,
                  [](const auto& inSong, auto& inState) { CopyStatePart(inState, inSong); });
    return s;
}

void GiveState(ornavel_fc* song, const SongState& s)
{
    EachStatePart(song, s,
                  [](auto& inSong, const auto& inState) { CopyStatePart(inSong, inState); });
}

// Keeps the state before the block about to be mixed when it is the next one
// due. Memory running out only means fewer states kept.
void KeepState(ornavel_fc* song)
{
    const uint64_t b = song->blocksMixed;
    if (b == 0) {
        song->origin = TakeState(song);
        return;
    }
    if (b % song->keptDistance != 0 || b / song->keptDistance != song->kept.size() + 1) return;
    if (song->kept.size() == KeptStates) {
        // Keep the states before blocks that are multiples of twice the distance.
        size_t n = 0;
        for (size_t i = 1; i < song->kept.size(); i += 2) song->kept[n++] = song->kept[i];
        song->kept.resize(n);
        song->keptDistance *= 2;
        if (b % song->keptDistance != 0 || b / song->keptDistance != song->kept.size() + 1) return;
    }
    try {
        song->kept.push_back(TakeState(song));
    } catch (const std::bad_alloc&) {
    }
}

void StartOnce(ornavel_fc* song)
{
    if (song->started) return;
    song->started = true;
    PlayerStart(&song->player);
}

// Mixes the next block: heard, into the frames handed out, or only to move
// the song on (every voice plays on unheard, as heard voices do).
void MixBlock(ornavel_fc* song, bool heard = true)
{
    StartOnce(song);
    if (song->pendingJump >= 0) {
        JumpToSongEntry(&song->player, song->pendingJump);
        song->pendingJump = -1;
        song->ticksSinceJump = 0;
        song->onCourse = false;
    }
    if (song->onCourse) KeepState(song);
    BeginPartBlock(&song->part, PlayerMixer(&song->player), song->blocksMixed * BlockFrames);
    if (heard) {
        uint8_t routes[4];
        StereoRoutes(song->stereo, song->heard, routes);
        const bool stereo = song->stereo != StereoMono;
        MixSamplesRouted(PlayerMixer(&song->player), song->left.data(),
                         stereo ? song->right.data() : nullptr, routes, BlockFrames);
        if (stereo) {
            MixStereoFrames(song->left.data(), song->right.data(), song->frames.data(), BlockFrames,
                            song->stereo);
        }
    } else {
        const uint8_t routes[4] = {MixerRouteNone, MixerRouteNone, MixerRouteNone, MixerRouteNone};
        MixSamplesRouted(PlayerMixer(&song->player), song->unheard.data(), nullptr, routes,
                         BlockFrames);
    }
    ++song->blocksMixed;
    song->blockFrames = BlockFrames;
    song->handedOut = 0;
}

uint64_t TicksToFrames(uint64_t ticks)
{
    return ticks > UINT64_MAX / MixerFramesPerTick ? UINT64_MAX : ticks * MixerFramesPerTick;
}

void Free(ornavel_fc* song)
{
    PlayerEnd(&song->player);
    delete song;
}

int CodeOf(ModuleFault fault)
{
    switch (fault) {
        case ModuleFaultNotModule:
            return ORNAVEL_FC_ERROR_NOT_A_MODULE;
        case ModuleFaultCut:
            return ORNAVEL_FC_ERROR_CUT;
        case ModuleFaultLayout:
        default:
            return ORNAVEL_FC_ERROR_LAYOUT;
    }
}

// Checks the module as the player's checked loader does, and the file-size
// limit: 0 and *header filled when it would load, else the code and the words.
int CheckModule(const uint8_t* module, size_t size, ModuleHeader* header, ModuleProblem* problem)
{
    if (size > MaxModuleFileBytes) {
        std::snprintf(problem->text, sizeof problem->text, "%llu bytes: %s",
                      static_cast<unsigned long long>(size), ModuleFileTooLargeText);
        return ORNAVEL_FC_ERROR_TOO_LARGE;
    }
    if (ReadModuleHeader(module, size, header, problem) == 0) return ORNAVEL_FC_OK;
    return CodeOf(problem->fault);
}

ornavel_fc* Refuse(int* code, int value, char* error, size_t error_size, const char* text)
{
    if (code) *code = value;
    WriteError(error, error_size, text);
    return nullptr;
}

const char OutOfMemory[] = "out of memory";

}  // namespace

extern "C" {

ornavel_fc* ornavel_fc_open2(const void* data, size_t size, int* code, char* error,
                             size_t error_size)
{
    if (code) *code = ORNAVEL_FC_OK;
    WriteError(error, error_size, "");
    // Null data is taken as no bytes at all, and refused as too short.
    const uint8_t* module = static_cast<const uint8_t*>(data);
    ModuleProblem problem;
    ModuleHeader header;
    const int check = CheckModule(module, module ? size : 0, &header, &problem);
    if (check != ORNAVEL_FC_OK) {
        return Refuse(code, !module && size > 0 ? ORNAVEL_FC_ERROR_ARGUMENT : check, error,
                      error_size, problem.text);
    }
    ornavel_fc* song = new (std::nothrow) ornavel_fc();
    if (!song) return Refuse(code, ORNAVEL_FC_ERROR_NO_MEMORY, error, error_size, OutOfMemory);
    try {
        song->left.resize(BlockFrames);
        song->right.resize(BlockFrames);
        song->frames.resize(2 * BlockFrames);
        song->unheard.resize(BlockFrames);
        song->names = ReadSongNames(module, size);
    } catch (const std::bad_alloc&) {
        delete song;
        return Refuse(code, ORNAVEL_FC_ERROR_NO_MEMORY, error, error_size, OutOfMemory);
    }
    PlayerInitWithoutOutput(&song->player);
    if (!MixerIsReady(PlayerMixer(&song->player))) {
        Free(song);
        return Refuse(code, ORNAVEL_FC_ERROR_NO_MEMORY, error, error_size, OutOfMemory);
    }
    // With the header the check above read (and found well-formed, which
    // always loads): the module's header is read once.
    PlayerLoadModuleWithHeader(&song->player, module, size, header);
    song->format = header.version14 ? 14 : 13;
    song->counts[ORNAVEL_FC_PATTERN] = header.patternCount;
    song->counts[ORNAVEL_FC_FREQUENCY_SEQUENCE] = header.frequencySequenceCount;
    song->counts[ORNAVEL_FC_VOLUME_SEQUENCE] = header.volumeSequenceCount;
    song->counts[ORNAVEL_FC_SAMPLE] = SampleCount + (header.version14 ? ModuleWaveCount : 0);
    MixerSetTickFunction(PlayerMixer(&song->player), CountingTick, song);
    NoteStart(song);
    return song;
}

ornavel_fc* ornavel_fc_open(const void* data, size_t size, char* error, size_t error_size)
{
    return ornavel_fc_open2(data, size, nullptr, error, error_size);
}

const char* ornavel_fc_strerror(int code)
{
    switch (code) {
        case ORNAVEL_FC_OK:
            return "no error";
        case ORNAVEL_FC_ERROR_NOT_A_MODULE:
            return "not a Future Composer module";
        case ORNAVEL_FC_ERROR_CUT:
            return "cut";
        case ORNAVEL_FC_ERROR_TOO_LARGE:
            return "too large";
        case ORNAVEL_FC_ERROR_LAYOUT:
            return "unsupported layout";
        case ORNAVEL_FC_ERROR_NO_MEMORY:
            return "out of memory";
        case ORNAVEL_FC_ERROR_ARGUMENT:
            return "no data";
        default:
            return "unknown error";
    }
}

int ornavel_fc_probe(const void* head, size_t size, uint64_t file_size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(head);
    if (!bytes || size < size_t(ModuleMagicSize)) return 0;
    const bool version14 = HasModuleMagic(bytes, MagicV14);
    if (!version14 && !HasModuleMagic(bytes, MagicV13)) return 0;
    if (file_size < size) file_size = size;
    if (file_size > MaxModuleFileBytes) return 1;
    const size_t headerSize = size_t(version14 ? HeaderSizeV14 : HeaderSizeV13);
    if (file_size < headerSize) return 1;
    // Without the whole header nothing more can be told.
    if (size < headerSize) return 2;
    // ReadModuleHeader reads the header's fields and nothing after them; the
    // blocks it places are checked against the size of the whole file.
    ModuleHeader header;
    return ReadModuleHeader(bytes, size_t(file_size), &header, nullptr) == 0 ? 2 : 1;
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
    // A part set before keeps its end: the part now begins at `entry`.
    if (song->part.walkEnd >= 0) {
        if (entry > song->part.walkEnd) return -1;
        return ornavel_fc_set_range(song, entry, song->part.walkEnd);
    }
    JumpToSongEntry(&song->player, entry);
    song->start = entry;
    song->part.start = entry;
    song->part.end = -1;
    NoteStart(song);
    return 0;
}

int ornavel_fc_set_end(ornavel_fc* song, int entry)
{
    if (!song || song->started || entry < -1 || entry >= SongEntryCount(&song->player)) return -1;
    if (entry >= 0 && entry < song->start) return -1;
    if (entry >= 0) return ornavel_fc_set_range(song, song->start, entry);
    // No part: the whole song again, from the same start.
    song->part.walkEnd = -1;
    return ornavel_fc_set_start(song, song->start);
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

size_t ornavel_fc_render_float(ornavel_fc* song, float* out, size_t frames)
{
    if (!song || !out) return 0;
    const size_t channels = song->stereo == StereoMono ? 1 : 2;
    int16_t piece[2 * 1024];
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, size_t(1024));
        ornavel_fc_render(song, piece, n);
        float* to = out + done * channels;
        for (size_t i = 0; i < n * channels; ++i) to[i] = float(piece[i]) / 32768.0f;
        done += n;
    }
    return frames;
}

int ornavel_fc_seek(ornavel_fc* song, uint64_t frame)
{
    if (!song) return -1;
    const uint64_t block = frame / BlockFrames;
    const size_t within = size_t(frame % BlockFrames);
    song->pendingJump = -1;
    if (song->onCourse && song->blocksMixed == block + 1) {
        // In the block being handed out.
        song->handedOut = within;
        return 0;
    }
    StartOnce(song);
    // The nearest state kept at or before the block, unless the song itself
    // stands nearer.
    const uint64_t k = std::min<uint64_t>(block / song->keptDistance, song->kept.size());
    const uint64_t from = k * song->keptDistance;
    const bool goOn = song->onCourse && song->blocksMixed <= block && song->blocksMixed >= from;
    if (!goOn) {
        GiveState(song, k == 0 ? song->origin : song->kept[size_t(k - 1)]);
        ForgetPartTicks(&song->part);
        song->blocksMixed = from;
        song->onCourse = true;
    }
    while (song->blocksMixed < block) MixBlock(song, false);
    MixBlock(song);
    song->handedOut = within;
    return 0;
}

uint64_t ornavel_fc_tell(const ornavel_fc* song)
{
    if (!song || song->blocksMixed == 0) return 0;
    return (song->blocksMixed - 1) * BlockFrames + song->handedOut;
}

int ornavel_fc_format(const ornavel_fc* song) { return song ? song->format : 0; }

int ornavel_fc_count(const ornavel_fc* song, int kind)
{
    if (!song || kind < ORNAVEL_FC_PATTERN || kind > ORNAVEL_FC_SAMPLE) return 0;
    return song->counts[kind];
}

const char* ornavel_fc_name(const ornavel_fc* song, int kind, int index)
{
    if (!song) return nullptr;
    return SongNameOf(song->names, kind, index);
}

uint64_t ornavel_fc_pass_frames(const ornavel_fc* song)
{
    return song ? TicksToFrames(song->passTicks) : 0;
}

uint64_t ornavel_fc_frames_of_passes(const ornavel_fc* song, unsigned passes)
{
    if (!song || passes == 0) return 0;
    if (passes == 1) return TicksToFrames(song->passTicks);
    const Player* player = &song->player;
    try {
        if (!song->passTable) {
            song->passTable.reset(
                new PassTable<SequencerPlace, PlaceOrder>(song->startPlace, PlaceOrder()));
        }
        const SongPart* part = song->part.walkEnd >= 0 ? &song->part : nullptr;
        song->passTable->WalkTo(passes, [player, part](SequencerPlace& place, bool first) {
            return part ? WalkPartPass(player, *part, &place, first)
                        : WalkPass(player, &place, first);
        });
    } catch (const std::bad_alloc&) {
        // Memory ran out on the way: longer than can be told.
        return UINT64_MAX;
    }
    return TicksToFrames(song->passTable->TicksOf(passes));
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
    // A part holds the song inside it.
    if (song->part.end >= 0 && (entry < song->part.start || entry > song->part.end)) return -1;
    // Before the first block the song has not begun: it begins there (in
    // the part ornavel_fc_set_range set, which it keeps).
    if (!song->started && song->part.walkEnd < 0) return ornavel_fc_set_start(song, entry);
    if (!song->started) {
        JumpToSongEntry(&song->player, entry);
        song->start = entry;
        NoteStart(song);
        return 0;
    }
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
    song->part.start = start;
    song->part.end = end;
    if (song->started) {
        // The blocks from now on are no longer those the song gives from
        // its start: no more states are kept for seeking.
        song->onCourse = false;
        return 0;
    }
    JumpToSongEntry(&song->player, start);
    song->start = start;
    song->part.walkEnd = end;
    song->part.startPlace = PlayerSequencerPlace(&song->player);
    NoteStart(song);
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
    if (!song || !song->started || frame >= ornavel_fc_tell(song)) return -1;
    return PartPositionAt(song->part, frame, entry, row, speed) ? 0 : -1;
}

}  // extern "C"
