// The module laid out: the header's sizes and offsets, then every block,
// sample and waveform in its place, two things on one byte only if they agree.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "common/ByteOrder.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "fcasm/AsmState.h"
#include "fcasm/FcAsm.h"
#include "fcasm/FcGen.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fcasm/SampleWav.h"
#include "player/ModuleFormat.h"

namespace fcasm_internal {

// The module image with a record of which bytes hold data, so that two
// things placed on the same byte must agree.
class Image {
public:
    explicit Image(size_t limit) : limit_(limit) {}

    // Nothing is written until the range checks pass, but an overlap is found byte by byte, after
    // earlier bytes have gone in. Fail throws, so the image is then abandoned. An empty item
    // returns before the checks and may therefore have any offset.
    void Put(int64_t offset, const uint8_t* data, size_t n, const Loc& loc, const std::string& what)
    {
        if (n == 0) return;
        if (offset < 0)
            Fail(loc, what + " would begin at byte " + std::to_string(offset) +
                          ", before the start of the module");
        // This comes before the resize, so a huge offset from the source ends in an error and not
        // in a huge allocation. The offset is known not to be negative here, which makes the
        // unsigned sum exact.
        if (uint64_t(offset) + n > limit_)
            Fail(loc, what + " would end at byte " + std::to_string(uint64_t(offset) + n) +
                          ", beyond the largest module of " + std::to_string(limit_) + " bytes");
        size_t end = size_t(offset) + n;
        // The image only grows. Bytes skipped over become zeros with no placed mark, so a later
        // item may still fill such a gap with other values.
        if (bytes_.size() < end) {
            bytes_.resize(end, 0);
            placed_.resize(end, 0);
        }
        for (size_t i = 0; i < n; ++i) {
            size_t at = size_t(offset) + i;
            if (placed_[at] && bytes_[at] != data[i]) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "0x%zX", at);
                Fail(loc,
                     what + " overlaps other data at offset " + buf + " with a different byte");
            }
            bytes_[at] = data[i];
            placed_[at] = 1;
        }
    }

    // Gives the bytes themselves, so that Build can resize them and swap them out. The marks in
    // placed_ don't follow such a change, so no Put may come after it.
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    size_t limit_;
    std::vector<uint8_t> bytes_;
    // One mark for each byte of bytes_, always of the same length. It tells a zero that was placed
    // from a zero that is only a gap.
    std::vector<uint8_t> placed_;
};

// The check also covers sizes worked out from the counts, so a module with more blocks than its
// size field can express is refused even when the source gives no size.
void Assembler::SizeFields(int64_t sizes[4]) const
{
    const int64_t counts[4] = {int64_t(entries_.size()), int64_t(patterns_.size()),
                               int64_t(freqSeqs_.size()), int64_t(volSeqs_.size())};
    static const char* const sizeNames[4] = {"sequence", "patterns", "freqseqs", "volseqs"};
    static const char* const unitNames[4] = {"entries", "patterns", "frequency sequences",
                                             "volume sequences"};
    for (int k = 0; k < 4; ++k) {
        const int64_t unit = k == 0 ? SequenceEntrySize : BlockSize;
        sizes[k] = layout_.size[k] ? *layout_.size[k] : counts[k] * unit;
        // What the player counts in a field of that size.
        const int32_t field = int32_t(sizes[k]);
        const int64_t count = k == 0 ? SequenceEntryCount(field, !isV13_) : BlockCountOf(field);
        if (count != counts[k])
            Fail(layout_.sizeLoc[k], "size " + std::string(sizeNames[k]) + " " +
                                         std::to_string(sizes[k]) + " gives " +
                                         std::to_string(count) + " " + unitNames[k] + ", but " +
                                         std::to_string(counts[k]) + " are defined");
    }
}

