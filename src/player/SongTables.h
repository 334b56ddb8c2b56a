// The player's song data, play position and voice records, and the player's
// inner steps, for the player's own files and its tests. Everything outside
// reads a player through the accessors of player/Player.h.
//
// The tables are part of a Player and start at zero with it. PlayerInit
// clears the song areas again; the loader fills them; from then on only the
// tick (on the thread that fills the sound buffers) changes the play
// position and the voices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/ModuleFormat.h"

struct Player;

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

// Built-in waveforms of 1.3 modules: lengths in words, then their sound data.
extern const uint8_t BuiltInWaveLengths[BuiltInWaveCount];
extern const int8_t BuiltInWaveforms[BuiltInWaveBytes];

// Amiga period of each note index 0..127.
extern const uint16_t PeriodTable[128];

// The version readers, for a module that is complete and consistent; both
// return 0.
int LoadModuleV13(Player* player, const uint8_t* module);
int LoadModuleV14(Player* player, const uint8_t* module);

// Clears the song areas (sample directory, sequence, patterns, frequency and
// volume sequences) as the loader expects to find them.
void ClearSongAreas(SongTables* tables);

// Moves the song on by one entry after the last and sets that entry's speed
// (when it gives one) as speed and speedCounter; true when the position
// wrapped back to entry 0. The row steps of the tick and of the sequencer's
// walk share it.
bool AdvanceSongPosition(const SongTables& t, int32_t& songPosition, uint8_t& speed,
                         uint8_t& speedCounter);

// One row step of one voice (0..3).
void StepVoiceRow(Player* player, int voice);

// One tick of sound processing of one voice (0..3).
void ProcessVoiceSound(Player* player, int voice);

// Upper bound on the jumps (E0, E7, E8 00) one program may make in one tick;
// a program still jumping after that many ends the tick's reading as at E1.
enum : int { MaxJumpsPerTick = 64 };

// Puts the four voices in the start state the loader leaves them in: all
// fields 0 but patternPos 64 (the pattern has ended), volumeSpeed and
// volumeCounter 1, and both sequences at the silent block.
void ResetVoiceStates(SongTables* tables);
