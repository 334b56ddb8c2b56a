/*
 * Walks a module's sequence entry by entry and collects the notes and entries that will not sound
 * as written. Both the search and the row counts read through the same bounds-checked view, so
 * they agree on where a pattern ends. A finding is a plain record that holds all the numbers its
 * message needs, so it can be turned into text later, without the module's bytes. A module whose
 * header cannot be read gives an empty result.
 */
#include "fcasm/ModuleLint.h"

#include "player/ModuleFormat.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

// What the warnings need of a module: the sequence, the patterns and the
// count of volume sequences, as the player reads them.
struct ModuleView {
    // Borrowed, not copied: the module's bytes must outlive the view.
    const uint8_t* bytes;
    size_t size;
    ModuleHeader header;

    uint8_t At(int64_t offset) const
    {
        // Reads outside the module give 0. The sign is tested first, because a negative offset
        // cast to unsigned would be a huge number.
        return offset >= 0 && uint64_t(offset) < size ? bytes[offset] : 0;
    }
    // Byte `at` (0..63) of pattern `p`; patterns past the count are empty.
    uint8_t PatternByte(int p, int at) const
    {
        // A sequence entry names its pattern with a whole byte, so numbers past the module's count
        // can occur. Their rows read as 0, which starts no note.
        return p < header.patternCount
                   ? At(header.blocks[BlockOfPatterns].offset + int64_t(p) * BlockSize + at)
                   : 0;
    }
    uint8_t EntryByte(int e, int at) const
    {
        return At(header.headerSize + int64_t(e) * SequenceEntrySize + at);
    }
    int Entries() const
    {
        // The clamp bounds the loops over entries whatever count the header gives.
        return int(std::clamp<int64_t>(header.sequenceCount, 0, SequenceCapacity));
    }

    // Rows of pattern `p` that play: up to the first end mark after row 0
    // (the first row is always played), else all 32.
    int PatternRows(int p) const
    {
        // The search starts at row 1, so marks in rows 0 and 4 give 4 rows, not 0. The `::` picks
        // the constant, which this method's own name hides.
        for (int r = 1; r < ::PatternRows; ++r)
            if (PatternByte(p, RowSize * r) == PatternEndMark) return r;
        return ::PatternRows;
    }
};

bool ReadView(const uint8_t* module, size_t size, ModuleView* v)
{
    v->bytes = module;
    v->size = size;
    return ReadModuleHeader(module, size, &v->header, nullptr) == 0;
}

std::string PatternText(const ModuleWarning& w, int pattern, const ModuleNameLookup& names)
{
    // Patterns past the count are never looked up by name, since the module does not hold them.
    if (pattern >= w.patternCount) return "the empty pattern " + std::to_string(pattern);
    const std::string name = names ? names('p', pattern) : std::string();
    return "pattern " + (name.empty() ? std::to_string(pattern) : name);
}

std::string VoicesText(const std::vector<int>& voices)
{
    std::string out = voices.size() > 1 ? "voices " : "voice ";
    for (size_t i = 0; i < voices.size(); ++i) {
        // Voices 0, 1 and 3 come out as "voices 0, 1 and 3".
        if (i > 0) out += i + 1 == voices.size() ? " and " : ", ";
        out += std::to_string(voices[i]);
    }
    return out;
}

std::string RowsText(int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// The note whose period note `n` (0..127) plays: 48..59 the period of B-3
// (113), 72..83 the lowest the player sends (3424, that of note 60), from 84
// on the table's start again; every other note itself.
int SoundsAs(int n)
{
    if (n >= 48 && n <= 59) return 47;
    if (n >= 72 && n <= 83) return 60;
    // Notes 84..127 land on 0..43, below the first special range, so the result needs no second
    // mapping.
    if (n >= 84) return n - 84;
    return n;
}

// "C-4 (48)"; "note 120" has no name.
std::string NoteText(int n)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    // From 120 on the octave would be 10, which no longer fits the single digit added below.
    if (n > 119) return std::to_string(n);
    return std::string(names[n % 12]) + char('0' + n / 12) + " (" + std::to_string(n) + ")";
}

std::string NoteName(int n)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    // No range check is needed for the values SoundsAs returns, which stay within 0..71.
    return std::string(names[n % 12]) + char('0' + n / 12);
}

}  // namespace

