// The player's song data, play position and voice records, and the player's
// inner steps, for the player's own files, tools and tests.
//
// Everything lives in static storage for the whole process and starts at
// zero. PlayerInit clears the song areas again; the loader fills them once;
// from then on only the tick (on the thread that fills the sound buffers)
// changes the play position and the voices.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "player/ModuleFormat.h"

enum : int {
    BlockCount = 256,  // blocks per area; block 255 is never filled from a module
    AreaSize = BlockSize * BlockCount,
    SilentBlock = 255,          // block whose first byte is 0xE1 in both sequence areas
    SampleDirectorySize = 128,  // entries in sampleDirectory; 0..63 can be selected
};

// One song position, the 13 bytes exactly as in the module.
struct SequenceEntry {
    struct Voice {
        uint8_t pattern;        // 0..255: pattern number
        int8_t noteTranspose;   // -128..127: added to every note the pattern starts
        int8_t soundTranspose;  // -128..127: added to every instrument number
    } voice[4];                 // voices 0..3
    uint8_t speed;              // 0: unchanged; 1..255: ticks per row from here on
};
static_assert(sizeof(SequenceEntry) == SequenceEntrySize, "a sequence entry is 13 bytes");

// One selectable sound: a sample or a waveform.
struct SampleEntry {
    uint32_t
        offset;  // bytes from the start of sampleMemory (may lie past its end in a cut 1.4 module)
    uint16_t length;      // words played once from the start; 0 or 1 for an empty sound
    uint16_t loopStart;   // bytes from the sound's start where the repeated part begins
    uint16_t loopLength;  // words of the repeated part; 0 stops, 1 repeats nothing
};

// The replay record of one voice.
struct VoiceState {
    const uint8_t* pattern;  // the pattern being played, a block of patterns; null before loading
    uint32_t patternPos;   // 0, 2, ..., 62: byte of the next row; 64 or more: the pattern has ended
    int16_t pitchOffset;   // sum of portamento and pitch bend steps, added to the period
    int8_t currentVolume;  // -128..127 as set by the volume program; the mixer limits it to 0..64
    int8_t noteTranspose;  // note transpose of the current song position
    int8_t soundTranspose;     // sound transpose of the current song position
    uint8_t note;              // 1..127: the last note started (0 before the first)
    int8_t portamento;         // portamento value: up to 31 rises by p, 32..127 falls by p & 31
    uint8_t portamentoToggle;  // 0 or 1, flipped every tick
    uint8_t volumeSpeed;       // ticks per volume step; 0 acts as 256
    uint8_t volumeCounter;     // ticks left to the next volume step
    uint8_t volumeSustain;     // ticks left of a volume sustain (E8)
    const uint8_t*
        volumeSeq;  // byte 5 of the instrument's volume sequence, or byte 0 of volume block 255
    int32_t volumeSeqPos;    // next byte of the volume program, relative to volumeSeq
    const uint8_t* freqSeq;  // byte 0 of the frequency sequence being read
    int32_t freqSeqPos;      // next byte of the frequency sequence, relative to freqSeq
    uint8_t freqSustain;     // ticks left of a frequency-sequence wait (E8)
    uint8_t vibratoSpeed;    // vibrato step per tick
    int8_t vibratoDepth;     // vibrato depth
    int8_t vibratoValue;     // vibrato position, 0..2 * depth
    uint8_t vibratoDelay;    // ticks left before the vibrato runs
    uint8_t vibratoRising;   // 1 while the vibrato position rises, 0 while it falls
    int8_t bendSpeed;        // pitch bend step (frequency-sequence EA)
    uint8_t bendTime;        // pitch bend steps left
    uint8_t bendToggle;      // 0 or 1, flipped every tick
    int8_t pitchValue;       // the last pitch value read from the frequency sequence
    int8_t slideSpeed;       // volume slide step (volume-program EA)
    uint8_t slideTime;       // volume slide steps left
    uint8_t slideToggle;     // 0x00 or 0xFF, inverted on every tick a slide runs
};

// The song data and the play position.
struct SongTables {
    SequenceEntry sequenceTable[SequenceCapacity];  // the song; entries past sequenceCount are zero
    int32_t sequenceCount;                          // 0..256: entries loaded
    int32_t songPosition;        // 0..255: the current entry (sequenceCount right after loading)
    int32_t rowEndCount;         // lets only the first voice of a row advance songPosition
    uint8_t speed;               // 1..255: ticks per row
    uint8_t speedCounter;        // ticks left to the next row
    uint8_t patterns[AreaSize];  // pattern n at n * 64; blocks past patternCount are zero
    int32_t patternCount;        // 0..255
    uint8_t frequencySequences[AreaSize];              // block 255 begins with 0xE1
    int32_t frequencySequenceCount;                    // 0..255
    uint8_t volumeSequences[AreaSize];                 // block 255 begins with 0xE1
    int32_t volumeSequenceCount;                       // 0..255
    SampleEntry sampleDirectory[SampleDirectorySize];  // 0..9 samples, 10.. waveforms
    int8_t sampleMemory[SampleMemorySize];  // sound data of the samples, then the waveforms
    int32_t isVersion13;                    // 1 for a 1.3 module, 0 for 1.4
    VoiceState voices[4];                   // voices 0..3
    int32_t moduleLoaded;  // 0 until a module has been loaded; ticks do nothing before
};

