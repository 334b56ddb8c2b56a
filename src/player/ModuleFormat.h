// The Future Composer module format, versions 1.3 ("SMOD") and 1.4 ("FC14"),
// as a module file holds it: where the header keeps each field, the sizes of
// entries and blocks, how counts are taken, how the samples and waveforms
// are laid out, and the byte codes of patterns and sequences. Multi-byte
// numbers are big-endian; offsets count from the first byte of the magic.
//
// ReadModuleHeader reads a module's header and its table of blocks and checks
// them against the module's size; everything that reads a module (the
// player's loader, fctool info and dis, and through the check fctool asm)
// goes through it or through ReadModuleHeaderFields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/ModuleFileLimit.h"

// ------------------------------------------------------------ header ---

enum : int { ModuleMagicSize = 4 };
inline constexpr char MagicV13[ModuleMagicSize + 1] = "SMOD";  // at offset 0
inline constexpr char MagicV14[ModuleMagicSize + 1] = "FC14";

// True when `module` begins with `magic`.
inline bool HasModuleMagic(const uint8_t* module, const char* magic)
{
    return std::memcmp(module, magic, ModuleMagicSize) == 0;
}

enum : int {

    // 32-bit fields, read as signed.
    SequenceSizeField = 4,  // bytes of the sequence, 13 per entry
    PatternOffsetField = 8,
    PatternSizeField = 12,  // 64 bytes per pattern
    FrequencyOffsetField = 16,
    FrequencySizeField = 20,  // 64 bytes per frequency sequence
    VolumeOffsetField = 24,
    VolumeSizeField = 28,  // 64 bytes per volume sequence
    SampleOffsetField = 32,
    Field36 = 36,  // 1.3: sample data bytes; 1.4: waveform offset; never read

    // Ten sample definitions of three 16-bit fields each.
    SampleDefinitionsField = 40,
    SampleDefinitionSize = 6,
    SampleLengthAt = 0,      // words played once from the start; 0 or 1: empty
    SampleLoopStartAt = 2,   // bytes from the sample's start
    SampleLoopLengthAt = 4,  // words repeated

    WaveLengthsField = 100,  // 1.4 only: one byte per waveform, in words

    HeaderSizeV13 = 100,  // header bytes before the 1.3 sequence
    HeaderSizeV14 = 180,  // header bytes before the 1.4 sequence
};

// ------------------------------------------------- entries and blocks ---

enum : int {
    SequenceEntrySize = 13,
    SequenceVoiceSize = 3,  // pattern, note transpose, sound transpose; voices 0..3 in turn
    SequenceSpeedAt = 12,   // 0: unchanged; 1..255: ticks per row from this entry on
    DefaultSpeed = 3,       // when the first entry's speed is 0

    BlockSize = 64,   // bytes per pattern, frequency sequence and volume sequence
    MaxBlocks = 255,  // counts keep their low 8 bits
    PatternRows = 32,
    RowSize = 2,  // the note byte, then the info byte

    // The head of a volume sequence; its program begins at byte 5.
    VolumeSpeedAt = 0,  // ticks per volume step; 0 acts as 256
    VolumeFrequencySequenceAt = 1,
    VolumeVibratoSpeedAt = 2,
    VolumeVibratoDepthAt = 3,
    VolumeVibratoDelayAt = 4,
    VolumeProgramAt = 5,
};

// The largest song a player holds, and the sound data it keeps: a 1.3
// module's samples must leave room for the built-in waveforms, a 1.4
// module's samples and waveforms are cut after this many bytes.
enum : int {
    SequenceCapacity = 256,    // entries; only a 1.4 module can ask for more
    SampleMemorySize = 81920,  // bytes of sound data
};

// ------------------------------------------------ samples and waveforms ---

enum : int {
    SampleCount = 10,           // samples a module defines
    SampleTailSize = 2,         // bytes after each non-empty sample's sound
    ModuleWaveCount = 80,       // waveforms a 1.4 module defines
    MaxModuleWaveLength = 128,  // words; longer 1.4 lengths count as this
    BuiltInWaveCount = 47,      // the waveforms a 1.3 module plays
    BuiltInWaveBytes = 1344,
    MaxSamplesV13 = SampleMemorySize - BuiltInWaveBytes,  // 80576

