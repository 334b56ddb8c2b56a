// Reading a Future Composer 1.3 or 1.4 module into the song tables: trusted
// to be complete, or checked against its known size first.
#include <cstring>

#include "player/Player.h"
#include "player/SongTables.h"

namespace {

// A module image and, when it is known, its size. Copies out of a sized image
// take the bytes that lie inside it and zeros for the rest, so nothing is
// ever read outside it; an image of unknown size is trusted to be complete.
struct ModuleImageView {
    const uint8_t* bytes;
    size_t size;  // meaningful only when `sized`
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

void CopyBlock(const ModuleImageView& image, const ModuleHeader& h, int block, void* destination)
{
    image.Copy(destination, h.blocks[block].offset, h.blocks[block].bytes);
}

int LoadModuleImage(SongTables& t, const ModuleImageView& image, const ModuleHeader& h)
{
    t.isVersion13 = h.version14 ? 0 : 1;
    // The table holds 256 entries; a module that asks for more (only an
    // unchecked 1.4 one can) is cut there, and a negative size reads nothing.
    int64_t entries = h.sequenceCount;
    if (entries < 0) entries = 0;
    if (entries > SequenceCapacity) entries = SequenceCapacity;
    t.sequenceCount = int32_t(entries);
    t.patternCount = h.patternCount;
    t.frequencySequenceCount = h.frequencySequenceCount;
    t.volumeSequenceCount = h.volumeSequenceCount;

    t.volumeSequences[SilentBlock * BlockSize] = VolumeEnd;
    t.frequencySequences[SilentBlock * BlockSize] = FreqEnd;

    image.Copy(t.sequenceTable, h.blocks[BlockOfSequence].offset,
               int64_t(t.sequenceCount) * SequenceEntrySize);
    CopyBlock(image, h, BlockOfPatterns, t.patterns);
    CopyBlock(image, h, BlockOfFrequencySequences, t.frequencySequences);
    CopyBlock(image, h, BlockOfVolumeSequences, t.volumeSequences);

    uint32_t r = 0;
    for (int i = 0; i < SampleCount; ++i) {
        SampleEntry& e = t.sampleDirectory[i];
        e.offset = r;
        e.length = h.samples[i].length;
        e.loopStart = h.samples[i].loopStart;
        e.loopLength = h.samples[i].loopLength;
        r += SampleSlotSize(e.length);
    }
    const uint32_t sampleBytes = r;
    const int64_t sampleOffset = h.blocks[BlockOfSamples].offset;

    if (!h.version14) {
        for (int k = 0; k < BuiltInWaveCount; ++k) {
            SampleEntry& e = t.sampleDirectory[FirstWaveSound + k];
            e.offset = r;
            e.length = BuiltInWaveLengths[k];
            e.loopStart = 0;
            e.loopLength = BuiltInWaveLengths[k];
            r += 2u * BuiltInWaveLengths[k];
        }
        // Samples and built-in waveforms together fit in a well-formed
        // module; an unchecked one with more is cut at the memory's end.
        uint32_t copied =
            sampleBytes < uint32_t(SampleMemorySize) ? sampleBytes : uint32_t(SampleMemorySize);
        image.Copy(t.sampleMemory, sampleOffset, copied);
        uint32_t room = uint32_t(SampleMemorySize) - copied;
        uint32_t waves = room < uint32_t(BuiltInWaveBytes) ? room : uint32_t(BuiltInWaveBytes);
        std::memcpy(t.sampleMemory + copied, BuiltInWaveforms, waves);
    } else {
        for (int k = 0; k < ModuleWaveCount; ++k) {
            SampleEntry& e = t.sampleDirectory[FirstWaveSound + k];
            uint16_t length = static_cast<uint16_t>(ModuleWaveLength(h.waveLengths[k]));
            e.offset = r;
            e.length = length;
            e.loopStart = 0;
            e.loopLength = length;
            r += WaveSlotSize(length);
        }
        uint32_t total = r > uint32_t(SampleMemorySize) ? uint32_t(SampleMemorySize) : r;
        image.Copy(t.sampleMemory, sampleOffset, total);
    }

    t.speed = DefaultSpeed;
    t.speedCounter = 1;
    if (t.sequenceTable[0].speed != 0) t.speed = t.sequenceTable[0].speed;
    t.songPosition = t.sequenceCount;
    t.rowEndCount = 0;

    ResetVoiceStates(&t);
    t.moduleLoaded = 1;
    return 0;
}

int LoadTrustedModule(Player* player, const uint8_t* module, bool version14)
{
    ModuleHeader h;
    ReadModuleHeaderFields(module, version14, &h);
    return LoadModuleImage(player->songTables, ModuleImageView{module, 0, false}, h);
}

}  // namespace

void ResetVoiceStates(SongTables* tables)
{
    SongTables& t = *tables;
    for (VoiceState& v : t.voices) {
        v = VoiceState{};
        v.patternPos = BlockSize;
        v.volumeSpeed = 1;
        v.volumeCounter = 1;
        v.volumeSeq = t.volumeSequences + SilentBlock * BlockSize;
        v.freqSeq = t.frequencySequences + SilentBlock * BlockSize;
    }
}

int LoadModuleV13(Player* player, const uint8_t* module)
{
    return LoadTrustedModule(player, module, false);
}

int LoadModuleV14(Player* player, const uint8_t* module)
{
    return LoadTrustedModule(player, module, true);
}

int PlayerLoadModule(Player* player, const uint8_t* module)
{
    if (HasModuleMagic(module, MagicV14)) return LoadModuleV14(player, module);
    if (HasModuleMagic(module, MagicV13)) return LoadModuleV13(player, module);
    return 1;
}

int CheckModuleImage(const uint8_t* module, size_t size, ModuleProblem* problem)
{
    ModuleHeader h;
    return ReadModuleHeader(module, size, &h, problem);
}

int PlayerLoadModuleChecked(Player* player, const uint8_t* module, size_t size,
                            ModuleProblem* problem)
{
    ModuleHeader h;
    int result = ReadModuleHeader(module, size, &h, problem);
    if (result != 0) return result;
    return PlayerLoadModuleWithHeader(player, module, size, h);
}

int PlayerLoadModuleWithHeader(Player* player, const uint8_t* module, size_t size,
                               const ModuleHeader& header)
{
    return LoadModuleImage(player->songTables, ModuleImageView{module, size, true}, header);
}