// Lengths count 16-bit words: a sample of length 100 takes 200 bytes, plus its tail unless the
// layout is packed. Lengths 0 and 1 take no room at all. PlaceSounds must skip the same samples,
// or the regions after them would not begin where the samples end.
void Assembler::SoundDataSizes(int64_t* sampleSize, int64_t* waveSize) const
{
    if (layout_.packed)
        for (const SoundDef& d : samples_)
            if (d.hasTail)
                Fail(d.loc, "a 'packed' layout has no tail bytes, but this sample gives 'tail'");
    *sampleSize = 0;
    *waveSize = 0;
    for (const SoundDef& d : samples_)
        if (d.defined && *d.length > 1)
            *sampleSize += 2 * *d.length + (layout_.packed ? 0 : SampleTailSize);
    for (const SoundDef& d : waves_)
        if (d.defined) *waveSize += WaveSlotSize(ModuleWaveLength(uint8_t(*d.length)));
}

void Assembler::RegionOffsets(const Placement& p, int64_t offsets[kRegionCount]) const
{
    const Loc top{1, 1};
    int64_t end = p.headerSize + p.sizes[0];
    const int64_t regionSizes[kRegionCount] = {p.sizes[1], p.sizes[2], p.sizes[3], p.sampleSize,
                                               p.waveSize};
    for (int r = 0; r < kRegionCount; ++r) {
        // A given offset also moves the regions after it. If the patterns start at 1000 and take
        // 128 bytes, the frequency sequences start at 1128; if those are given offset 2000
        // instead, the volume sequences follow on from 2000. Regions may overlap here, as
        // Image::Put judges that byte by byte.
        offsets[r] = layout_.offset[r] ? *layout_.offset[r] : end;
        end = offsets[r] + regionSizes[r];
    }
    // An offset fits when it survives being stored in 32 bits and read back signed: 0x80000000
    // would come back as -2147483648. The waveform offset matters only in a V14 module, and not
    // when field36 is given and there is no waveform data.
    for (int r = 0; r < kRegionCount; ++r)
        if (offsets[r] != HeaderValue(offsets[r]) &&
            (r < kWaveforms || (!isV13_ && (!layout_.field36 || p.waveSize > 0))))
            Fail(layout_.offset[r] ? layout_.offsetLoc[r] : top,
                 std::string("the offset of ") + kRegionNames[r] + " (" +
                     std::to_string(offsets[r]) + ") does not fit the header");
}

// Needs every member of the Placement filled in. The buffer starts as zeros, and an undefined
// sample or waveform keeps its numbered slot with those zeros, so the later ones don't move up.
std::vector<uint8_t> Assembler::HeaderBytes(const Placement& p) const
{
    std::vector<uint8_t> header(size_t(p.headerSize), 0);
    std::copy_n(isV13_ ? MagicV13 : MagicV14, ModuleMagicSize, header.begin());
    PutU32BE(&header[SequenceSizeField], uint32_t(p.sizes[0]));
    PutU32BE(&header[PatternOffsetField], uint32_t(p.offsets[kPatterns]));
    PutU32BE(&header[PatternSizeField], uint32_t(p.sizes[1]));
    PutU32BE(&header[FrequencyOffsetField], uint32_t(p.offsets[kFreqSeqs]));
    PutU32BE(&header[FrequencySizeField], uint32_t(p.sizes[2]));
    PutU32BE(&header[VolumeOffsetField], uint32_t(p.offsets[kVolSeqs]));
    PutU32BE(&header[VolumeSizeField], uint32_t(p.sizes[3]));
    PutU32BE(&header[SampleOffsetField], uint32_t(p.offsets[kSamples]));
    PutU32BE(&header[Field36], uint32_t(p.field36));
    for (size_t i = 0; i < samples_.size(); ++i) {
        const SoundDef& d = samples_[i];
        if (!d.defined) continue;
        uint8_t* definition = &header[SampleDefinitionsField + SampleDefinitionSize * i];
        PutU16BE(definition + SampleLengthAt, uint32_t(*d.length));
        PutU16BE(definition + SampleLoopStartAt, uint32_t(d.loopStart));
        PutU16BE(definition + SampleLoopLengthAt, uint32_t(d.loopLength));
    }
    if (!isV13_)
        for (size_t k = 0; k < waves_.size(); ++k)
            if (waves_[k].defined) header[WaveLengthsField + k] = uint8_t(*waves_[k].length);
    return header;
}