    // Sound numbers, as E2 and E4 select them: 0..9 the samples, from 10 on
    // the waveforms (1.3: the built-in ones, 57..63 empty).
    FirstWaveSound = SampleCount,
    SoundNumberCount = 64,
    SoundNumberMask = 0x3F,
};

// Bytes a sample of `length` words takes in the sample data: its sound and
// two further bytes, nothing for an empty one.
inline uint32_t SampleSlotSize(uint32_t length)
{
    return length > 1 ? 2u * length + SampleTailSize : 0u;
}

// The length in words of a 1.4 waveform whose length byte is `lengthByte`.
inline uint32_t ModuleWaveLength(uint8_t lengthByte)
{
    return lengthByte > MaxModuleWaveLength ? uint32_t(MaxModuleWaveLength) : lengthByte;
}

// Bytes a waveform of `length` words takes; waveforms follow one another
// without gaps, and one of a word or less takes nothing.
inline uint32_t WaveSlotSize(uint32_t length) { return length > 1 ? 2u * length : 0u; }

// Waveforms that sound numbers can select: 47 built-in ones (1.3), or the
// first 54 of the module's (1.4).
inline int SelectableWaveCount(bool version14)
{
    return version14 ? SoundNumberCount - FirstWaveSound : BuiltInWaveCount;
}

// ------------------------------------------------------------ counts ---

// Entries in a sequence of `size` bytes: the quotient, kept whole in 1.4 and
// to its low 8 bits in 1.3.
inline int64_t SequenceEntryCount(int32_t size, bool version14)
{
    const int32_t entries = size / SequenceEntrySize;
    return version14 ? entries : (entries & 0xFF);
}

// Patterns, frequency or volume sequences in `size` bytes: 0..255.
inline int32_t BlockCountOf(int32_t size) { return (size / BlockSize) & 0xFF; }

// ------------------------------------------------------ pattern bytes ---

enum : uint8_t {
    PatternEndMark = 0x49,      // note byte: the pattern ends before this row
    NoteMask = 0x7F,            // note byte: 0 starts nothing, 1..127 a note
    InfoInstrumentMask = 0x3F,  // info byte: the instrument number
    InfoPortamentoOff = 0x40,
    InfoPortamentoOn = 0x80,  // the value is the info byte of the following row
};

// ------------------------------------------------- sequence byte codes ---

// Frequency sequence codes; every other byte is a pitch value, relative for
// 0..127 and a fixed note (FixedPitch set) for 128..255.
enum : uint8_t {
    FreqLoop = 0xE0,  // x: go on at byte x & 0x3F of this sequence
    FreqEnd = 0xE1,
    FreqStartSound = 0xE2,   // n: start sound n & 0x3F
    FreqVibrato = 0xE3,      // s d: vibrato speed and depth
    FreqChangeSound = 0xE4,  // n: latch sound n & 0x3F for the next pass
    FreqGoto = 0xE7,         // n: go on with frequency sequence n
    FreqWait = 0xE8,         // t: read nothing for t ticks
    FreqStop = 0xE9,         // x y: stop the voice
    FreqPitchBend = 0xEA,    // s t: pitch bend by s, t times
    FixedPitch = 0x80,
};

// Volume program codes; every other byte is a volume.
enum : uint8_t {
    VolumeLoop = 0xE0,  // x: go on at byte x & 0x3F of the volume sequence
    VolumeEnd = 0xE1,
    VolumeSustain = 0xE8,   // t: rest for t ticks
    VolumeSlide = 0xEA,     // s t: add s to the volume, t times
    LoopTargetMask = 0x3F,  // of the operand of a loop, in both kinds of sequence
};

// Operand bytes of a frequency sequence code, or -1 for a pitch value.
inline int FrequencyCodeOperands(uint8_t code)
{
    switch (code) {
        case FreqEnd:
            return 0;
        case FreqLoop:
        case FreqStartSound:
        case FreqChangeSound:
        case FreqGoto:
        case FreqWait:
            return 1;
        case FreqVibrato:
        case FreqStop:
        case FreqPitchBend:
            return 2;
        default:
            return -1;
    }
}

