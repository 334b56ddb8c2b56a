// Disassembler: prints a module in the text form. The blocks are printed
// from where the player reads them; layout statements are added only where
// the module departs from the layout the assembler makes by itself. The text
// is then assembled again: every byte that still differs becomes a `fill`,
// and the result must equal the module exactly.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fcasm/FcAsm.h"
#include "fcasm/ModuleLint.h"
#include "fcasm/ModuleNames.h"
#include "fcasm/SampleWav.h"
#include "player/ModuleFormat.h"

namespace {

// ReadHeader holds the module part of the file against this limit only after the first four bytes
// were accepted, so a huge file of another kind is told that it is no module, not that it is too
// large.
constexpr size_t kMaxDisSize = MaxModuleFileBytes;

// A view that owns nothing: the bytes must stay in place as long as the Disassembler that holds it
// is in use. Offsets are signed 64-bit because they come from header fields and sums of them,
// which may point before or past the data.
struct Reader {
    const uint8_t* data;
    size_t size;

    // Bytes past the end read as 0; the `filesize` statement cuts them off again.
    uint8_t At(int64_t offset) const
    {
        return offset >= 0 && uint64_t(offset) < size ? data[offset] : 0;
    }
    // The format's big-endian reads over bytes that may run past the end.
    uint32_t U16(int64_t offset) const
    {
        const uint8_t b[2] = {At(offset), At(offset + 1)};
        return ReadU16BE(b);
    }
    int64_t S32(int64_t offset) const
    {
        const uint8_t b[4] = {At(offset), At(offset + 1), At(offset + 2), At(offset + 3)};
        return ReadU32BE(b);
    }
    int64_t U32(int64_t offset) const { return S32(offset) & 0xFFFFFFFFll; }
};

std::string Format(const char* fmt, long long a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

std::string Hex2(unsigned v) { return Format("%02X", (long long)(v & 0xFF)); }
std::string Dec(long long v) { return std::to_string(v); }

std::string NoteName(int note)
{
    // Twelve notes to an octave, the octave as one digit: 25 is 25 % 12 = 1 and 25 / 12 = 2, so
    // "C#2". Callers must stay within 0..119 ("B-9"); from 120 on the digit would run past '9'.
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    return std::string(names[note % 12]) + char('0' + note / 12);
}

// A byte as a pitch value of a frequency sequence.
std::string PitchText(uint8_t v)
{
    // Below 128 the byte is a signed 7-bit value: 0..63 stand as they are and 64..127 are
    // negative, so 127 gives "-1" and 64 gives "-64". From 128 on it is a note name when its
    // masked value has one, else hex, so that the byte can be read back unchanged.
    if (v < 64) return Dec(v);
    if (v < 128) return "-" + Dec(128 - v);
    if ((v & NoteMask) <= 119) return NoteName(v & NoteMask);
    return Format("0x%02X", v);
}

// A byte written where the assembler takes numbers as raw bytes.
std::string RawText(uint8_t v) { return v < 128 ? Dec(v) : Format("0x%02X", v); }

// The byte read as two's complement, so 0xFF prints as "-1" and 0x80 as "-128".
std::string Signed(uint8_t v) { return Dec(int8_t(v)); }

// One item of a printed program.
struct Item {
    // PrintItems uses it as an index into tables of BlockSize entries, so it must lie inside the
    // block. It is also what labels and loop operands are compared with.
    int pos;  // byte position of its first byte in the block
    std::string text;
    bool breakAfter;  // the line ends after it (end, loop, goto)
    int loopTarget;   // the operand of a loop, or -1
};

// Prints program items, at most 16 and 90 columns to a line. A label stands
// before every item that the names the module keeps (`labels`) give one;
// every other item that a loop of the same block jumps to (targets from
// `firstTarget` to 63) gets a mark, "@N:" with N its byte position, which no
// name can be and which fctool asm does not keep. The labels that stand
// where no item begins are added to *unplaced.
void PrintItems(std::string* out, const std::vector<Item>& items, int firstTarget,
                const std::map<int, std::string>& labels, std::vector<int>* unplaced)
{
    // All three tables are indexed by byte position in the block: where an item begins, where a
    // label is to be printed, and the label's text.
    std::vector<bool> start(BlockSize, false), target(BlockSize, false);
    std::vector<std::string> label(BlockSize);
    for (const Item& it : items) start[size_t(it.pos)] = true;
    // Names from the module go in first, so the loop over the items below finds their positions
    // taken and gives no second mark to a place that already has a name.
    for (const auto& [position, name] : labels) {
        if (position < BlockSize && start[size_t(position)]) {
            target[size_t(position)] = true;
            label[size_t(position)] = name;
        } else {
            unplaced->push_back(position);
        }
    }
    for (const Item& it : items) {
        // A loop whose operand points into the middle of an item, before `firstTarget` or outside
        // the block gets no mark. There is no place to print a label for it, so it keeps its plain
        // number.
        if (it.loopTarget >= firstTarget && it.loopTarget < BlockSize &&
            start[size_t(it.loopTarget)] && !target[size_t(it.loopTarget)]) {
            target[size_t(it.loopTarget)] = true;
            label[size_t(it.loopTarget)] = "@" + Dec(it.loopTarget);
        }
    }
    std::string line;
    int count = 0;
    auto put = [&](const std::string& text) {
        // The line is ended before a text that would carry it past 90 columns, never inside one. A
        // label and its item are put separately, so the break may fall between them.
        if (line.size() + 1 + text.size() > 90) {
            *out += line + "\n";
            line.clear();
            count = 0;
        }
        line += (line.empty() ? "  " : " ") + text;
    };
    for (const Item& it : items) {
        if (target[size_t(it.pos)]) put(label[size_t(it.pos)] + ":");
        // With a label at the target, the loop is written by label in place of the number in
        // `text`; both name the same byte.
        if (it.loopTarget >= 0 && it.loopTarget < BlockSize && target[size_t(it.loopTarget)])
            put("loop " + label[size_t(it.loopTarget)]);
        else
            put(it.text);
        // Only items are counted towards the 16, not labels. After a breaking item the count is
        // not raised, which does not matter because it is reset right below.
        if (it.breakAfter || ++count >= 16) {
            *out += line + "\n";
            line.clear();
            count = 0;
        }
    }
    if (!line.empty()) *out += line + "\n";
}

// Turns one file into text by one or more attempts. Run chooses how the end of the file is
// understood, and RunWith carries out an attempt: ReadHeader fills the layout members,
// NamesProblem checks the names against them, Body prints the blocks, and the text is assembled
// and compared. The members from `r_` down, except `options_`, belong to the current attempt, so
// the order of these calls matters.
class Disassembler {
public:
    Disassembler(const uint8_t* data, size_t size, const DisOptions& options)
        : file_{data, size}, r_{data, size}, options_(options)
    {
    }
    bool Run(std::string* text, std::vector<DisFile>* files, std::string* error,
             std::string* namesNote);

private:
    // One attempt: the module is the first `moduleSize` bytes of the file,
    // printed with `names` (none: numbers only), and `raw` (when not null)
    // the bytes of the names block after it, printed as they are. When the
    // names cannot be used, *namesWhy says why.
    bool RunWith(const ModuleNames& names, size_t moduleSize, const std::vector<uint8_t>* raw,
                 std::string* text, std::vector<DisFile>* files, std::string* error,
                 std::string* namesWhy);
    // Why `names` cannot be printed for this module, or "" (after ReadHeader).
    std::string NamesProblem(const ModuleNames& names) const;
    bool ReadHeader(std::string* error);
    // `samplesAsFiles`: samples as `file` statements instead of `data` lines.
    std::string Body(bool samplesAsFiles, std::vector<DisFile>* files);
    std::string PatternRef(int number) const;
    std::string Named(const std::map<int, std::string>& names, int number,
                      const std::string& otherwise, const std::string& prefix = "") const;
    const std::map<int, std::string>& LabelsOf(char kind, int number) const;
    // The last byte of a program to print: the last that is not 0, or a
    // label's position after it.
    int LastItemByte(char kind, int number, const uint8_t* b, int first) const;
    void Sequence(std::string* out);
    void Pattern(std::string* out, int index, const uint8_t* b);
    void FreqSeq(std::string* out, int index, const uint8_t* b);
    void VolSeq(std::string* out, int index, const uint8_t* b);
    void Data(std::string* out, int64_t offset, int64_t count);
    std::string SoundText(uint8_t v) const;

    Reader file_;  // the whole file
    Reader r_;     // the module: the file without a names block after it
    DisOptions options_;
    ModuleNames names_;
    // Indexed by a pattern byte of the sequence, hence 256 entries whatever the number of
    // patterns. Body fills it before it calls Sequence, which reads it through PatternRef.
    bool printed_[256] = {};  // patterns printed as sections; others are 'empty N'
    bool v13_ = true;
    int64_t hdr_ = HeaderSizeV13;
    int64_t seqSize_ = 0, seqCount_ = 0;
    // The index order here (patterns, freqseqs, volseqs, samples) is the object's own. ReadHeader
    // maps it to the header's block numbers, and `size_` and `count_` follow it for the first
    // three.
    int64_t offset_[4] = {0, 0, 0, 0};  // patterns, freqseqs, volseqs, samples
    int64_t size_[3] = {0, 0, 0};       // patterns, freqseqs, volseqs
    int64_t count_[3] = {0, 0, 0};
    int64_t field36_ = 0;
    bool packed_ = false;
    // Bytes from the first sample to the first waveform: with the two bytes after each sample, or
    // without them when `packed_` is set.
    int64_t sampleRegion_ = 0;
    int64_t waveOffset_ = 0, waveRegion_ = 0;
    uint32_t sampleLength_[SampleCount] = {}, loopStart_[SampleCount] = {},
             loopLength_[SampleCount] = {};
    uint8_t waveLength_[ModuleWaveCount] = {};
    // Statement lines without their `layout` heading, gathered by ReadHeader. RunWith puts the
    // heading before them and adds the fills and the file size, so an ordinary module gets no
    // layout section at all.
    std::string layout_;
    // Labels of the names that stand where no item begins: "label 'x' of
    // frequency sequence 2 at byte 5".
    std::vector<std::string> unplaced_;
};

// Fills the layout members from the header of `r_` and refuses what cannot be printed. It appends
// to `layout_`, so the caller must have cleared that. The counts it sets are needed by
// NamesProblem and Body.
bool Disassembler::ReadHeader(std::string* error)
{
    ModuleHeader h;
    // Only the result 1, wrong first bytes, is handled here. A header that is cut short passes
    // this test and gets its own message with the two sizes below.
    if (ReadModuleHeader(r_.data, r_.size, &h, nullptr) == 1) {
        *error = "not a Future Composer module: the first four bytes are not \"SMOD\" or \"FC14\"";
        return false;
    }
    if (r_.size > kMaxDisSize) {
        *error = Dec((long long)r_.size) + " bytes: " + ModuleFileTooLargeText;
        return false;
    }
    v13_ = !h.version14;
    hdr_ = h.headerSize;
    if (r_.size < size_t(hdr_)) {
        *error =
            "the header is cut short: " + Dec((long long)r_.size) + " of " + Dec(hdr_) + " bytes";
        return false;
    }
    // A module that is not well-formed is printed as far as its blocks begin
    // inside the file; the bytes of a block past the end read as 0.
    seqSize_ = h.sequenceSize;
    seqCount_ = h.sequenceCount;
    if (seqCount_ < 0) {
        *error = "the sequence size " + Dec(seqSize_) + " is negative";
        return false;
    }
    // The 1.4 capacity is the limit for both versions.
    if (seqCount_ > SequenceCapacity) {
        *error = "the sequence has " + Dec(seqCount_) + " entries; a 1.4 module holds at most " +
                 Dec(SequenceCapacity);
        return false;
    }
    const int blockOf[4] = {BlockOfPatterns, BlockOfFrequencySequences, BlockOfVolumeSequences,
                            BlockOfSamples};
    for (int k = 0; k < 4; ++k) offset_[k] = h.blocks[blockOf[k]].offset;
    size_[0] = h.patternSize;
    size_[1] = h.frequencySequenceSize;
    size_[2] = h.volumeSequenceSize;
    count_[0] = h.patternCount;
    count_[1] = h.frequencySequenceCount;
    count_[2] = h.volumeSequenceCount;
    // Taken as unsigned, so that a field with its top bit set is a large positive number and can
    // be compared with the 64-bit sums below.
    field36_ = int64_t(uint32_t(h.field36));

    // The packed layout (no two further bytes after each sample) is the one
    // whose field 36 gives the plain sum of the sounds.
    int64_t plainSum = 0;
    for (int i = 0; i < SampleCount; ++i) {
        sampleLength_[i] = h.samples[i].length;
        loopStart_[i] = h.samples[i].loopStart;
        loopLength_[i] = h.samples[i].loopLength;
        // Sample lengths count words of two bytes, and a length of 0 or 1 takes no room in the
        // file. Lengths 3, 1 and 0 thus add 6 bytes. Body steps over the samples by the same rule
        // and must agree with it.
        if (sampleLength_[i] > 1) plainSum += 2 * int64_t(sampleLength_[i]);
    }
    const int64_t tailSum = h.sampleDataSize;
    // Field 36 holds the size of the samples in 1.3 and the start of the waveforms in 1.4. In a
    // 1.3 module with one sample of 100 words, 200 means packed and 202 means the usual two bytes
    // after it. When both sums are equal there is nothing to tell apart, and the module counts as
    // not packed.
    packed_ = plainSum != tailSum && field36_ == (v13_ ? plainSum : offset_[3] + plainSum);
    sampleRegion_ = packed_ ? plainSum : tailSum;
    waveOffset_ = offset_[3] + sampleRegion_;
    for (int k = 0; k < ModuleWaveCount; ++k) waveLength_[k] = h.waveLengths[k];
    waveRegion_ = h.waveDataSize;
    const int64_t regionSize[5] = {count_[0] * BlockSize, count_[1] * BlockSize,
                                   count_[2] * BlockSize, sampleRegion_, waveRegion_};
    const int64_t regionOffset[5] = {offset_[0], offset_[1], offset_[2], offset_[3], waveOffset_};
    static const char* const regionNames[5] = {"patterns", "frequency sequences",
                                               "volume sequences", "samples", "waveforms"};
    // An area without bytes may have any offset, since nothing is read from it. One that begins
    // exactly at the end of the file is let through as well, and all its bytes then read as 0.
    for (int k = 0; k < 5; ++k)
        if (regionSize[k] > 0 && (regionOffset[k] < 0 || uint64_t(regionOffset[k]) > r_.size)) {
            *error = std::string("the ") + regionNames[k] + " begin at byte " +
                     Dec(regionOffset[k]) + ", outside the file";
            return false;
        }

    // Layout statements where the assembler would not lay it out so by itself.
    auto hex = [](int64_t v) { return Format("0x%llX", (long long)(uint32_t(v))); };
    // A negative size has no decimal form here and is written as the 32-bit pattern that the
    // header holds, so -2 becomes 0xFFFFFFFE.
    auto size = [&hex](int64_t v) { return v >= 0 ? Dec(v) : hex(v); };
    if (seqSize_ != SequenceEntrySize * seqCount_)
        layout_ += "  size sequence " + size(seqSize_) + "\n";
    // `end` is where the next area is expected. It goes on from the offset the header really
    // gives, so one area that is moved costs one `offset` statement, and those that follow it
    // without a gap need none.
    int64_t end = hdr_ + seqSize_;
    static const char* const keys[4] = {"patterns", "freqseqs", "volseqs", "samples"};
    for (int k = 0; k < 4; ++k) {
        if (offset_[k] != end)
            layout_ += std::string("  offset ") + keys[k] + " " + hex(offset_[k]) + "\n";
        if (k < 3 && size_[k] != BlockSize * count_[k])
            layout_ += std::string("  size ") + keys[k] + " " + size(size_[k]) + "\n";
        end = offset_[k] + (k < 3 ? size_[k] : sampleRegion_);
    }
    if (packed_) layout_ += "  packed\n";
    // Compared in 32 bits, the width of the field. In a packed module `sampleRegion_` is already
    // the plain sum, so `packed` alone explains the field and no `field36` line is added.
    if (uint32_t(field36_) != uint32_t(v13_ ? sampleRegion_ : waveOffset_))
        layout_ += "  field36 " + hex(field36_) + "\n";
    return true;
}

std::string Disassembler::SoundText(uint8_t v) const
{
    // A name given by the module goes before the form w + digits, and that before the bare number.
    // Without names, sound 12 is the third waveform and prints as "w2"; a byte beyond the sounds
    // that can be selected stays a number.
    if (v < SoundNumberCount) {
        auto it = names_.sounds.find(v);
        if (it != names_.sounds.end()) return it->second;
    }
    if (v >= FirstWaveSound && v < FirstWaveSound + SelectableWaveCount(!v13_))
        return "w" + Dec(v - FirstWaveSound);
    return Dec(v);
}

// `prefix` + the name of thing `number`, or `otherwise` when it has none.
std::string Disassembler::Named(const std::map<int, std::string>& names, int number,
                                const std::string& otherwise, const std::string& prefix) const
{
    auto it = names.find(number);
    return it == names.end() ? otherwise : prefix + it->second;
}

// A pattern in the sequence: its name or number, or `empty N` when no
// section prints it.
std::string Disassembler::PatternRef(int number) const
{
    // An unprinted pattern is either one of zeros that Body left out or a number the module does
    // not have. Either way no section defines it, and the number is kept so that the sequence byte
    // comes back the same.
    if (!printed_[number]) return "empty " + Format("%3lld", number);
    const std::string ref = Named(names_.patterns, number, Format("%3lld", number));
    // A short name is filled up on the left to three columns, as the numbers are: "ab" becomes "
    // ab".
    return ref.size() < 3 ? std::string(3 - ref.size(), ' ') + ref : ref;
}

// The labels the names give for frequency ('f') or volume ('v') sequence
// `number`.
const std::map<int, std::string>& Disassembler::LabelsOf(char kind, int number) const
{
    // The function returns a reference, so a block without labels needs an empty map that outlives
    // the call. Any other reference points into `names_` and holds until the next RunWith replaces
    // it.
    static const std::map<int, std::string> none;
    auto it = names_.labels.find({kind, number});
    return it == names_.labels.end() ? none : it->second;
}

int Disassembler::LastItemByte(char kind, int number, const uint8_t* b, int first) const
{
    int last = -1;
    for (int k = first; k < BlockSize; ++k)
        if (b[k]) last = k;
    // A label needs an item to stand before. If the last byte that is not 0 is at 4 and a label is
    // at 6, the zeros up to 6 are printed too. With neither, the result is -1 and the section has
    // no program lines.
    for (const auto& entry : LabelsOf(kind, number))
        if (entry.first < BlockSize) last = std::max(last, entry.first);
    return last;
}

void Disassembler::Sequence(std::string* out)
{
    *out += "sequence\n";
    if (seqCount_ > 0)
        *out += "  ; pattern, note transpose, sound transpose of voices 0 | 1 | 2 | 3, speed\n";
    // The patterns of all entries in one column width, so that the voices line up.
    auto bareEmpty = [this](int64_t at) {
        // The word `empty` alone stands for just these three bytes. With another pattern number or
        // a transpose, the voice must be written in full, or the assembled sequence would differ.
        return !printed_[r_.At(at)] && r_.At(at) == 255 && r_.At(at + 1) == 0 &&
               r_.At(at + 2) == 0;  // `empty`
    };
    // Voices that print as a bare `empty` are left out of the width: PatternRef would give "empty
    // 255" for them and widen each column for a text that never appears.
    size_t width = 3;
    for (int64_t e = 0; e < seqCount_; ++e)
        for (int v = 0; v < 4; ++v)
            if (!bareEmpty(hdr_ + SequenceEntrySize * e + SequenceVoiceSize * v))
                width = std::max(
                    width,
                    PatternRef(r_.At(hdr_ + SequenceEntrySize * e + SequenceVoiceSize * v)).size());
    for (int64_t e = 0; e < seqCount_; ++e) {
        int64_t at = hdr_ + SequenceEntrySize * e;
        std::string line = " ";
        for (int v = 0; v < 4; ++v) {
            const int64_t voice = at + SequenceVoiceSize * v;
            if (v > 0) line += " |";
            const int pattern = r_.At(voice);
            const int nt = int8_t(r_.At(voice + 1)), st = int8_t(r_.At(voice + 2));
            if (bareEmpty(voice)) {
                // The spaces make the cell as wide as a full one: a blank, "empty" and width + 5
                // spaces are width + 11 columns, and so are a blank, the pattern and two
                // transposes of five columns each.
                line += " " + std::string("empty") + std::string(width + 5, ' ');
                continue;
            }
            std::string ref = PatternRef(pattern);
            ref += std::string(width - std::min(width, ref.size()), ' ');
            line += " " + ref + Format(" %4lld", nt) + Format(" %4lld", st);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        const uint8_t speed = r_.At(at + SequenceSpeedAt);
        // A speed of 0 is not written, and an entry without a speed is read back as 0.
        if (speed != 0) line += "   speed " + Dec(speed);
        *out += line + "\n";
    }
}

void Disassembler::Pattern(std::string* out, int index, const uint8_t* b)
{
    *out += "\npattern " + Dec(index) + Named(names_.patterns, index, "", " ") + "\n";
    // An end mark with nothing after it is printed as `end`, the rows after
    // it left out.
    int lastRow = PatternRows - 1;
    for (int k = 0; k < PatternRows; ++k) {
        if (b[RowSize * k] != PatternEndMark) continue;
        bool zeroAfter = true;
        // The search begins after the end mark's own row, so an info byte on that row does not
        // keep the pattern from ending there; it is printed with `end`. If anything follows the
        // mark, it is printed as a row like the others and the search goes on to a later mark.
        for (int j = RowSize * (k + 1); j < BlockSize; ++j)
            if (b[j]) zeroAfter = false;
        if (zeroAfter) {
            lastRow = k;
            break;
        }
    }
    // Marks rows whose info byte was already printed as the `porta` value of the row before.
    bool consumed[PatternRows + 1] = {};
    std::string pending;
    int pendingCount = 0;
    // Writes the group of equal rows held back so far, so four silent rows become "--- *4". It
    // must run before anything else is written to `out`, or the rows would change places.
    auto flush = [&]() {
        if (pendingCount == 0) return;
        *out += "  " + pending + (pendingCount > 1 ? " *" + Dec(pendingCount) : "") + "\n";
        pendingCount = 0;
    };
    for (int row = 0; row <= lastRow; ++row) {
        const uint8_t note = b[RowSize * row], info = b[RowSize * row + 1];
        // The row still has to appear, because the assembler counts rows, but its value now stands
        // in the line above. It is written directly and never joins a group, since merging it with
        // real silent rows would tie them to the portamento.
        if (consumed[row]) {
            flush();
            *out += "  ---\n";
            continue;
        }
        std::string text;
        if (note == 0)
            text = "---";
        else if (note == PatternEndMark)
            text = "end";
        else if (note <= 119)
            text = NoteName(note);
        else
            text = RawText(note);
        const int inst = info & InfoInstrumentMask;
        // After a note the instrument is always written, even 0. A silent row or an end mark shows
        // it only when it is not 0.
        if (inst != 0 || (note != 0 && note != PatternEndMark))
            text += " " + Named(names_.volumeSequences, inst, Dec(inst));
        bool mergeable = true;
        const uint8_t* next = b + RowSize * (row + 1);  // read only when row < 31
        // The next row carries the value: 0..31 rise, 33..63 fall (-1..-31);
        // any other byte is that row's own info byte and is printed so.
        const bool hasNext = row < PatternRows - 1 && row + 1 <= lastRow;
        const uint8_t value = hasNext ? next[1] : 0;
        // The next row must have no note of its own. The byte 5 gives "porta 5" and 40 gives 32 -
        // 40, "porta -8". 32 is excluded because it would come out as 0, the same text as the byte
        // 0, and the difference would be lost.
        if ((info & InfoPortamentoOn) && hasNext && next[0] == 0 && value < 64 && value != 32) {
            text += " porta " + Dec(value < 32 ? value : 32 - value);
            consumed[row + 1] = true;
            mergeable = false;
        } else if (info & InfoPortamentoOn) {
            text += " portaon";
        }
        if (info & InfoPortamentoOff) text += " portaoff";
        if (mergeable && pendingCount > 0 && text == pending) {
            ++pendingCount;
            continue;
        }
        flush();
        if (mergeable) {
            pending = text;
            pendingCount = 1;
        } else {
            *out += "  " + text + "\n";
        }
    }
    // The last group is still held back when the loop ends, unless the final row was a `porta`
    // value.
    flush();
}

void Disassembler::FreqSeq(std::string* out, int index, const uint8_t* b)
{
    *out += "\nfreqseq " + Dec(index) + Named(names_.frequencySequences, index, "", " ") + "\n";
    const int last = LastItemByte('f', index, b, 0);
    std::vector<Item> items;
    std::vector<int> unplaced;
    int p = 0;
    auto add = [&](const std::string& text, bool breakAfter) {
        // `p` is captured by reference and read at the call, so each `add` must come before `p`
        // moves on; otherwise labels and loop targets would refer to the wrong byte.
        items.push_back({p, text, breakAfter, -1});
    };
    // Set after the codes that are followed by a pitch. The next byte is then a pitch whatever its
    // value, and must not be taken for a code even if it equals one.
    bool pitchNext = false;
    while (p <= last) {
        const uint8_t c = b[p];
        if (pitchNext) {
            add(PitchText(c), false);
            ++p;
            pitchNext = false;
            continue;
        }
        // The operands are tested against the block and not against `last`: an operand of 0 may
        // lie after the last byte that is not 0 and still belongs to its code.
        const bool one = p + 1 < BlockSize, two = p + 2 < BlockSize;
        if (c == FreqLoop && one) {
            add("loop " + Dec(b[p + 1]), true);
            items.back().loopTarget = b[p + 1];
            p += 2;
        } else if (c == FreqEnd) {
            add("end", true);
            p += 1;
        } else if ((c == FreqStartSound || c == FreqChangeSound) && one) {
            add((c == FreqStartSound ? "sound " : "change ") + SoundText(b[p + 1]), false);
            p += 2;
            pitchNext = true;
        } else if (c == FreqVibrato && two) {
            add("vibrato " + Dec(b[p + 1]) + " " + Signed(b[p + 2]), false);
            p += 3;
            pitchNext = true;
        } else if (c == FreqGoto && one) {
            add("goto " + Named(names_.frequencySequences, b[p + 1], Dec(b[p + 1])), true);
            p += 2;
        } else if (c == FreqWait && one) {
            add("wait " + Dec(b[p + 1]), false);
            p += 2;
        } else if (c == FreqStop && two) {
            // Only two zero operands have the short form `stop`. Other values are written as the
            // three raw bytes so that they are not lost, and a pitch follows in both cases.
            if (b[p + 1] == 0 && b[p + 2] == 0)
                add("stop", false);
            else
                add("0xE9 " + RawText(b[p + 1]) + " " + RawText(b[p + 2]), false);
            p += 3;
            pitchNext = true;
        } else if (c == FreqPitchBend && two) {
            add("bend " + Signed(b[p + 1]) + " " + Dec(b[p + 2]), false);
            p += 3;
            pitchNext = true;
        } else if (FrequencyCodeOperands(c) > 0) {
            add(RawText(c), false);  // a code whose operands lie in the next block
            p += 1;
        } else {
            add(PitchText(c), false);
            p += 1;
        }
    }
    PrintItems(out, items, 0, LabelsOf('f', index), &unplaced);
    for (int position : unplaced)
        unplaced_.push_back("the label " + QuoteText(LabelsOf('f', index).at(position)) +
                            " of frequency sequence " + Dec(index) + " stands at byte " +
                            Dec(position) + ", where no item begins");
}

void Disassembler::VolSeq(std::string* out, int index, const uint8_t* b)
{
    *out += "\nvolseq " + Dec(index) + Named(names_.volumeSequences, index, "", " ") + " speed " +
            Dec(b[VolumeSpeedAt]) + " freq " +
            Named(names_.frequencySequences, b[VolumeFrequencySequenceAt],
                  Dec(b[VolumeFrequencySequenceAt]));
    // Both vibrato values are written as soon as one of them is set, since the statement takes
    // them as a pair.
    const uint8_t vibratoSpeed = b[VolumeVibratoSpeedAt], vibratoDepth = b[VolumeVibratoDepthAt];
    if (vibratoSpeed || vibratoDepth)
        *out += " vibrato " + Dec(vibratoSpeed) + " " + Signed(vibratoDepth);
    if (b[VolumeVibratoDelayAt]) *out += " delay " + Dec(b[VolumeVibratoDelayAt]);
    *out += "\n";
    // The search starts at the program, so the parameters already printed on the section line do
    // not count as items.
    const int last = LastItemByte('v', index, b, VolumeProgramAt);
    std::vector<Item> items;
    int p = VolumeProgramAt;
    auto add = [&](const std::string& text, bool breakAfter) {
        items.push_back({p, text, breakAfter, -1});
    };
    while (p <= last) {
        const uint8_t c = b[p];
        if (c == VolumeLoop && p + 1 < BlockSize) {
            add("loop " + Dec(b[p + 1]), true);
            items.back().loopTarget = b[p + 1];
            p += 2;
        } else if (c == VolumeEnd) {
            add("end", true);
            p += 1;
        } else if (c == VolumeSustain && p + 1 < BlockSize) {
            add("sustain " + Dec(b[p + 1]), false);
            p += 2;
        } else if (c == VolumeSlide && p + 2 < BlockSize) {
            add("slide " + Signed(b[p + 1]) + " " + Dec(b[p + 2]), false);
            p += 3;
        } else {
            // Takes plain volume values, and also a code at the end of the block whose operands no
            // longer fit in it, written as a number.
            add(RawText(c), false);
            p += 1;
        }
    }
    std::vector<int> unplaced;
    // Positions count from the start of the block, parameters included. A loop to a byte before
    // the program has no item to mark and stays a number.
    PrintItems(out, items, VolumeProgramAt, LabelsOf('v', index), &unplaced);
    for (int position : unplaced)
        unplaced_.push_back("the label " + QuoteText(LabelsOf('v', index).at(position)) +
                            " of volume sequence " + Dec(index) + " stands at byte " +
                            Dec(position) + ", where no item begins");
}

void Disassembler::Data(std::string* out, int64_t offset, int64_t count)
{
    for (int64_t i = 0; i < count; i += 32) {
        std::string line = "  data";
        for (int64_t j = i; j < std::min(count, i + 32); ++j) line += " " + Hex2(r_.At(offset + j));
        *out += line + "\n";
    }
}

// Needs the members set by ReadHeader and the names of the attempt. RunWith may call it twice,
// first with `data` lines for checking and then with files; apart from the sample data, both texts
// must be the same.
std::string Disassembler::Body(bool samplesAsFiles, std::vector<DisFile>* files)
{
    std::string out =
        std::string("; disassembled by fctool dis\nversion ") + (v13_ ? "1.3" : "1.4") + "\n";
    // A block is printed when it holds anything, is the last of its area, or
    // has a name; the number of the next printed one skips the others.
    const std::map<int, std::string>* named[3] = {&names_.patterns, &names_.frequencySequences,
                                                  &names_.volumeSequences};
    std::vector<bool> print[3];
    for (int k = 0; k < 3; ++k) {
        print[k].assign(size_t(count_[k]), false);
        for (int64_t i = 0; i < count_[k]; ++i) {
            bool zero = true;
            for (int j = 0; j < BlockSize; ++j)
                if (r_.At(offset_[k] + BlockSize * i + j)) zero = false;
            // The last block is printed even when it is all zeros, because the highest number
            // gives the size of the area. A block of zeros with a name or a label needs its
            // section too, or there would be nowhere to write it.
            print[k][size_t(i)] = !zero || i == count_[k] - 1 || named[k]->count(int(i)) > 0 ||
                                  (k > 0 && names_.labels.count({k == 1 ? 'f' : 'v', int(i)}));
        }
    }
    for (int i = 0; i < 256; ++i) printed_[i] = i < count_[0] && print[0][size_t(i)];
    out += "\n";
    Sequence(&out);
    uint8_t block[BlockSize];
    for (int k = 0; k < 3; ++k)
        for (int64_t i = 0; i < count_[k]; ++i) {
            if (!print[k][size_t(i)]) continue;
            for (int j = 0; j < BlockSize; ++j) block[j] = r_.At(offset_[k] + BlockSize * i + j);
            if (k == 0) Pattern(&out, int(i), block);
            if (k == 1) FreqSeq(&out, int(i), block);
            if (k == 2) VolSeq(&out, int(i), block);
        }
    // Samples have no offsets of their own: each begins where the one before it ends. After a
    // first sample of 100 words the next is 202 bytes further on, or 200 in a packed module.
    int64_t pos = offset_[3];
    for (int i = 0; i < SampleCount; ++i) {
        const uint32_t len = sampleLength_[i];
        const std::string name = Named(names_.sounds, i, "");
        // A sample passed over here has length 0 and takes no bytes, so `pos` stays right for the
        // next one.
        if (len == 0 && loopStart_[i] == 0 && loopLength_[i] == 0 && name.empty()) continue;
        // A loop that reaches past the end is kept as it is, said so.
        const bool beyond = LoopReachesPastEnd(len, loopStart_[i], loopLength_[i]);
        out += "\nsample " + Dec(i) + (name.empty() ? "" : " " + name) + "\n  length " + Dec(len) +
               "\n  loop " + Dec(loopStart_[i]) + " " + Dec(loopLength_[i]) +
               (beyond ? " beyond" : "") + "\n";
        if (len > 1) {
            if (samplesAsFiles) {
                std::vector<uint8_t> points(2 * size_t(len));
                for (size_t j = 0; j < points.size(); ++j) points[j] = r_.At(pos + int64_t(j));
                DisFile f;
                f.name = (name.empty() ? "sample" + Dec(i) : name) + ".wav";
                // A sample may be named like the default of another: if sample 2 is called
                // "sample3" and sample 3 has no name, the second file becomes "sample3-3.wav".
                // That cannot clash in turn, because NameProblem allows no '-' in a name.
                for (const DisFile& other : *files)
                    if (other.name == f.name) f.name = "sample" + Dec(i) + "-" + Dec(i) + ".wav";
                f.bytes = EncodeWavSample(points.data(), points.size());
                out += "  file \"" + options_.samplesDir + "/" + f.name + "\"\n";
                files->push_back(std::move(f));
            } else {
                Data(&out, pos, 2 * int64_t(len));
            }
            pos += 2 * int64_t(len);
            if (!packed_) {
                // The two bytes after a sample are written only when one of them is not 0. A
                // packed module has none, and reading them there would show the start of the next
                // sample.
                if (r_.At(pos) || r_.At(pos + 1))
                    out += "  tail " + Hex2(r_.At(pos)) + " " + Hex2(r_.At(pos + 1)) + "\n";
                pos += SampleTailSize;
            }
        }
    }
    pos = waveOffset_;
    if (!v13_)
        for (int k = 0; k < ModuleWaveCount; ++k) {
            const std::string name = Named(names_.sounds, FirstWaveSound + k, "");
            if (waveLength_[k] == 0 && name.empty()) continue;
            out += "\nwaveform " + Dec(k) + (name.empty() ? "" : " " + name) + "\n  length " +
                   Dec(waveLength_[k]) + "\n";
            const int64_t bytes = WaveSlotSize(ModuleWaveLength(waveLength_[k]));
            Data(&out, pos, bytes);
            pos += bytes;
        }
    return out;
}

// Returns the first problem found, checking numbers against the counts of the module and each name
// by the assembler's own NameProblem. A name found bad here would otherwise only show up as text
// that does not assemble.
std::string Disassembler::NamesProblem(const ModuleNames& names) const
{
    struct Kind {
        const std::map<int, std::string>* names;
        const char* what;  // "pattern"
        int64_t count;     // how many the module has
    };
    const Kind kinds[3] = {{&names.patterns, "pattern", count_[0]},
                           {&names.frequencySequences, "frequency sequence", count_[1]},
                           {&names.volumeSequences, "volume sequence", count_[2]}};
    auto bad = [](const std::string& what, const std::string& name) -> std::string {
        const std::string problem = NameProblem(name);
        return problem.empty() ? "" : "the name of " + what + ", " + QuoteText(name) + ", " + problem;
    };
    for (const Kind& k : kinds) {
        // A new map for each kind: a pattern and a volume sequence may share a name, two patterns
        // may not.
        std::map<std::string, int> seen;
        for (const auto& [number, name] : *k.names) {
            const std::string what = std::string(k.what) + " " + Dec(number);
            if (number >= k.count)
                return what + " is named " + QuoteText(name) + ", but the module has " +
                       (k.count == 0 ? "none" : "only " + Dec(k.count));
            const std::string why = bad(what, name);
            if (!why.empty()) return why;
            if (seen.count(name))
                return QuoteText(name) + " names " + k.what + "s " + Dec(seen[name]) + " and " +
                       Dec(number);
            seen[name] = number;
        }
    }
    // Samples and waveforms are told apart by number only and share one set of names, since a
    // frequency sequence refers to both in the same place.
    std::map<std::string, int> soundSeen;
    for (const auto& [number, name] : names.sounds) {
        const bool sample = number < SampleCount;
        const int wave = number - FirstWaveSound;
        const std::string what = sample ? "sample " + Dec(number) : "waveform " + Dec(wave);
        if (!sample && v13_)
            return "sound " + Dec(number) + " is named " + QuoteText(name) +
                   ", but a 1.3 module has no waveforms of its own";
        if (!sample && wave >= ModuleWaveCount)
            return "sound " + Dec(number) + " is named " + QuoteText(name) +
                   ", but there is no such sound (samples 0..9, waveforms 10..89)";
        const std::string why = bad(what, name);
        if (!why.empty()) return why;
        if (soundSeen.count(name)) return QuoteText(name) + " names two sounds";
        soundSeen[name] = number;
    }
    for (const auto& [block, positions] : names.labels) {
        const std::string what =
            std::string(block.first == 'f' ? "frequency sequence " : "volume sequence ") +
            Dec(block.second);
        if (block.second >= count_[block.first == 'f' ? 1 : 2])
            return "a label of " + what + ", which the module does not have";
        // Labels have to differ only within their own block, as a loop stays inside it.
        std::map<std::string, int> seen;
        for (const auto& [position, name] : positions) {
            const std::string why = bad("a label of " + what, name);
            if (!why.empty()) return why;
            if (seen.count(name)) return QuoteText(name) + " names two labels of " + what;
            seen[name] = position;
        }
    }
    return "";
}

// Up to three readings of the file, from the best text to the plainest: the names used, the names
// block kept as raw bytes, and the whole file taken as module. `*error` counts only when the
// result is false, since a failed first attempt may leave a message there before a later one
// succeeds.
bool Disassembler::Run(std::string* text, std::vector<DisFile>* files, std::string* error,
                       std::string* namesNote)
{
    namesNote->clear();
    size_t begin = 0;
    if (FindModuleNamesBlock(file_.data, file_.size, &begin)) {
        std::string why;
        ModuleNames names;
        size_t moduleSize = file_.size;
        // `why` stays empty in this case, and no note is made below either, because the caller
        // asked for the names not to be used.
        if (!options_.useNames) {
            // Asked to number everything: the block is kept as it is, silently.
        } else if (!DecodeModuleNames(file_.data, file_.size, &names, &moduleSize, &why)) {
            why = "it cannot be read: " + why;
        } else if (names.Empty()) {
            why = "it holds no names";
        } else if (RunWith(names, begin, nullptr, text, files, error, &why)) {
            return true;
        }
        const std::vector<uint8_t> raw(file_.data + begin, file_.data + file_.size);
        // A failure of this attempt is not the final word: the last attempt below takes the same
        // bytes as module data and reports its own error.
        std::string ignored;
        if (RunWith(ModuleNames(), begin, &raw, text, files, &ignored, nullptr)) {
            if (options_.useNames)
                *namesNote = "the names block (the last " + Dec((long long)raw.size()) +
                             " bytes) is not used and is printed as it is, in 'names raw': " +
                             why;
            return true;
        }
        if (options_.useNames)
            *namesNote = "the last " + Dec((long long)raw.size()) +
                         " bytes look like a names block but are part of the module; they are "
                         "printed as its data";
    }
    return RunWith(ModuleNames(), file_.size, nullptr, text, files, error, nullptr);
}

bool Disassembler::RunWith(const ModuleNames& names, size_t moduleSize,
                           const std::vector<uint8_t>* raw, std::string* text,
                           std::vector<DisFile>* files, std::string* error, std::string* namesWhy)
{
    // Clears what an earlier attempt left behind; old layout lines, labels or files would
    // otherwise end up in this text. `r_` is narrowed to the module, while `file_` stays whole for
    // the last comparison.
    names_ = names;
    r_ = Reader{file_.data, moduleSize};
    layout_.clear();
    unplaced_.clear();
    files->clear();
    if (!ReadHeader(error)) {
        if (namesWhy) *namesWhy = *error;
        return false;
    }
    // Names that are not empty need a `namesWhy` that is not null, because it is written without a
    // test here and for labels out of place. Run passes null only with empty names.
    if (!names.Empty()) {
        const std::string why = NamesProblem(names);
        if (!why.empty()) {
            *namesWhy = why;
            return false;
        }
    }
    const std::string body = Body(false, files);
    if (!unplaced_.empty()) {
        *namesWhy = unplaced_.front();
        return false;
    }
    AsmOptions options;
    // The text is checked with the samples as `data` lines, so the check depends on no file, and
    // none has been written yet at this point.
    options.allowFileReads = false;
    std::vector<uint8_t> first;
    std::string why;
    std::string withLayout = body + (layout_.empty() ? "" : "\nlayout\n" + layout_);
    if (!AssembleModuleText(withLayout, "(disassembly)", options, &first, &why)) {
        *error = "internal error: the disassembly does not assemble: " + why;
        if (namesWhy) *namesWhy = "the text with its names does not assemble: " + why;
        return false;
    }
    // Every byte the blocks do not give becomes a fill.
    std::string fills;
    size_t i = 0;
    int64_t produced = int64_t(first.size());
    // Past the end of the assembled image 0 is expected, so only the bytes there that are not 0
    // need a fill; `filesize` accounts for the zeros.
    auto expected = [&](size_t at) -> uint8_t { return at < first.size() ? first[at] : 0; };
    while (i < r_.size) {
        if (r_.data[i] == expected(i)) {
            ++i;
            continue;
        }
        size_t start = i, stop = i + 1;  // [start, stop) differs at both ends
        size_t j = i + 1;
        // One fill covers at most 32 bytes and may run across short stretches that agree, which
        // takes fewer lines. With differences at 100, 101 and 105 it covers 100 to 105. Four equal
        // bytes in a row are still bridged, the fifth ends the search, and equal bytes at the end
        // are left out because `stop` follows the last difference.
        while (j < r_.size && j - start < 32) {
            if (r_.data[j] != expected(j))
                stop = j + 1;
            else if (j - stop >= 4)
                break;
            ++j;
        }
        std::string line = "  fill " + Format("0x%llX", (long long)start);
        for (size_t k = start; k < stop; ++k) line += " " + Hex2(r_.data[k]);
        fills += line + "\n";
        // Follows the length of the image as the fills extend it. A fill inside the image leaves
        // it as it is.
        produced = std::max<int64_t>(produced, int64_t(stop));
        i = stop;
    }
    std::string layout = layout_ + fills;
    // Needed in both directions: an image of 1000 bytes for a module of 1010 whose last ten are 0
    // gets no fill, only `filesize 1010`, and for a module of 990 the statement cuts off what is
    // too much.
    if (produced != int64_t(r_.size)) layout += "  filesize " + Dec((long long)r_.size) + "\n";
    std::string tail = layout.empty() ? "" : "\nlayout\n" + layout;
    if (raw) {
        // The block follows the module in the file and is no part of its layout, so it has a
        // section of its own after the fills.
        tail += "\nnames raw\n";
        for (size_t k = 0; k < raw->size(); k += 32) {
            std::string line = "  data";
            for (size_t j = k; j < std::min(raw->size(), k + 32); ++j) line += " " + Hex2((*raw)[j]);
            tail += line + "\n";
        }
    }
    *text = body + tail;
    // As fctool asm makes it: with the names of the text.
    options.keepNames = true;
    std::vector<uint8_t> check;
    if (!AssembleModuleText(*text, "(disassembly)", options, &check, &why)) {
        *error = "internal error: the disassembly does not assemble: " + why;
        if (namesWhy) *namesWhy = "the text with its names does not assemble: " + why;
        return false;
    }
    // Compared with the whole file, names block included, and not with `r_`. The sizes are tested
    // first, so std::equal never reads past the end of the file.
    if (check.size() != file_.size || !std::equal(check.begin(), check.end(), file_.data)) {
        *error = "internal error: the disassembly does not assemble to the same bytes";
        if (namesWhy)
            *namesWhy = "it is not written as fctool asm writes one (its items out of order or "
                        "given twice)";
        return false;
    }
    // The text that reads the samples from files says the same as the one checked.
    if (!options_.samplesDir.empty()) *text = Body(true, files) + tail;
    return true;
}

}  // namespace

bool DisassembleModule(const uint8_t* module, size_t size, const DisOptions& options,
                       std::string* text, std::vector<DisFile>* files, std::string* error,
                       std::string* namesNote)
{
    Disassembler d(module, size, options);
    std::string note;
    const bool ok = d.Run(text, files, error, &note);
    // Run needs a string for its note, while callers here may pass null. The note is handed over
    // on failure as well as on success.
    if (namesNote) *namesNote = note;
    return ok;
}

// The short form for callers that want only the text: the list of sample files is dropped, and no
// note about the names is asked for.
bool DisassembleModule(const uint8_t* module, size_t size, std::string* text, std::string* error)
{
    std::vector<DisFile> files;
    return DisassembleModule(module, size, DisOptions(), text, &files, error);
}