extern SongTables songTables;

// Built-in waveforms of 1.3 modules: lengths in words, then their sound data.
extern const uint8_t BuiltInWaveLengths[BuiltInWaveCount];
extern const int8_t BuiltInWaveforms[BuiltInWaveBytes];

// Amiga period of each note index 0..127.
extern const uint16_t PeriodTable[128];

// Set once each by the main thread, read by the tick.
extern std::atomic<int32_t> playerReady;    // 1 once PlayerInit has finished
extern std::atomic<int32_t> playerStarted;  // 1 once PlayerStart has started the sound output

// The version readers, for a module that is complete and consistent; both
// return 0.
int LoadModuleV13(const uint8_t* module);
int LoadModuleV14(const uint8_t* module);

// Clears the song areas (sample directory, sequence, patterns, frequency and
// volume sequences) as the loader expects to find them.
void ClearSongAreas();

// One row step of one voice (0..3).
void StepVoiceRow(int voice);

// One tick of sound processing of one voice (0..3).
void ProcessVoiceSound(int voice);

// Forgets what the voices have latched in the mixer (their latched lengths
// back to 0). For tests and fuzzing that play more than one module in one
// process: with songTables cleared and the mixer's ResetVoices, the player
// then starts from its start state.
void ResetVoiceSoundState();

// Upper bound on the jumps (E0, E7, E8 00) one program may make in one tick;
// a program still jumping after that many ends the tick's reading as at E1.
enum : int { MaxJumpsPerTick = 64 };

// The length of one pass of the loaded song: from its first tick up to the
// tick before the one whose row step wraps the song position back to entry 0
// for the first time. Reads the song tables without changing them.
struct SongPass {
    int64_t ticks;  // ticks of one pass, 50 per second
    int64_t rows;   // row steps in one pass
};
SongPass MeasureSongPass();

// One pass of a song in words, as fctool info and the web page say it:
// "20 sequence entries, 640 rows, 3840 ticks: 76.80 seconds (1:16.80) at 50
// ticks a second, then it loops". The minutes appear from a minute on; the
// text is cut to fit `size` bytes and always ends with a NUL.
void FormatSongLength(char* out, size_t size, long long entries, long long rows, long long ticks);

// The length of the next `passes` passes of the loaded song from where it
// stands (the first ends where MeasureSongPass ends, each further pass at the
// next wrap back to entry 0). Counting stops once more than `tickLimit` ticks
// have passed; ticks is then tickLimit + 1. Reads the song tables without
// changing them.
SongPass MeasureSongPasses(int64_t passes, int64_t tickLimit);

// The entries a song position can name: sequenceCount, or 1 for a module
// without entries (its song plays entry 0 of the cleared table).
int32_t SongEntryCount();

// Makes the next tick start sequence entry `entry` from its first row on all
// four voices, as the first tick after loading starts entry 0: every voice
// back to the start state the loader gives it, its mixer voice stopped, and
// the speed the one in force when the song reaches that entry from its start
// (the last non-zero speed byte of the entries up to it; DefaultSpeed without one).
// Only where the ticks run (or before PlayerStart); an entry outside
// 0..SongEntryCount() - 1, or no module loaded, changes nothing.
void JumpToSongEntry(int32_t entry);

// Right after a tick (PlayerTick): true when that tick's row step moved the
// song position back to entry 0 by wrapping, as it does at the end of every
// pass and at the first tick after loading or after JumpToSongEntry(0). A
// row step that moves the song leaves rowEndCount below 4; only a row step
// leaves speedCounter equal to speed.
bool SongWrappedThisTick();

// Puts the four voices in the start state the loader leaves them in: all
// fields 0 but patternPos 64 (the pattern has ended), volumeSpeed and
// volumeCounter 1, and both sequences at the silent block.
void ResetVoiceStates();

// ------------------------------------------------------ for tests only ---

// Puts every table and record of the player back to its value at process
// start: songTables all zero, playerReady and playerStarted 0, nothing
// latched. The program never calls it; tests call it in their fixtures so
// that a test binary passes however its cases are run. The mixer has a reset
// of its own (MixerResetForTests).
void PlayerResetForTests();