int ModuleWarning::SelectedInstrument() const
{
    // The sum wraps to a signed byte: instrument 60 with transpose 100 is 160, which reads as -96.
    // A negative number has no volume sequence.
    return int8_t(uint8_t(instrument + soundTranspose));
}

std::vector<ModuleWarning> FindModuleWarnings(const uint8_t* module, size_t size)
{
    std::vector<ModuleWarning> warnings;
    ModuleView m;
    if (!ReadView(module, size, &m)) return warnings;
    // A pattern may be played by several entries and voices, and these sets let each finding
    // through once. The third part of the key depends on the transposes, so the same row is
    // reported again when another transpose leads to a different bad instrument or note.
    std::set<std::tuple<int, int, int>> seen;   // pattern, row, selected instrument
    std::set<std::tuple<int, int, int>> heard;  // pattern, row, note heard
    const int patternCount = m.header.patternCount;
    const int volumeSequences = m.header.volumeSequenceCount;
    for (int e = 0; e < m.Entries(); ++e) {
        int pattern[4], rows[4];
        for (int v = 0; v < 4; ++v) {
            // Each voice has its own group of bytes in the entry: the pattern, the note transpose
            // and the sound transpose, the last two signed.
            pattern[v] = m.EntryByte(e, SequenceVoiceSize * v);
            rows[v] = m.PatternRows(pattern[v]);
            const int noteTranspose = int8_t(m.EntryByte(e, SequenceVoiceSize * v + 1));
            const int soundTranspose = int8_t(m.EntryByte(e, SequenceVoiceSize * v + 2));
            for (int r = 0; r < rows[v]; ++r) {
                const uint8_t note = m.PatternByte(pattern[v], RowSize * r);
                const uint8_t info = m.PatternByte(pattern[v], RowSize * r + 1);
                // A row without a note starts nothing, so neither its instrument nor its
                // transposed pitch matters.
                if ((note & NoteMask) == 0) continue;
                // A warning about this row of this voice in this entry.
                auto warningHere = [&](ModuleWarning::Kind kind) {
                    ModuleWarning w;
                    w.kind = kind;
                    w.entry = e;
                    w.voice = v;
                    w.pattern = pattern[v];
                    w.patternCount = patternCount;
                    w.row = r;
                    return w;
                };
                // The mask wraps negative sums as well: note 10 with transpose -20 is -10, which
                // becomes 118 and sounds as note 34.
                const int h = (note + noteTranspose) & NoteMask;
                const int as = SoundsAs(h);
                // The range test comes before the insert, so only notes that sound different enter
                // the set. The insert tells whether this one is new.
                if (as != h && heard.insert({pattern[v], r, h}).second) {
                    ModuleWarning n = warningHere(ModuleWarning::Kind::NoteOutOfRange);
                    n.note = note & NoteMask;
                    n.noteTranspose = noteTranspose;
                    n.heard = h;
                    n.soundsAs = as;
                    warnings.push_back(n);
                }
                // The same row can give both kinds of warning, so this check runs whether or not
                // the note was out of range.
                ModuleWarning w = warningHere(ModuleWarning::Kind::SilentInstrument);
                w.instrument = info & InfoInstrumentMask;
                w.soundTranspose = soundTranspose;
                w.volumeSequences = volumeSequences;
                const int k = w.SelectedInstrument();
                // Negative numbers need their own test, as they would pass the comparison with the
                // count.
                if (k >= 0 && k < volumeSequences) continue;
                if (!seen.insert({pattern[v], r, k}).second) continue;
                warnings.push_back(w);
            }
        }
        const int shortest = *std::min_element(rows, rows + 4);
        const int longest = *std::max_element(rows, rows + 4);
        // Patterns of equal length lose no rows, even when all four end early. With 32, 4, 32 and
        // 32 rows the entry lasts 4, voice 1 ends it, and voices 0, 2 and 3 are listed as longer.
        if (shortest == longest) continue;
        ModuleWarning w;
        w.kind = ModuleWarning::Kind::EntryCutShort;
        w.entry = e;
        // When several voices share the shortest length, the first of them is named.
        w.voice = int(std::min_element(rows, rows + 4) - rows);
        w.pattern = pattern[w.voice];
        w.patternCount = patternCount;
        w.rows = shortest;
        for (int v = 0; v < 4; ++v)
            if (rows[v] > shortest) w.longer.push_back({v, pattern[v], rows[v]});
        warnings.push_back(w);
    }
    return warnings;
}

