// Control surface of the Future Composer module player.
//
// All of a player's state is one Player: its song tables with the four
// voices' replay records, what its voices have latched, whether it is ready
// and started, and the Mixer it plays through. Whoever plays music owns one
// (a static object in a program, one per song in a tool or test) and passes
// it to every function. A Player made in any way (it starts all zeros) or
// filled with zeros is "not set up".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "player/ModuleFormat.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"

// The player's tick rate: every count of ticks (song lengths, seconds of
// sound) is at this rate.
enum : int { PlayerTicksPerSecond = MixerTicksPerSecond };

struct Player {
    SongTables songTables{};  // the song data, the play position and the voices' records
    // Bytes each voice has latched in the mixer as the length of its next
    // pass (0..131070, even), as the mixer keeps it: SetVoiceLength with 0
    // leaves the latched length as it was. Keeps every pass inside
    // sampleMemory.
    uint32_t latchedBytes[4]{};
    // Set by the thread that owns the player, read by the tick.
    std::atomic<int32_t> playerReady{0};    // 1 once PlayerInit has finished
    std::atomic<int32_t> playerStarted{0};  // 1 once PlayerStart has started the sound output
    Mixer mixer{};                          // the mixer the voices play through
};

// Sets the player up and makes its mixer with PlayerTickCallback at
// PlayerTicksPerSecond, the mixer's wave output made through `output` (the
// intro: WaveOutputMaker). Called before a module is loaded; a player set up
// before is ended first (PlayerEnd).
void PlayerInit(Player* player, const MixerOutputMaker* output);

// PlayerInit for sound that its caller mixes itself, with MixSamples into
// buffers of its own: the mixer is made without a wave output, so PlayerStart
// opens no device and only lets the ticks through.
void PlayerInitWithoutOutput(Player* player);

// Gives back what PlayerInit took (the mixer, with its output closed) and
// leaves the player all zeros, as before PlayerInit.
void PlayerEnd(Player* player);

// The mixer the player plays through: MixSamples(PlayerMixer(p), ...).
Mixer* PlayerMixer(Player* player);

// Loads a module from memory without knowing its size: it must be complete
// and consistent. Returns 0 when loaded, 1 for a magic other than "SMOD" and
// "FC14" (then nothing changes).
int PlayerLoadModule(Player* player, const uint8_t* module);

// Tells whether the `size` bytes at `module` are a well-formed module.
// Returns 0 when well-formed, 1 for an unknown magic (or fewer than four
// bytes), 2 for any other fault; `problem` (may be null) says which.
int CheckModuleImage(const uint8_t* module, size_t size, ModuleProblem* problem);

// Loads a module whose size is known: refuses (and changes nothing) a module
// that CheckModuleImage does not accept. Returns as CheckModuleImage.
// Everything that reads a module from outside goes through here.
int PlayerLoadModuleChecked(Player* player, const uint8_t* module, size_t size,
                            ModuleProblem* problem);

// The same with the header its caller has already read and found well-formed
// (ReadModuleHeader of these very `size` bytes returned 0), so that it is not
// read again. Returns 0.
int PlayerLoadModuleWithHeader(Player* player, const uint8_t* module, size_t size,
                               const ModuleHeader& header);

// Replaces the music with a module whose size is known, from its top: the
// module is checked as PlayerLoadModuleChecked checks it, and when accepted
// the song tables, the voices and the mixer's voices and tick count start
// over as after PlayerInit, so that the next MixSamples is exactly the first
// buffer a fresh player makes of that module (its first tick before its
// first sample). A refused module changes nothing. Returns as
// CheckModuleImage; 2 when PlayerInit has not run. Call it between two
// fills, on the thread that fills: where the wave output refills its buffers
// in turn, the buffer filled next is the new module's first.
int PlayerRestartWithModule(Player* player, const uint8_t* module, size_t size,
                            ModuleProblem* problem);

// Starts the sound output and lets the ticks through. Called once, after
// loading.
void PlayerStart(Player* player);

// One tick: row steps when due, then the sound processing of all four
// voices. Returns 1 when the player is not both ready and started, else 0.
int PlayerTick(Player* player);

// PlayerTick as the mixer's tick function: `context` is the Player.
int PlayerTickCallback(void* context);

