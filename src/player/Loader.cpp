// Reading a Future Composer 1.3 or 1.4 module into the song tables, and the
// check that a module of known size is well-formed.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "player/Player.h"
#include "player/SongTables.h"

SongTables songTables;

uint16_t ReadU16BE(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

int32_t ReadU32BE(const uint8_t* bytes)
{
    uint32_t value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                     (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    return static_cast<int32_t>(value);
}

namespace {

// A module image and, when it is known, its size. Copies out of a sized image
// take the bytes that lie inside it and zeros for the rest, so nothing is
// ever read outside it; an image of unknown size is trusted to be complete.
struct ModuleImageView {
    const uint8_t* bytes;
    size_t size;   // meaningful only when `sized`
    bool sized;

    void Copy(void* destination, int64_t offset, int64_t count) const
    {
        if (count <= 0) return;
        uint8_t* out = static_cast<uint8_t*>(destination);
        if (!sized) {
            std::memcpy(out, bytes + offset, size_t(count));
            return;
        }
        for (int64_t i = 0; i < count; ++i) {
            int64_t at = offset + i;
            out[i] = (at >= 0 && at < int64_t(size)) ? bytes[at] : 0;
        }
    }
};

// The counts of the four areas, as the version's rules reduce them.
struct ModuleCounts {
    int64_t sequence;             // 1.3: 0..255; 1.4: size / 13 taken whole
    int32_t patterns;             // 0..255
    int32_t frequencySequences;   // 0..255
    int32_t volumeSequences;      // 0..255
};

ModuleCounts ReadCounts(const uint8_t* m, bool version14)
{
    ModuleCounts c;
    int32_t entries = ReadU32BE(m + 4) / SequenceEntrySize;
    c.sequence = version14 ? entries : (entries & 0xFF);
    c.patterns = (ReadU32BE(m + 12) / BlockSize) & 0xFF;
    c.frequencySequences = (ReadU32BE(m + 20) / BlockSize) & 0xFF;
    c.volumeSequences = (ReadU32BE(m + 28) / BlockSize) & 0xFF;
    return c;
}

// Bytes the ten samples take in the sample data by the layout rule: for each
// sample longer than one word its sound and two further bytes.
uint32_t SampleDataSize(const uint8_t* m)
{
    uint32_t r = 0;
    for (int i = 0; i < SampleCount; ++i) {
        uint16_t length = ReadU16BE(m + 40 + 6 * i);
        if (length > 1) r += 2u * length + 2u;
    }
    return r;
}

// Bytes up to the end of the last sample's sound, the two bytes after it not
// counted: how much of the sample data must lie inside the module.
uint32_t SampleSoundExtent(const uint8_t* m)
{
    uint32_t r = 0, extent = 0;
    for (int i = 0; i < SampleCount; ++i) {
        uint16_t length = ReadU16BE(m + 40 + 6 * i);
        if (length > 1) {
            extent = r + 2u * length;
            r += 2u * length + 2u;
        }
    }
    return extent;
}

uint32_t ModuleWaveLength(const uint8_t* m, int k)
{
    uint32_t length = m[100 + k];
    return length > MaxModuleWaveLength ? uint32_t(MaxModuleWaveLength) : length;
}

uint32_t ModuleWaveDataSize(const uint8_t* m)
{
    uint32_t r = 0;
    for (int k = 0; k < ModuleWaveCount; ++k) {
        uint32_t length = ModuleWaveLength(m, k);
        if (length > 1) r += 2u * length;
    }
    return r;
}

int LoadModuleImage(const ModuleImageView& image, bool version14)
{
    SongTables& t = songTables;
    const uint8_t* m = image.bytes;
    ModuleCounts counts = ReadCounts(m, version14);

    t.isVersion13 = version14 ? 0 : 1;
    // The table holds 256 entries; a module that asks for more (only an
    // unchecked 1.4 one can) is cut there, and a negative size reads nothing.
    int64_t entries = counts.sequence;
    if (entries < 0) entries = 0;
    if (entries > SequenceCapacity) entries = SequenceCapacity;
    t.sequenceCount = int32_t(entries);
    t.patternCount = counts.patterns;
    t.frequencySequenceCount = counts.frequencySequences;
    t.volumeSequenceCount = counts.volumeSequences;

    t.volumeSequences[SilentBlock * BlockSize] = 0xE1;
    t.frequencySequences[SilentBlock * BlockSize] = 0xE1;

    image.Copy(t.sequenceTable, version14 ? HeaderSizeV14 : HeaderSizeV13,
               int64_t(t.sequenceCount) * SequenceEntrySize);
    image.Copy(t.patterns, ReadU32BE(m + 8), int64_t(t.patternCount) * BlockSize);
    image.Copy(t.frequencySequences, ReadU32BE(m + 16),
               int64_t(t.frequencySequenceCount) * BlockSize);
    image.Copy(t.volumeSequences, ReadU32BE(m + 24), int64_t(t.volumeSequenceCount) * BlockSize);

    uint32_t r = 0;
    for (int i = 0; i < SampleCount; ++i) {
        SampleEntry& e = t.sampleDirectory[i];
        e.offset = r;
        e.length = ReadU16BE(m + 40 + 6 * i);
        e.loopStart = ReadU16BE(m + 42 + 6 * i);
        e.loopLength = ReadU16BE(m + 44 + 6 * i);
        if (e.length > 1) r += 2u * e.length + 2u;
    }
    const uint32_t sampleBytes = r;
    const int32_t sampleOffset = ReadU32BE(m + 32);

    if (!version14) {
        for (int k = 0; k < BuiltInWaveCount; ++k) {
            SampleEntry& e = t.sampleDirectory[SampleCount + k];
            e.offset = r;
            e.length = BuiltInWaveLengths[k];
            e.loopStart = 0;
            e.loopLength = BuiltInWaveLengths[k];
            r += 2u * BuiltInWaveLengths[k];
        }
        // Samples and built-in waveforms together fit in a well-formed
        // module; an unchecked one with more is cut at the memory's end.
        uint32_t copied = sampleBytes < uint32_t(SampleMemorySize) ? sampleBytes
                                                                    : uint32_t(SampleMemorySize);
        image.Copy(t.sampleMemory, sampleOffset, copied);
        uint32_t room = uint32_t(SampleMemorySize) - copied;
        uint32_t waves = room < uint32_t(BuiltInWaveBytes) ? room : uint32_t(BuiltInWaveBytes);
        std::memcpy(t.sampleMemory + copied, BuiltInWaveforms, waves);
    } else {
        for (int k = 0; k < ModuleWaveCount; ++k) {
            SampleEntry& e = t.sampleDirectory[SampleCount + k];
            uint16_t length = static_cast<uint16_t>(ModuleWaveLength(m, k));
            e.offset = r;
            e.length = length;
            e.loopStart = 0;
            e.loopLength = length;
            if (length > 1) r += 2u * length;
        }
        uint32_t total = r > uint32_t(SampleMemorySize) ? uint32_t(SampleMemorySize) : r;
        image.Copy(t.sampleMemory, sampleOffset, total);
    }

    t.speed = 3;
    t.speedCounter = 1;
    if (t.sequenceTable[0].speed != 0) t.speed = t.sequenceTable[0].speed;
    t.songPosition = t.sequenceCount;
    t.rowEndCount = 0;

    ResetVoiceStates();
    t.moduleLoaded = 1;
    return 0;
}

bool IsMagic(const uint8_t* m, const char* magic)
{
    return std::memcmp(m, magic, 4) == 0;
}

void SetProblem(ModuleProblem* problem, const char* format, ...)
{
    if (!problem) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(problem->text, sizeof problem->text, format, args);
    va_end(args);
}

// A block of `bytes` bytes at `offset` must lie inside the image; an empty
// block reads nothing and may be anywhere.
bool BlockFits(const char* name, int64_t offset, int64_t bytes, size_t size, ModuleProblem* problem)
{
    if (bytes <= 0) return true;
    if (offset < 0) {
        SetProblem(problem, "%s at offset %lld (%lld bytes) begins before the start of the module",
                   name, static_cast<long long>(offset), static_cast<long long>(bytes));
        return false;
    }
    if (offset + bytes > int64_t(size)) {
        SetProblem(problem, "%s at offset %lld (%lld bytes) ends past the end of the %llu-byte module",
                   name, static_cast<long long>(offset), static_cast<long long>(bytes),
                   static_cast<unsigned long long>(size));
        return false;
    }
    return true;
}

}  // namespace

void ResetVoiceStates()
{
    SongTables& t = songTables;
    for (VoiceState& v : t.voices) {
        v = VoiceState{};
        v.patternPos = 64;
        v.volumeSpeed = 1;
        v.volumeCounter = 1;
        v.volumeSeq = t.volumeSequences + SilentBlock * BlockSize;
        v.freqSeq = t.frequencySequences + SilentBlock * BlockSize;
    }
}

int LoadModuleV13(const uint8_t* module)
{
    return LoadModuleImage(ModuleImageView{module, 0, false}, false);
}

int LoadModuleV14(const uint8_t* module)
{
    return LoadModuleImage(ModuleImageView{module, 0, false}, true);
}

int PlayerLoadModule(const uint8_t* module)
{
    if (IsMagic(module, "FC14")) return LoadModuleV14(module);
    if (IsMagic(module, "SMOD")) return LoadModuleV13(module);
    return 1;
}

int CheckModuleImage(const uint8_t* module, size_t size, ModuleProblem* problem)
{
    if (problem) problem->text[0] = '\0';
    if (!module || size < 4) {
        SetProblem(problem, "%llu bytes, too short for a module",
                   static_cast<unsigned long long>(module ? size : 0));
        return 1;
    }
    bool version14 = IsMagic(module, "FC14");
    if (!version14 && !IsMagic(module, "SMOD")) {
        char shown[5];
        for (int i = 0; i < 4; ++i) {
            shown[i] = (module[i] >= 0x20 && module[i] < 0x7F) ? char(module[i]) : '?';
        }
        shown[4] = '\0';
        SetProblem(problem, "not a Future Composer module (magic \"%s\", not \"SMOD\" or \"FC14\")",
                   shown);
        return 1;
    }
    const int header = version14 ? HeaderSizeV14 : HeaderSizeV13;
    if (size < size_t(header)) {
        SetProblem(problem, "the %llu-byte module is shorter than its %d-byte header",
                   static_cast<unsigned long long>(size), header);
        return 2;
    }
    const uint8_t* m = module;
    ModuleCounts counts = ReadCounts(m, version14);
    if (counts.sequence < 0) {
        SetProblem(problem, "sequence size %d is negative", ReadU32BE(m + 4));
        return 2;
    }
    if (counts.sequence > SequenceCapacity) {
        SetProblem(problem, "sequence of %lld entries is more than the %d the player holds",
                   static_cast<long long>(counts.sequence), int(SequenceCapacity));
        return 2;
    }
    if (!BlockFits("sequence", header, counts.sequence * SequenceEntrySize, size, problem) ||
        !BlockFits("pattern data", ReadU32BE(m + 8), int64_t(counts.patterns) * BlockSize, size,
                   problem) ||
        !BlockFits("frequency sequences", ReadU32BE(m + 16),
                   int64_t(counts.frequencySequences) * BlockSize, size, problem) ||
        !BlockFits("volume sequences", ReadU32BE(m + 24),
                   int64_t(counts.volumeSequences) * BlockSize, size, problem)) {
        return 2;
    }
    const uint32_t sampleBytes = SampleDataSize(m);
    if (!version14 && sampleBytes > uint32_t(MaxSamplesV13)) {
        SetProblem(problem,
                   "samples take %u bytes, more than the %d that fit beside the built-in waveforms",
                   sampleBytes, int(MaxSamplesV13));
        return 2;
    }
    const int64_t sampleOffset = ReadU32BE(m + 32);
    if (!BlockFits("sample data", sampleOffset, SampleSoundExtent(m), size, problem)) return 2;
    if (version14 &&
        !BlockFits("waveform data", sampleOffset + sampleBytes, ModuleWaveDataSize(m), size,
                   problem)) {
        return 2;
    }
    return 0;
}

int PlayerLoadModuleChecked(const uint8_t* module, size_t size, ModuleProblem* problem)
{
    int result = CheckModuleImage(module, size, problem);
    if (result != 0) return result;
    return LoadModuleImage(ModuleImageView{module, size, true}, IsMagic(module, "FC14"));
}