std::vector<int> SequenceEntryRows(const uint8_t* module, size_t size)
{
    std::vector<int> rows;
    ModuleView m;
    if (!ReadView(module, size, &m)) return rows;
    for (int e = 0; e < m.Entries(); ++e) {
        int shortest = PatternRows;
        for (int v = 0; v < 4; ++v)
            shortest = std::min(shortest, m.PatternRows(m.EntryByte(e, SequenceVoiceSize * v)));
        rows.push_back(shortest);
    }
    return rows;
}

std::string DescribeModuleWarning(const ModuleWarning& w, const ModuleNameLookup& names)
{
    if (w.kind == ModuleWarning::Kind::NoteOutOfRange) {
        std::string out = PatternText(w, w.pattern, names) + ", row " + std::to_string(w.row) +
                          ", in sequence entry " + std::to_string(w.entry) + " (voice " +
                          std::to_string(w.voice) + "): note " + NoteText(w.note);
        // Without a transpose the written and the heard note are the same, so the middle part is
        // left out. Note 40 with transpose 10 reads "note E-3 (40) with the note transpose 10 is
        // note D-4 (50), which sounds as B-3".
        if (w.noteTranspose != 0)
            out += " with the note transpose " + std::to_string(w.noteTranspose) + " is note " +
                   NoteText(w.heard) + ", which";
        out += " sounds as " + NoteName(w.soundsAs) + ": ";
        // Upper bounds are enough here, because notes 0..47 and 60..71 sound as themselves and
        // give no warning of this kind.
        if (w.heard <= 59)
            out += "notes 48..59 (C-4..B-4) all play period 113, the highest the player sends";
        else if (w.heard <= 83)
            out += "notes 72..83 (C-6..B-6) lie below the lowest pitch the player sends, "
                   "period 3424";
        else
            out += "from note 84 (C-7) on the period table starts again at C-0";
        return out;
    }
    if (w.kind == ModuleWarning::Kind::SilentInstrument) {
        const int k = w.SelectedInstrument();
        std::string out =
            PatternText(w, w.pattern, names) + ", row " + std::to_string(w.row) + ": ";
        // The entry and voice are named only when a transpose takes part; otherwise the row alone
        // decides the instrument.
        if (w.soundTranspose != 0) {
            out += "instrument " + std::to_string(w.instrument) + " with the sound transpose " +
                   std::to_string(w.soundTranspose) + " of sequence entry " +
                   std::to_string(w.entry) + " (voice " + std::to_string(w.voice) +
                   ") is instrument " + std::to_string(k) + ", which has";
        } else {
            out += "instrument " + std::to_string(k) + " has";
        }
        const int n = w.volumeSequences;
        // The count is followed by the valid numbers: "none", "1: 0" or, for five, "5: 0..4".
        out += " no volume sequence (the module has " +
               (n == 0 ? std::string("none")
                       : std::to_string(n) + (n == 1 ? ": 0" : ": 0.." + std::to_string(n - 1))) +
               "), so the note is silent";
        return out;
    }
    std::string out = "sequence entry " + std::to_string(w.entry) + " lasts only " +
                      RowsText(w.rows) + ": the end mark in " + PatternText(w, w.pattern, names) +
                      " (voice " + std::to_string(w.voice) +
                      ") ends it for all four voices; rows lost: ";
    // Voices that play the same pattern are named together.
    std::vector<bool> done(w.longer.size(), false);
    bool first = true;
    for (size_t i = 0; i < w.longer.size(); ++i) {
        if (done[i]) continue;
        std::vector<int> voices;
        // Equal patterns have equal lengths, so the first voice's row count serves the whole
        // group. If the entry lasts 4 rows and voices 0 and 2 play pattern 7 to row 32, this gives
        // "28 of the 32 rows of pattern 7 (voices 0 and 2)".
        for (size_t j = i; j < w.longer.size(); ++j) {
            if (w.longer[j].pattern == w.longer[i].pattern) {
                voices.push_back(w.longer[j].voice);
                done[j] = true;
            }
        }
        out += (first ? "" : ", ") + std::to_string(w.longer[i].rows - w.rows) + " of the " +
               RowsText(w.longer[i].rows) + " of " + PatternText(w, w.longer[i].pattern, names) +
               " (" + VoicesText(voices) + ")";
        first = false;
    }
    return out;
}