// The length of one pass of the loaded song: from its first tick up to the
// tick before the one whose row step wraps the song position back to entry 0
// for the first time. Reads the song tables without changing them.
struct SongPass {
    int64_t ticks;  // ticks of one pass, PlayerTicksPerSecond per second
    int64_t rows;   // row steps in one pass
};
SongPass MeasureSongPass(const Player* player);

// The length of the next `passes` passes of the loaded song from where it
// stands (the first ends where MeasureSongPass ends, each further pass at the
// next wrap back to entry 0). Counting stops once more than `tickLimit` ticks
// have passed; ticks is then tickLimit + 1. Reads the song tables without
// changing them.
SongPass MeasureSongPasses(const Player* player, int64_t passes, int64_t tickLimit);

// Where the sequencer stands in the loaded song: everything a tick's row
// steps read and change. Two equal places go on alike, tick for tick.
struct SequencerPlace {
    int32_t songPosition;       // as SongTables::songPosition
    int32_t rowEndCount;        // as SongTables::rowEndCount
    uint8_t speed;              // 1..255: ticks per row
    uint8_t speedCounter;       // ticks left to the next row
    const uint8_t* pattern[4];  // each voice's pattern, as VoiceState::pattern
    uint32_t patternPos[4];     // each voice's next row, as VoiceState::patternPos
};

// Where the loaded song's sequencer stands now.
SequencerPlace PlayerSequencerPlace(const Player* player);

// One tick of the sequencer at *place, as PlayerTick's row steps move the
// song (and nothing else: no sound, the player unchanged): *rowStep says
// whether the tick made a row step; true when that row step moved the song
// back to entry 0 by wrapping. For a loaded module only.
bool StepSequencerPlace(const Player* player, SequencerPlace* place, bool* rowStep);

// One pass of a song in words, as fctool info and the web page say it:
// "20 sequence entries, 640 rows, 3840 ticks: 76.80 seconds (1:16.80) at 50
// ticks a second, then it loops". The minutes appear from a minute on; the
// text is cut to fit `size` bytes and always ends with a NUL.
void FormatSongLength(char* out, size_t size, long long entries, long long rows, long long ticks);

// The entries a song position can name: sequenceCount, or 1 for a module
// without entries (its song plays entry 0 of the cleared table).
int32_t SongEntryCount(const Player* player);

// Makes the next tick start sequence entry `entry` from its first row on all
// four voices, as the first tick after loading starts entry 0: every voice
// back to the start state the loader gives it, its mixer voice stopped, and
// the speed the one in force when the song reaches that entry from its start
// (the last non-zero speed byte of the entries up to it; DefaultSpeed without one).
// Only where the ticks run (or before PlayerStart); an entry outside
// 0..SongEntryCount() - 1, or no module loaded, changes nothing.
void JumpToSongEntry(Player* player, int32_t entry);

// Right after a tick (PlayerTick): true when that tick's row step moved the
// song position back to entry 0 by wrapping, as it does at the end of every
// pass and at the first tick after loading or after JumpToSongEntry(0). A
// row step that moves the song leaves rowEndCount below 4; only a row step
// leaves speedCounter equal to speed.
bool SongWrappedThisTick(const Player* player);

// ------------------------------------------------------------ accessors ---
// For tools, the web page, benchmarks and fuzz targets. Read where the ticks
// run (inside the tick, on the thread that fills, or between fills).

// 1 once a module has been loaded, else 0.
int PlayerModuleLoaded(const Player* player);
// The current sequence entry: 0..255 (sequenceCount right after loading,
// before the first tick has moved the song to entry 0).
int32_t PlayerSongPosition(const Player* player);
// The row 0..31 of the pattern voice 0 plays: the one its last row step read.
int32_t PlayerRow(const Player* player);
// Ticks per row: 1..255.
int32_t PlayerSpeed(const Player* player);
// The sequence entries loaded: 0..256.
int32_t PlayerEntryCount(const Player* player);
// The volume 0..64 voice `voice` (0..3) plays at while it sounds, 0 while it
// is idle or for any other index.
int PlayerVoiceVolume(const Player* player, int voice);
// Whether voice `voice` (0..3) sounds.
bool PlayerVoicePlaying(const Player* player, int voice);
