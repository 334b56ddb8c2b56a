#include "fcasm/ModuleLint.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

enum : int {
    EntrySize = 13,
    BlockSize = 64,
    Rows = 32,
    EndMark = 0x49,
};

int32_t S32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// What the warnings need of a module: the sequence, the patterns and the
// count of volume sequences, read as the player reads them.
struct ModuleView {
    const uint8_t* bytes;
    size_t size;
    int64_t headerSize = 100;
    int entries = 0;
    int patternCount = 0;
    int64_t patternOffset = 0;
    int volumeSequences = 0;

    uint8_t At(int64_t offset) const
    {
        return offset >= 0 && uint64_t(offset) < size ? bytes[offset] : 0;
    }
    // Byte `at` (0..63) of pattern `p`; patterns past the count are empty.
    uint8_t PatternByte(int p, int at) const
    {
        return p < patternCount ? At(patternOffset + int64_t(p) * BlockSize + at) : 0;
    }
    uint8_t EntryByte(int e, int at) const { return At(headerSize + int64_t(e) * EntrySize + at); }

    // Rows of pattern `p` that play: up to the first end mark after row 0
    // (the first row is always played), else all 32.
    int PatternRows(int p) const
    {
        for (int r = 1; r < Rows; ++r)
            if (PatternByte(p, 2 * r) == EndMark) return r;
        return Rows;
    }
};

bool ReadView(const uint8_t* module, size_t size, ModuleView* v)
{
    if (size < 4) return false;
    const bool v14 = std::equal(module, module + 4, "FC14");
    if (!v14 && !std::equal(module, module + 4, "SMOD")) return false;
    v->bytes = module;
    v->size = size;
    v->headerSize = v14 ? 180 : 100;
    if (size < size_t(v->headerSize)) return false;
    int64_t entries = S32(module + 4) / EntrySize;
    if (!v14) entries &= 0xFF;
    v->entries = int(std::clamp<int64_t>(entries, 0, 256));
    v->patternOffset = S32(module + 8);
    v->patternCount = (S32(module + 12) / BlockSize) & 0xFF;
    v->volumeSequences = (S32(module + 28) / BlockSize) & 0xFF;
    return true;
}

std::string PatternText(const ModuleWarning& w, int pattern, const ModuleNameLookup& names)
{
    if (pattern >= w.patternCount) return "the empty pattern " + std::to_string(pattern);
    const std::string name = names ? names('p', pattern) : std::string();
    return "pattern " + (name.empty() ? std::to_string(pattern) : name);
}

std::string VoicesText(const std::vector<int>& voices)
{
    std::string out = voices.size() > 1 ? "voices " : "voice ";
    for (size_t i = 0; i < voices.size(); ++i) {
        if (i > 0) out += i + 1 == voices.size() ? " and " : ", ";
        out += std::to_string(voices[i]);
    }
    return out;
}

std::string RowsText(int n)
{
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

}  // namespace

int ModuleWarning::SelectedInstrument() const
{
    return int8_t(uint8_t(instrument + soundTranspose));
}

std::vector<ModuleWarning> FindModuleWarnings(const uint8_t* module, size_t size)
{
    std::vector<ModuleWarning> warnings;
    ModuleView m;
    if (!ReadView(module, size, &m)) return warnings;
    std::set<std::tuple<int, int, int>> seen;  // pattern, row, selected instrument
    for (int e = 0; e < m.entries; ++e) {
        int pattern[4], rows[4];
        for (int v = 0; v < 4; ++v) {
            pattern[v] = m.EntryByte(e, 3 * v);
            rows[v] = m.PatternRows(pattern[v]);
            const int soundTranspose = int8_t(m.EntryByte(e, 3 * v + 2));
            for (int r = 0; r < rows[v]; ++r) {
                const uint8_t note = m.PatternByte(pattern[v], 2 * r);
                const uint8_t info = m.PatternByte(pattern[v], 2 * r + 1);
                if ((note & 0x7F) == 0) continue;
                ModuleWarning w;
                w.kind = ModuleWarning::Kind::SilentInstrument;
                w.entry = e;
                w.voice = v;
                w.pattern = pattern[v];
                w.patternCount = m.patternCount;
                w.row = r;
                w.instrument = info & 0x3F;
                w.soundTranspose = soundTranspose;
                w.volumeSequences = m.volumeSequences;
                const int k = w.SelectedInstrument();
                if (k >= 0 && k < m.volumeSequences) continue;
                if (!seen.insert({pattern[v], r, k}).second) continue;
                warnings.push_back(w);
            }
        }
        const int shortest = *std::min_element(rows, rows + 4);
        const int longest = *std::max_element(rows, rows + 4);
        if (shortest == longest) continue;
        ModuleWarning w;
        w.kind = ModuleWarning::Kind::EntryCutShort;
        w.entry = e;
        w.voice = int(std::min_element(rows, rows + 4) - rows);
        w.pattern = pattern[w.voice];
        w.patternCount = m.patternCount;
        w.rows = shortest;
        for (int v = 0; v < 4; ++v)
            if (rows[v] > shortest) w.longer.push_back({v, pattern[v], rows[v]});
        warnings.push_back(w);
    }
    return warnings;
}

std::string DescribeModuleWarning(const ModuleWarning& w, const ModuleNameLookup& names)
{
    if (w.kind == ModuleWarning::Kind::SilentInstrument) {
        const int k = w.SelectedInstrument();
        std::string out = PatternText(w, w.pattern, names) + ", row " + std::to_string(w.row) + ": ";
        if (w.soundTranspose != 0) {
            out += "instrument " + std::to_string(w.instrument) + " with the sound transpose " +
                   std::to_string(w.soundTranspose) + " of sequence entry " +
                   std::to_string(w.entry) + " (voice " + std::to_string(w.voice) +
                   ") is instrument " + std::to_string(k) + ", which has";
        } else {
            out += "instrument " + std::to_string(k) + " has";
        }
        const int n = w.volumeSequences;
        out += " no volume sequence (the module has " +
               (n == 0 ? std::string("none")
                       : std::to_string(n) + (n == 1 ? ": 0" : ": 0.." + std::to_string(n - 1))) +
               "), so the note is silent";
        return out;
    }
    std::string out = "sequence entry " + std::to_string(w.entry) + " lasts only " + RowsText(w.rows) +
                      ": the end mark in " + PatternText(w, w.pattern, names) + " (voice " +
                      std::to_string(w.voice) +
                      ") ends it for all four voices; rows lost: ";
    // Voices that play the same pattern are named together.
    std::vector<bool> done(w.longer.size(), false);
    bool first = true;
    for (size_t i = 0; i < w.longer.size(); ++i) {
        if (done[i]) continue;
        std::vector<int> voices;
        for (size_t j = i; j < w.longer.size(); ++j) {
            if (w.longer[j].pattern == w.longer[i].pattern) {
                voices.push_back(w.longer[j].voice);
                done[j] = true;
            }
        }
        out += (first ? "" : ", ") + std::to_string(w.longer[i].rows - w.rows) + " of the " +
               RowsText(w.longer[i].rows) + " of " + PatternText(w, w.longer[i].pattern, names) + " (" +
               VoicesText(voices) + ")";
        first = false;
    }
    return out;
}
