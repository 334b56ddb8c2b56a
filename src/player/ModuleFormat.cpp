// Reading and checking a module's header and its table of blocks.
#include "player/ModuleFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Turns the raw header bytes of a module into a ModuleHeader and decides whether the module is
// well-formed. ReadModuleHeader checks the magic and the header's length before
// ReadModuleHeaderFields decodes anything, then tests the resulting counts and block table against
// the module's size. The loader also calls the field reader directly when the size is unknown, so
// that function judges nothing itself. The first fault found ends the check, and its description
// goes into the caller's ModuleProblem.
uint16_t ReadU16BE(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

int32_t ReadU32BE(const uint8_t* bytes)
{
    // The bytes are widened to unsigned first, since a top byte of 0x80 or more shifted by 24
    // would not fit an int. FF FF FF FC gives -4.
    uint32_t value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                     (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    return static_cast<int32_t>(value);
}

namespace {

void SetProblem(ModuleProblem* problem, ModuleFault fault, const char* format, ...)
{
    // Callers may pass null when only the return code matters. Text longer than the buffer is cut,
    // still terminated.
    if (!problem) return;
    problem->fault = fault;
    va_list args;
    va_start(args, format);
    std::vsnprintf(problem->text, sizeof problem->text, format, args);
    va_end(args);
}

// A block must lie inside the module; an empty one reads nothing and may be
// anywhere.
bool BlockFits(const ModuleBlock& block, size_t size, ModuleProblem* problem)
{
    if (block.bytes <= 0) return true;
    // A negative offset needs its own test: 64 bytes at -4 end at 60, which the end test below
    // would accept.
    if (block.offset < 0) {
        SetProblem(problem, ModuleFaultLayout,
                   "%s at offset %lld (%lld bytes) begins before the start of the module",
                   block.name, static_cast<long long>(block.offset),
                   static_cast<long long>(block.bytes));
        return false;
    }
    // The sum is 64-bit, so a large offset cannot wrap round. A block that ends exactly at the
    // module's last byte fits.
    if (block.offset + block.bytes > int64_t(size)) {
        SetProblem(problem, ModuleFaultCut,
                   "%s at offset %lld (%lld bytes) ends past the end of the %llu-byte module",
                   block.name, static_cast<long long>(block.offset),
                   static_cast<long long>(block.bytes), static_cast<unsigned long long>(size));
        return false;
    }
    return true;
}

}  // namespace

void ReadModuleHeaderFields(const uint8_t* m, bool version14, ModuleHeader* h)
{
    h->version14 = version14;
    h->headerSize = version14 ? HeaderSizeV14 : HeaderSizeV13;
    h->sequenceSize = ReadU32BE(m + SequenceSizeField);
    h->patternSize = ReadU32BE(m + PatternSizeField);
    h->frequencySequenceSize = ReadU32BE(m + FrequencySizeField);
    h->volumeSequenceSize = ReadU32BE(m + VolumeSizeField);
    h->field36 = ReadU32BE(m + Field36);

    // A sequence of 3341 bytes makes 257 entries in 1.4 but 1 in 1.3, where only the low 8 bits
    // count.
    h->sequenceCount = SequenceEntryCount(h->sequenceSize, version14);
    h->patternCount = BlockCountOf(h->patternSize);
    h->frequencySequenceCount = BlockCountOf(h->frequencySequenceSize);
    h->volumeSequenceCount = BlockCountOf(h->volumeSequenceSize);

    // r runs over whole slots, while extent stops at the end of the last non-empty sample's sound.
    // Lengths 3, 0 and 5 give r = 20 and extent = 18, so a module may lack the final two tail
    // bytes.
    uint32_t r = 0, extent = 0;
    for (int i = 0; i < SampleCount; ++i) {
        const uint8_t* d = m + SampleDefinitionsField + SampleDefinitionSize * i;
        SampleDefinition& s = h->samples[i];
        s.length = ReadU16BE(d + SampleLengthAt);
        s.loopStart = ReadU16BE(d + SampleLoopStartAt);
        s.loopLength = ReadU16BE(d + SampleLoopLengthAt);
        if (s.length > 1) extent = r + 2u * s.length;
        r += SampleSlotSize(s.length);
    }
    h->sampleDataSize = r;
    h->sampleSoundExtent = extent;

    uint32_t waves = 0;
    for (int k = 0; k < ModuleWaveCount; ++k) {
        // A 1.3 header ends where the 1.4 lengths would begin.
        h->waveLengths[k] = version14 ? m[WaveLengthsField + k] : 0;
        // A length byte of 200 counts as 128 words and adds 256 bytes; 0 and 1 add nothing.
        waves += WaveSlotSize(ModuleWaveLength(h->waveLengths[k]));
    }
    h->waveDataSize = waves;

    const int64_t sampleOffset = ReadU32BE(m + SampleOffsetField);
    h->blocks[BlockOfSequence] = {"sequence", h->headerSize, h->sequenceCount * SequenceEntrySize};
    h->blocks[BlockOfPatterns] = {"pattern data", ReadU32BE(m + PatternOffsetField),
                                  int64_t(h->patternCount) * BlockSize};
    h->blocks[BlockOfFrequencySequences] = {"frequency sequences",
                                            ReadU32BE(m + FrequencyOffsetField),
                                            int64_t(h->frequencySequenceCount) * BlockSize};
    h->blocks[BlockOfVolumeSequences] = {"volume sequences", ReadU32BE(m + VolumeOffsetField),
                                         int64_t(h->volumeSequenceCount) * BlockSize};
    h->blocks[BlockOfSamples] = {"sample data", sampleOffset, h->sampleSoundExtent};
    // The waveforms' place follows from the full sample size, last tail included, not from
    // field36. The sum is 64-bit because sampleOffset is.
    h->blocks[BlockOfWaveforms] = {"waveform data", sampleOffset + h->sampleDataSize,
                                   h->waveDataSize};
}

int ReadModuleHeader(const uint8_t* module, size_t size, ModuleHeader* header,
                     ModuleProblem* problem)
{
    std::memset(header, 0, sizeof *header);
    if (problem) {
        problem->text[0] = '\0';
        problem->fault = ModuleFaultNone;
    }
    // Must come before the magic test, which reads four bytes.
    if (!module || size < size_t(ModuleMagicSize)) {
        SetProblem(problem, ModuleFaultNotModule, "%llu bytes, too short for a module",
                   static_cast<unsigned long long>(module ? size : 0));
        return 1;
    }
    const bool version14 = HasModuleMagic(module, MagicV14);
    if (!version14 && !HasModuleMagic(module, MagicV13)) {
        char shown[ModuleMagicSize + 1];
        for (int i = 0; i < ModuleMagicSize; ++i) {
            shown[i] = (module[i] >= 0x20 && module[i] < 0x7F) ? char(module[i]) : '?';
        }
        shown[ModuleMagicSize] = '\0';
        SetProblem(problem, ModuleFaultNotModule,
                   "not a Future Composer module (magic \"%s\", not \"SMOD\" or \"FC14\")", shown);
        return 1;
    }
    header->version14 = version14;
    header->headerSize = version14 ? HeaderSizeV14 : HeaderSizeV13;
    // The field reader goes up to the header's last byte, so a shorter module has to be refused
    // before it runs.
    if (size < size_t(header->headerSize)) {
        SetProblem(problem, ModuleFaultCut,
                   "the %llu-byte module is shorter than its %d-byte header",
                   static_cast<unsigned long long>(size), int(header->headerSize));
        return 2;
    }
    ReadModuleHeaderFields(module, version14, header);

    // Only 1.4 gets here with a negative count: a size of -26 gives -2. A size of -5 divides to 0
    // and passes as an empty sequence.
    if (header->sequenceCount < 0) {
        SetProblem(problem, ModuleFaultLayout, "sequence size %d is negative",
                   int(header->sequenceSize));
        return 2;
    }
    if (header->sequenceCount > SequenceCapacity) {
        SetProblem(problem, ModuleFaultLayout,
                   "sequence of %lld entries is more than the %d the player holds",
                   static_cast<long long>(header->sequenceCount), int(SequenceCapacity));
        return 2;
    }
    // Relies on the enum order, from the sequence to the volume sequences; the first block that
    // does not fit is the one reported.
    for (int b = BlockOfSequence; b <= BlockOfVolumeSequences; ++b) {
        if (!BlockFits(header->blocks[b], size, problem)) return 2;
    }
    // Compares whole slots, tails included, because the loader places the built-in waveforms
    // straight after them. Coming before the sample block's fit test, it reports a layout fault
    // even when the module is also cut short.
    if (!version14 && header->sampleDataSize > uint32_t(MaxSamplesV13)) {
        SetProblem(problem, ModuleFaultLayout,
                   "samples take %u bytes, more than the %d that fit beside the built-in waveforms",
                   unsigned(header->sampleDataSize), int(MaxSamplesV13));
        return 2;
    }
    if (!BlockFits(header->blocks[BlockOfSamples], size, problem) ||
        !BlockFits(header->blocks[BlockOfWaveforms], size, problem)) {
        return 2;
    }
    return 0;
}