void Assembler::PlaceBlocks(const Placement& p, Image* image) const
{
    const Loc top{1, 1};
    for (size_t i = 0; i < entries_.size(); ++i)
        image->Put(p.headerSize + SequenceEntrySize * int64_t(i), entries_[i].bytes.data(),
                   SequenceEntrySize, entries_[i].loc, "sequence entry " + std::to_string(i));
    // The order must match the first three region numbers, because k also indexes p.offsets.
    const std::vector<Block>* lists[3] = {&patterns_, &freqSeqs_, &volSeqs_};
    static const char* const blockNames[3] = {"pattern", "frequency sequence", "volume sequence"};
    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < lists[k]->size(); ++i) {
            const Block& b = (*lists[k])[i];
            image->Put(p.offsets[k] + BlockSize * int64_t(i), b.bytes.data(), BlockSize,
                       b.defined ? b.loc : top,
                       std::string(blockNames[k]) + " " + std::to_string(i));
        }
}

void Assembler::PlaceSounds(const Placement& p, Image* image) const
{
    int64_t pos = p.offsets[kSamples];
    for (size_t i = 0; i < samples_.size(); ++i) {
        const SoundDef& d = samples_[i];
        if (!d.defined || *d.length <= 1) continue;
        image->Put(pos, d.data.data(), d.data.size(), d.loc, "sample " + std::to_string(i));
        pos += int64_t(d.data.size());
        // The tail is placed whether or not the source gave one, as SoundDataSizes counts it for
        // each such sample.
        if (!layout_.packed) {
            image->Put(pos, d.tail, SampleTailSize, d.loc, "sample " + std::to_string(i));
            pos += SampleTailSize;
        }
    }
    // Starts afresh, since the layout may have put the waveforms somewhere other than right after
    // the samples.
    pos = p.offsets[kWaveforms];
    for (size_t k = 0; k < waves_.size(); ++k) {
        const SoundDef& d = waves_[k];
        if (!d.defined || d.data.empty()) continue;
        image->Put(pos, d.data.data(), d.data.size(), d.loc, "waveform " + std::to_string(k));
        pos += int64_t(d.data.size());
    }
}

void Assembler::Build(std::vector<uint8_t>* module)
{
    Placement p;
    p.headerSize = isV13_ ? HeaderSizeV13 : HeaderSizeV14;
    SizeFields(p.sizes);
    SoundDataSizes(&p.sampleSize, &p.waveSize);
    // Writes into the same Placement it reads, which works because it uses only the header size
    // and the region sizes, all set by now.
    RegionOffsets(p, p.offsets);
    p.field36 =
        layout_.field36 ? *layout_.field36 : (isV13_ ? p.sampleSize : p.offsets[kWaveforms]);

    Image image(options_.maxModuleSize);
    const std::vector<uint8_t> header = HeaderBytes(p);
    // All header bytes become placed, zeros included, so anything laid over the header must match
    // it exactly. The header goes first, so an overlap error names the other item.
    image.Put(0, header.data(), header.size(), Loc{1, 1}, "the header");
    PlaceBlocks(p, &image);
    PlaceSounds(p, &image);
    for (const Fill& f : layout_.fills)
        image.Put(f.offset, f.bytes.data(), f.bytes.size(), f.loc, "the fill");
    std::vector<uint8_t>& bytes = image.Bytes();
    // Comes after all placing, so bytes that a smaller file size cuts off have still been checked
    // for overlaps. A larger one pads with zeros.
    if (layout_.fileSize) bytes.resize(size_t(*layout_.fileSize), 0);
    // Reached only when nothing failed, so on an error the caller's vector keeps its old contents.
    module->swap(bytes);
}

}  // namespace fcasm_internal
