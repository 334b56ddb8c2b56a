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
#include "fcasm/ModuleNames.h"
#include "fcasm/SampleWav.h"

namespace {

constexpr size_t kMaxDisSize = MaxModuleFileSize;

struct Reader {
    const uint8_t* data;
    size_t size;

    // Bytes past the end read as 0; the `filesize` statement cuts them off again.
    uint8_t At(int64_t offset) const
    {
        return offset >= 0 && uint64_t(offset) < size ? data[offset] : 0;
    }
    uint32_t U16(int64_t offset) const { return uint32_t(At(offset) << 8 | At(offset + 1)); }
    int64_t S32(int64_t offset) const
    {
        uint32_t v = uint32_t(At(offset)) << 24 | uint32_t(At(offset + 1)) << 16 |
                     uint32_t(At(offset + 2)) << 8 | At(offset + 3);
        return int64_t(int32_t(v));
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
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    return std::string(names[note % 12]) + char('0' + note / 12);
}

// A byte as a pitch value of a frequency sequence.
std::string PitchText(uint8_t v)
{
    if (v < 64) return Dec(v);
    if (v < 128) return "-" + Dec(128 - v);
    if ((v & 0x7F) <= 119) return NoteName(v & 0x7F);
    return Format("0x%02X", v);
}

// A byte written where the assembler takes numbers as raw bytes.
std::string RawText(uint8_t v) { return v < 128 ? Dec(v) : Format("0x%02X", v); }

std::string Signed(uint8_t v) { return Dec(int8_t(v)); }

// One item of a printed program.
struct Item {
    int pos;             // byte position of its first byte in the block
    std::string text;
    bool breakAfter;     // the line ends after it (end, loop, goto)
    int loopTarget;      // the operand of a loop, or -1
};

// Prints program items, at most 16 and 90 columns to a line, with a label before every item
// that a loop of the same block jumps to (targets from `firstTarget` to 63). With `labels`
// (the names the module keeps) those labels are printed where they stand, and only loops to
// them jump to a label.
void PrintItems(std::string* out, const std::vector<Item>& items, int firstTarget,
                const std::map<int, std::string>* labels = nullptr)
{
    std::vector<bool> start(64, false), target(64, false);
    std::vector<std::string> label(64);
    for (const Item& it : items) start[size_t(it.pos)] = true;
    if (labels) {
        for (const auto& [position, name] : *labels) {
            if (position < 64 && start[size_t(position)]) {
                target[size_t(position)] = true;
                label[size_t(position)] = name;
            }
        }
    } else {
        for (const Item& it : items) {
            if (it.loopTarget >= firstTarget && it.loopTarget < 64 && start[size_t(it.loopTarget)]) {
                target[size_t(it.loopTarget)] = true;
                label[size_t(it.loopTarget)] = "l" + Dec(it.loopTarget);
            }
        }
    }
    std::string line;
    int count = 0;
    auto put = [&](const std::string& text) {
        if (line.size() + 1 + text.size() > 90) {
            *out += line + "\n";
            line.clear();
            count = 0;
        }
        line += (line.empty() ? "  " : " ") + text;
    };
    for (const Item& it : items) {
        if (target[size_t(it.pos)]) put(label[size_t(it.pos)] + ":");
        if (it.loopTarget >= 0 && it.loopTarget < 64 && target[size_t(it.loopTarget)])
            put("loop " + label[size_t(it.loopTarget)]);
        else
            put(it.text);
        if (it.breakAfter || ++count >= 16) {
            *out += line + "\n";
            line.clear();
            count = 0;
        }
    }
    if (!line.empty()) *out += line + "\n";
}

class Disassembler {
public:
    Disassembler(const uint8_t* data, size_t size, const DisOptions& options)
        : file_{data, size}, r_{data, size}, options_(options)
    {
    }
    bool Run(std::string* text, std::vector<DisFile>* files, std::string* error);

private:
    // One attempt: the module is the first `moduleSize` bytes of the file,
    // printed with `names` (none: numbers only).
    bool RunWith(const ModuleNames& names, size_t moduleSize, std::string* text,
                 std::vector<DisFile>* files, std::string* error);
    bool ReadHeader(std::string* error);
    // `samplesAsFiles`: samples as `file` statements instead of `data` lines.
    std::string Body(bool samplesAsFiles, std::vector<DisFile>* files);
    std::string PatternRef(int number) const;
    std::string Named(const std::map<int, std::string>& names, int number,
                      const std::string& otherwise, const std::string& prefix = "") const;
    const std::map<int, std::string>* LabelsOf(char kind, int number) const;
    void Sequence(std::string* out);
    void Pattern(std::string* out, int index, const uint8_t* b);
    void FreqSeq(std::string* out, int index, const uint8_t* b);
    void VolSeq(std::string* out, int index, const uint8_t* b);
    void Data(std::string* out, int64_t offset, int64_t count);
    std::string SoundText(uint8_t v) const;