// ------------------------------------------------- reading the header ---

// Big-endian reads of the format's fields.
uint16_t ReadU16BE(const uint8_t* bytes);
int32_t ReadU32BE(const uint8_t* bytes);  // read as signed

// One sample definition, as the header holds it.
struct SampleDefinition {
    uint16_t length;      // words played once; 0 or 1: empty, takes no room
    uint16_t loopStart;   // bytes from the sample's start
    uint16_t loopLength;  // words repeated; 0 silences the note, 1 repeats nothing
};

// The parts of a module that its header places, in the order they are checked.
enum ModuleBlockIndex : int {
    BlockOfSequence,  // right after the header
    BlockOfPatterns,
    BlockOfFrequencySequences,
    BlockOfVolumeSequences,
    BlockOfSamples,    // up to the end of the last sample's sound
    BlockOfWaveforms,  // 1.4: right after the sample data; empty in 1.3
    ModuleBlockCount,
};

// Where one part lies and how many of its bytes the player reads: a part of
// 0 bytes (or fewer) reads nothing and may lie anywhere.
struct ModuleBlock {
    const char* name;  // for messages: "pattern data"
    int64_t offset;
    int64_t bytes;
};

// What a module's header says and what the player makes of it.
struct ModuleHeader {
    bool version14;      // "FC14"; false for "SMOD"
    int32_t headerSize;  // HeaderSizeV13 or HeaderSizeV14: where the sequence begins

    // The fields as the module holds them.
    int32_t sequenceSize;
    int32_t patternSize;
    int32_t frequencySequenceSize;
    int32_t volumeSequenceSize;
    int32_t field36;
    SampleDefinition samples[SampleCount];
    uint8_t waveLengths[ModuleWaveCount];  // 1.4: the length bytes; all 0 in 1.3

    // The counts by the version's rules.
    int64_t sequenceCount;           // 1.3: 0..255; 1.4: size / 13 taken whole
    int32_t patternCount;            // 0..255
    int32_t frequencySequenceCount;  // 0..255
    int32_t volumeSequenceCount;     // 0..255

    // The sound data.
    uint32_t sampleDataSize;     // bytes of the samples by the layout rule (SampleSlotSize)
    uint32_t sampleSoundExtent;  // bytes up to the end of the last sample's sound
    uint32_t waveDataSize;       // 1.4: bytes of the waveforms; 0 in 1.3

    ModuleBlock blocks[ModuleBlockCount];
};

// The kinds of fault ReadModuleHeader finds, for callers that tell them
// apart in code.
enum ModuleFault : int {
    ModuleFaultNone = 0,
    ModuleFaultNotModule,  // no magic, or fewer than four bytes
    ModuleFaultCut,        // the module ends before its header or a block it places
    ModuleFaultLayout,     // a header the player cannot hold: a count or an offset out of range
};

// What is wrong with a module that is refused; `text` is one line without
// a trailing newline, empty when nothing is wrong; `fault` its kind.
struct ModuleProblem {
    char text[200];
    ModuleFault fault;
};

// Reads the whole header of a module of the given version at `module`,
// which must hold at least the version's header size; checks nothing.
void ReadModuleHeaderFields(const uint8_t* module, bool version14, ModuleHeader* header);

// Reads the header of the `size` bytes at `module` and checks them: the
// magic, a whole header, a sequence of 0..256 entries, 1.3 samples that leave
// room for the built-in waveforms, and every block of the table inside the
// module. Returns 0 when well-formed, 1 for an unknown magic (or fewer than
// four bytes), 2 for any other fault; `problem` (may be null) then says which.
// *header is cleared first; once the magic is known its version and header
// size are set, and once the whole header lies inside the module everything,
// even when a block is at fault.
int ReadModuleHeader(const uint8_t* module, size_t size, ModuleHeader* header,
                     ModuleProblem* problem);