    Reader file_;   // the whole file
    Reader r_;      // the module: the file without a names block after it
    DisOptions options_;
    ModuleNames names_;
    bool printed_[256] = {};   // patterns printed as sections; others are 'empty N'
    bool v13_ = true;
    int64_t hdr_ = 100;
    int64_t seqSize_ = 0, seqCount_ = 0;
    int64_t offset_[4] = {0, 0, 0, 0};  // patterns, freqseqs, volseqs, samples
    int64_t size_[3] = {0, 0, 0};       // patterns, freqseqs, volseqs
    int64_t count_[3] = {0, 0, 0};
    int64_t field36_ = 0;
    bool packed_ = false;
    int64_t sampleRegion_ = 0;
    int64_t waveOffset_ = 0, waveRegion_ = 0;
    uint32_t sampleLength_[10] = {}, loopStart_[10] = {}, loopLength_[10] = {};
    uint8_t waveLength_[80] = {};
    std::string layout_;
};

bool Disassembler::ReadHeader(std::string* error)
{
    if (r_.size < 4 || !(std::equal(r_.data, r_.data + 4, "SMOD") ||
                         std::equal(r_.data, r_.data + 4, "FC14"))) {
        *error = "not a Future Composer module: the first four bytes are not \"SMOD\" or \"FC14\"";
        return false;
    }
    if (r_.size > kMaxDisSize) {
        *error = "the file is larger than 8 MiB";
        return false;
    }
    v13_ = r_.data[0] == 'S';
    hdr_ = v13_ ? 100 : 180;
    if (r_.size < size_t(hdr_)) {
        *error = "the header is cut short: " + Dec((long long)r_.size) + " of " + Dec(hdr_) +
                 " bytes";
        return false;
    }
    seqSize_ = r_.S32(4);
    for (int k = 0; k < 3; ++k) {
        offset_[k] = r_.S32(8 + 8 * k);
        size_[k] = r_.S32(12 + 8 * k);
    }
    offset_[3] = r_.S32(32);
    field36_ = r_.U32(36);
    seqCount_ = seqSize_ / 13;
    if (v13_) seqCount_ &= 0xFF;
    if (seqCount_ < 0) {
        *error = "the sequence size " + Dec(seqSize_) + " is negative";
        return false;
    }
    if (seqCount_ > 256) {
        *error = "the sequence has " + Dec(seqCount_) + " entries; a 1.4 module holds at most 256";
        return false;
    }
    for (int k = 0; k < 3; ++k) count_[k] = (size_[k] / 64) & 0xFF;

    int64_t tailSum = 0, plainSum = 0;
    for (int i = 0; i < 10; ++i) {
        sampleLength_[i] = r_.U16(40 + 6 * i);
        loopStart_[i] = r_.U16(42 + 6 * i);
        loopLength_[i] = r_.U16(44 + 6 * i);
        if (sampleLength_[i] > 1) {
            tailSum += 2 * int64_t(sampleLength_[i]) + 2;
            plainSum += 2 * int64_t(sampleLength_[i]);
        }
    }
    packed_ = plainSum != tailSum &&
              field36_ == (v13_ ? plainSum : offset_[3] + plainSum);
    sampleRegion_ = packed_ ? plainSum : tailSum;
    waveOffset_ = offset_[3] + sampleRegion_;
    waveRegion_ = 0;
    if (!v13_)
        for (int k = 0; k < 80; ++k) {
            waveLength_[k] = r_.At(100 + k);
            int eff = std::min<int>(waveLength_[k], 128);
            if (eff > 1) waveRegion_ += 2 * eff;
        }
    const int64_t regionSize[5] = {count_[0] * 64, count_[1] * 64, count_[2] * 64, sampleRegion_,
                                   waveRegion_};
    const int64_t regionOffset[5] = {offset_[0], offset_[1], offset_[2], offset_[3], waveOffset_};
    static const char* const regionNames[5] = {"patterns", "frequency sequences",
                                               "volume sequences", "samples", "waveforms"};
    for (int k = 0; k < 5; ++k)
        if (regionSize[k] > 0 && (regionOffset[k] < 0 || uint64_t(regionOffset[k]) > r_.size)) {
            *error = std::string("the ") + regionNames[k] + " begin at byte " +
                     Dec(regionOffset[k]) + ", outside the file";
            return false;
        }

    // Layout statements where the assembler would not lay it out so by itself.
    auto hex = [](int64_t v) { return Format("0x%llX", (long long)(uint32_t(v))); };
    auto size = [&hex](int64_t v) { return v >= 0 ? Dec(v) : hex(v); };
    if (seqSize_ != 13 * seqCount_) layout_ += "  size sequence " + size(seqSize_) + "\n";
    int64_t end = hdr_ + seqSize_;
    static const char* const keys[4] = {"patterns", "freqseqs", "volseqs", "samples"};
    for (int k = 0; k < 4; ++k) {
        if (offset_[k] != end)
            layout_ += std::string("  offset ") + keys[k] + " " + hex(offset_[k]) + "\n";
        if (k < 3 && size_[k] != 64 * count_[k])
            layout_ += std::string("  size ") + keys[k] + " " + size(size_[k]) + "\n";
        end = offset_[k] + (k < 3 ? size_[k] : sampleRegion_);
    }
    if (packed_) layout_ += "  packed\n";
    if (uint32_t(field36_) != uint32_t(v13_ ? sampleRegion_ : waveOffset_))
        layout_ += "  field36 " + hex(field36_) + "\n";
    return true;
}

std::string Disassembler::SoundText(uint8_t v) const
{
    if (v <= 63) {
        auto it = names_.sounds.find(v);
        if (it != names_.sounds.end()) return it->second;
    }
    if (v >= 10 && v <= (v13_ ? 56 : 63)) return "w" + Dec(v - 10);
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
    if (!printed_[number]) return "empty " + Format("%3lld", number);
    const std::string ref = Named(names_.patterns, number, Format("%3lld", number));
    return ref.size() < 3 ? std::string(3 - ref.size(), ' ') + ref : ref;
}

// The labels the names give for frequency ('f') or volume ('v') sequence
// `number`, or null to make labels of the loop targets.
const std::map<int, std::string>* Disassembler::LabelsOf(char kind, int number) const
{
    static const std::map<int, std::string> none;
    if (names_.Empty()) return nullptr;
    auto it = names_.labels.find({kind, number});
    return it == names_.labels.end() ? &none : &it->second;
}

void Disassembler::Sequence(std::string* out)
{
    *out += "sequence\n";
    if (seqCount_ > 0)
        *out += "  ; pattern, note transpose, sound transpose of voices 0 | 1 | 2 | 3, speed\n";
    // The patterns of all entries in one column width, so that the voices line up.
    auto bareEmpty = [this](int64_t at) {
        return !printed_[r_.At(at)] && r_.At(at) == 255 && r_.At(at + 1) == 0 && r_.At(at + 2) == 0;
    };
    size_t width = 3;
    for (int64_t e = 0; e < seqCount_; ++e)
        for (int v = 0; v < 4; ++v)
            if (!bareEmpty(hdr_ + 13 * e + 3 * v))
                width = std::max(width, PatternRef(r_.At(hdr_ + 13 * e + 3 * v)).size());
    for (int64_t e = 0; e < seqCount_; ++e) {
        int64_t at = hdr_ + 13 * e;
        std::string line = " ";
        for (int v = 0; v < 4; ++v) {
            if (v > 0) line += " |";
            const int pattern = r_.At(at + 3 * v);
            const int nt = int8_t(r_.At(at + 3 * v + 1)), st = int8_t(r_.At(at + 3 * v + 2));
            if (bareEmpty(at + 3 * v)) {
                line += " " + std::string("empty") + std::string(width + 5, ' ');
                continue;
            }
            std::string ref = PatternRef(pattern);
            ref += std::string(width - std::min(width, ref.size()), ' ');
            line += " " + ref + Format(" %4lld", nt) + Format(" %4lld", st);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (r_.At(at + 12) != 0) line += "   speed " + Dec(r_.At(at + 12));
        *out += line + "\n";
    }
}

void Disassembler::Pattern(std::string* out, int index, const uint8_t* b)
{
    *out += "\npattern " + Dec(index) + Named(names_.patterns, index, "", " ") + "\n";
    int lastRow = 31;
    for (int k = 0; k < 32; ++k) {
        if (b[2 * k] != 0x49) continue;
        bool zeroAfter = true;
        for (int j = 2 * k + 2; j < 64; ++j)
            if (b[j]) zeroAfter = false;
        if (zeroAfter) {
            lastRow = k;
            break;
        }
    }
    bool consumed[33] = {};
    std::string pending;
    int pendingCount = 0;
    auto flush = [&]() {
        if (pendingCount == 0) return;
        *out += "  " + pending + (pendingCount > 1 ? " *" + Dec(pendingCount) : "") + "\n";
        pendingCount = 0;
    };
    for (int row = 0; row <= lastRow; ++row) {
        const uint8_t note = b[2 * row], info = b[2 * row + 1];
        if (consumed[row]) {
            flush();
            *out += "  ---\n";
            continue;
        }
        std::string text;
        if (note == 0)
            text = "---";
        else if (note == 0x49)
            text = "end";
        else if (note <= 119)
            text = NoteName(note);
        else
            text = RawText(note);
        const int inst = info & 0x3F;
        if (inst != 0 || (note != 0 && note != 0x49))
            text += " " + Named(names_.volumeSequences, inst, Dec(inst));
        bool mergeable = true;
        if ((info & 0x80) && row < 31 && row + 1 <= lastRow && b[2 * row + 2] == 0) {
            text += " porta " + Signed(b[2 * row + 3]);
            consumed[row + 1] = true;
            mergeable = false;
        } else if (info & 0x80) {
            text += " portaon";
        }
        if (info & 0x40) text += " portaoff";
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
    flush();
}

void Disassembler::FreqSeq(std::string* out, int index, const uint8_t* b)
{
    *out += "\nfreqseq " + Dec(index) + Named(names_.frequencySequences, index, "", " ") + "\n";
    int last = -1;
    for (int k = 0; k < 64; ++k)
        if (b[k]) last = k;
    std::vector<Item> items;
    int p = 0;
    auto add = [&](const std::string& text, bool breakAfter) {
        items.push_back({p, text, breakAfter, -1});
    };
    bool pitchNext = false;
    while (p <= last) {
        const uint8_t c = b[p];
        if (pitchNext) {
            add(PitchText(c), false);
            ++p;
            pitchNext = false;
            continue;
        }
        const bool one = p + 1 < 64, two = p + 2 < 64;
        if (c == 0xE0 && one) {
            add("loop " + Dec(b[p + 1]), true);
            items.back().loopTarget = b[p + 1];
            p += 2;
        } else if (c == 0xE1) {
            add("end", true);
            p += 1;
        } else if ((c == 0xE2 || c == 0xE4) && one) {
            add((c == 0xE2 ? "sound " : "change ") + SoundText(b[p + 1]), false);
            p += 2;
            pitchNext = true;
        } else if (c == 0xE3 && two) {
            add("vibrato " + Dec(b[p + 1]) + " " + Signed(b[p + 2]), false);
            p += 3;
            pitchNext = true;
        } else if (c == 0xE7 && one) {
            add("goto " + Named(names_.frequencySequences, b[p + 1], Dec(b[p + 1])), true);
            p += 2;
        } else if (c == 0xE8 && one) {
            add("wait " + Dec(b[p + 1]), false);
            p += 2;
        } else if (c == 0xE9 && two) {
            if (b[p + 1] == 0 && b[p + 2] == 0)
                add("stop", false);
            else
                add("0xE9 " + RawText(b[p + 1]) + " " + RawText(b[p + 2]), false);
            p += 3;
            pitchNext = true;
        } else if (c == 0xEA && two) {
            add("bend " + Signed(b[p + 1]) + " " + Dec(b[p + 2]), false);
            p += 3;
            pitchNext = true;
        } else if (c == 0xE0 || (c >= 0xE2 && c <= 0xE4) || (c >= 0xE7 && c <= 0xEA)) {
            add(RawText(c), false);  // a code whose operands lie in the next block
            p += 1;
        } else {
            add(PitchText(c), false);
            p += 1;
        }
    }
    PrintItems(out, items, 0, LabelsOf('f', index));
}

void Disassembler::VolSeq(std::string* out, int index, const uint8_t* b)
{
    *out += "\nvolseq " + Dec(index) + Named(names_.volumeSequences, index, "", " ") + " speed " +
            Dec(b[0]) + " freq " + Named(names_.frequencySequences, b[1], Dec(b[1]));
    if (b[2] || b[3]) *out += " vibrato " + Dec(b[2]) + " " + Signed(b[3]);
    if (b[4]) *out += " delay " + Dec(b[4]);
    *out += "\n";
    int last = -1;
    for (int k = 5; k < 64; ++k)
        if (b[k]) last = k;
    std::vector<Item> items;
    int p = 5;
    auto add = [&](const std::string& text, bool breakAfter) {
        items.push_back({p, text, breakAfter, -1});
    };
    while (p <= last) {
        const uint8_t c = b[p];
        if (c == 0xE0 && p + 1 < 64) {
            add("loop " + Dec(b[p + 1]), true);
            items.back().loopTarget = b[p + 1];
            p += 2;
        } else if (c == 0xE1) {
            add("end", true);
            p += 1;
        } else if (c == 0xE8 && p + 1 < 64) {
            add("sustain " + Dec(b[p + 1]), false);
            p += 2;
        } else if (c == 0xEA && p + 2 < 64) {
            add("slide " + Signed(b[p + 1]) + " " + Dec(b[p + 2]), false);
            p += 3;
        } else {
            add(RawText(c), false);
            p += 1;
        }
    }
    PrintItems(out, items, 5, LabelsOf('v', index));
}

void Disassembler::Data(std::string* out, int64_t offset, int64_t count)
{
    for (int64_t i = 0; i < count; i += 32) {
        std::string line = "  data";
        for (int64_t j = i; j < std::min(count, i + 32); ++j) line += " " + Hex2(r_.At(offset + j));
        *out += line + "\n";
    }
}

std::string Disassembler::Body(bool samplesAsFiles, std::vector<DisFile>* files)
{
    std::string out = std::string("; disassembled by fctool dis\nversion ") +
                      (v13_ ? "1.3" : "1.4") + "\n";
    // A block is printed when it holds anything, is the last of its area, or
    // has a name; the number of the next printed one skips the others.
    const std::map<int, std::string>* named[3] = {&names_.patterns, &names_.frequencySequences,
                                                  &names_.volumeSequences};
    std::vector<bool> print[3];
    for (int k = 0; k < 3; ++k) {
        print[k].assign(size_t(count_[k]), false);
        for (int64_t i = 0; i < count_[k]; ++i) {
            bool zero = true;
            for (int j = 0; j < 64; ++j)
                if (r_.At(offset_[k] + 64 * i + j)) zero = false;
            print[k][size_t(i)] = !zero || i == count_[k] - 1 || named[k]->count(int(i)) > 0;
        }
    }
    for (int i = 0; i < 256; ++i) printed_[i] = i < count_[0] && print[0][size_t(i)];
    out += "\n";
    Sequence(&out);
    uint8_t block[64];
    for (int k = 0; k < 3; ++k)
        for (int64_t i = 0; i < count_[k]; ++i) {
            if (!print[k][size_t(i)]) continue;
            for (int j = 0; j < 64; ++j) block[j] = r_.At(offset_[k] + 64 * i + j);
            if (k == 0) Pattern(&out, int(i), block);
            if (k == 1) FreqSeq(&out, int(i), block);
            if (k == 2) VolSeq(&out, int(i), block);
        }
    int64_t pos = offset_[3];
    for (int i = 0; i < 10; ++i) {
        const uint32_t len = sampleLength_[i];
        const std::string name = Named(names_.sounds, i, "");
        if (len == 0 && loopStart_[i] == 0 && loopLength_[i] == 0 && name.empty()) continue;
        out += "\nsample " + Dec(i) + (name.empty() ? "" : " " + name) + "\n  length " + Dec(len) +
               "\n  loop " + Dec(loopStart_[i]) + " " + Dec(loopLength_[i]) + "\n";
        if (len > 1) {
            if (samplesAsFiles) {
                std::vector<uint8_t> points(2 * size_t(len));
                for (size_t j = 0; j < points.size(); ++j) points[j] = r_.At(pos + int64_t(j));
                DisFile f;
                f.name = (name.empty() ? "sample" + Dec(i) : name) + ".wav";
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
                if (r_.At(pos) || r_.At(pos + 1))
                    out += "  tail " + Hex2(r_.At(pos)) + " " + Hex2(r_.At(pos + 1)) + "\n";
                pos += 2;
            }
        }
    }
    pos = waveOffset_;
    if (!v13_)
        for (int k = 0; k < 80; ++k) {
            const std::string name = Named(names_.sounds, 10 + k, "");
            if (waveLength_[k] == 0 && name.empty()) continue;
            out += "\nwaveform " + Dec(k) + (name.empty() ? "" : " " + name) + "\n  length " +
                   Dec(waveLength_[k]) + "\n";
            int eff = std::min<int>(waveLength_[k], 128);
            if (eff > 1) {
                Data(&out, pos, 2 * eff);
                pos += 2 * eff;
            }
        }
    return out;
}

bool Disassembler::Run(std::string* text, std::vector<DisFile>* files, std::string* error)
{
    ModuleNames names;
    size_t moduleSize = file_.size;
    if (options_.useNames && DecodeModuleNames(file_.data, file_.size, &names, &moduleSize) &&
        !names.Empty()) {
        std::string ignored;
        if (RunWith(names, moduleSize, text, files, &ignored)) return true;
    }
    // Without names, a names block is data after the module like any other.
    return RunWith(ModuleNames(), file_.size, text, files, error);
}

bool Disassembler::RunWith(const ModuleNames& names, size_t moduleSize, std::string* text,
                           std::vector<DisFile>* files, std::string* error)
{
    names_ = names;
    r_ = Reader{file_.data, moduleSize};
    layout_.clear();
    files->clear();
    if (!ReadHeader(error)) return false;
    const std::string body = Body(false, files);
    AsmOptions options;
    options.allowFileReads = false;
    std::vector<uint8_t> first;
    std::string why;
    std::string withLayout = body + (layout_.empty() ? "" : "\nlayout\n" + layout_);
    if (!AssembleModuleText(withLayout, "(disassembly)", options, &first, &why)) {
        *error = "internal error: the disassembly does not assemble: " + why;
        return false;
    }
    // Every byte the blocks do not give becomes a fill.
    std::string fills;
    size_t i = 0;
    int64_t produced = int64_t(first.size());
    auto expected = [&](size_t at) -> uint8_t { return at < first.size() ? first[at] : 0; };
    while (i < r_.size) {
        if (r_.data[i] == expected(i)) {
            ++i;
            continue;
        }
        size_t start = i, stop = i + 1;  // [start, stop) differs at both ends
        size_t j = i + 1;
        while (j < r_.size && j - start < 32) {
            if (r_.data[j] != expected(j)) stop = j + 1;
            else if (j - stop >= 4) break;
            ++j;
        }
        std::string line = "  fill " + Format("0x%llX", (long long)start);
        for (size_t k = start; k < stop; ++k) line += " " + Hex2(r_.data[k]);
        fills += line + "\n";
        produced = std::max<int64_t>(produced, int64_t(stop));
        i = stop;
    }
    std::string layout = layout_ + fills;
    if (produced != int64_t(r_.size)) layout += "  filesize " + Dec((long long)r_.size) + "\n";
    const std::string tail = layout.empty() ? "" : "\nlayout\n" + layout;
    *text = body + tail;
    options.keepNames = !names.Empty();
    std::vector<uint8_t> check;
    if (!AssembleModuleText(*text, "(disassembly)", options, &check, &why)) {
        *error = "internal error: the disassembly does not assemble: " + why;
        return false;
    }
    if (check.size() != file_.size || !std::equal(check.begin(), check.end(), file_.data)) {
        *error = "internal error: the disassembly does not assemble to the same bytes";
        return false;
    }
    // The text that reads the samples from files says the same as the one checked.
    if (!options_.samplesDir.empty()) *text = Body(true, files) + tail;
    return true;
}

}  // namespace

bool DisassembleModule(const uint8_t* module, size_t size, const DisOptions& options,
                       std::string* text, std::vector<DisFile>* files, std::string* error)
{
    Disassembler d(module, size, options);
    return d.Run(text, files, error);
}

bool DisassembleModule(const uint8_t* module, size_t size, std::string* text, std::string* error)
{
    std::vector<DisFile> files;
    return DisassembleModule(module, size, DisOptions(), text, &files, error);
}
