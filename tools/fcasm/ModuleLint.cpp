/*
 * Looks through a module's bytes for things that play but sound silent, off pitch, too slow, cut
 * short or past a sample's end, and puts them into words. FindModuleWarnings reads through a
 * ModuleView, checks the samples first and then the sequence entry by entry, and stores plain
 * numbers in each ModuleWarning. DescribeModuleWarning needs only those numbers and a name lookup,
 * so it works without the module bytes. ModuleWarningLines builds on that text: two warnings count
 * as the same when their descriptions match once the entry is taken out.
 */
#include "fcasm/ModuleLint.h"

#include "player/ModuleFormat.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace {

// Ticks a row from which a row lasts a second or more (50 ticks a second).
constexpr int SlowestUsualSpeed = 50;

// What the warnings need of a module: the sequence, the patterns and the
// count of volume sequences, as the player reads them.
struct ModuleView {
    // Borrowed, not copied: the module's bytes must outlive the view.
    const uint8_t* bytes;
    size_t size;
    ModuleHeader header;

    // Every read of module bytes in the view goes through here, and one outside the module gives
    // 0. The sign is tested before the cast to unsigned, and offsets are 64 bits wide so that
    // block offset plus index times size does not wrap in an int.
    uint8_t At(int64_t offset) const
    {
        return offset >= 0 && uint64_t(offset) < size ? bytes[offset] : 0;
    }
    // Byte `at` (0..63) of pattern `p`; patterns past the count are empty.
    uint8_t PatternByte(int p, int at) const
    {
        return p < header.patternCount
                   ? At(header.blocks[BlockOfPatterns].offset + int64_t(p) * BlockSize + at)
                   : 0;
    }
    // The sequence starts right behind the header. An entry holds a group of SequenceVoiceSize
    // bytes for each voice (pattern, note transpose, sound transpose) and the speed at
    // SequenceSpeedAt.
    uint8_t EntryByte(int e, int at) const
    {
        return At(header.headerSize + int64_t(e) * SequenceEntrySize + at);
    }
    // `index` is not compared with the block's count here. At() only guards the end of the module,
    // so a caller must check the count first or it reads bytes of whatever lies behind the block.
    uint8_t BlockByte(int block, int index, int at) const
    {
        return At(header.blocks[block].offset + int64_t(index) * BlockSize + at);
    }
    // Whether sound `s` (0..63) has data to play.
    bool SoundHasData(int s) const
    {
        // Lengths are in words, and a length of 1 counts as empty just like 0.
        if (s < FirstWaveSound) return header.samples[s].length > 1;
        const int w = s - FirstWaveSound;
        // Without the 1.4 format the waveforms are the player's own, so only the number decides:
        // sound 57 is waveform 47, the first one past w0..w46.
        if (!header.version14) return w < BuiltInWaveCount;
        return ModuleWaveLength(header.waveLengths[w]) > 1;
    }
    // The first sound without data that volume sequence `k`'s frequency
    // sequence (and those it goes on with) starts or changes to: the sound
    // in *sound and the frequency sequence in *freq; false for none.
    bool SilentSoundOf(int k, int* sound, int* freq) const
    {
        // One byte, so up to 255; the loop below checks it against the count before it is used as
        // an index.
        int f = BlockByte(BlockOfVolumeSequences, k, VolumeFrequencySequenceAt);
        std::set<int> visited;
        // A frequency sequence may go on with one that leads back to it. The insert fails on the
        // second visit, which ends the walk instead of circling for good.
        while (f < header.frequencySequenceCount && visited.insert(f).second) {
            int next = -1;
            // The step depends on the command, so the loop header has none. Operands have to be
            // skipped by the right size, or an operand that happens to equal a command code would
            // be read as a command.
            for (int at = 0; at < BlockSize;) {
                const uint8_t b = BlockByte(BlockOfFrequencySequences, f, at);
                // Both marks end the scan with `next` still -1; the target of a loop is not
                // followed.
                if (b == FreqEnd || b == FreqLoop) break;
                if (b == FreqGoto) {
                    // A goto in the last byte of the block has no operand, so the walk ends there
                    // rather than reading the first byte of the next sequence.
                    next = at + 1 < BlockSize ? BlockByte(BlockOfFrequencySequences, f, at + 1) : -1;
                    break;
                }
                if (b == FreqStartSound || b == FreqChangeSound) {
                    if (at + 1 >= BlockSize) break;
                    // The mask brings the operand into the 0..63 that SoundHasData takes.
                    const int s = BlockByte(BlockOfFrequencySequences, f, at + 1) & SoundNumberMask;
                    if (!SoundHasData(s)) {
                        *sound = s;
                        *freq = f;
                        return true;
                    }
                    at += 2;
                } else if (b == FreqWait) {
                    at += 2;
                } else if (b == FreqVibrato || b == FreqStop || b == FreqPitchBend) {
                    at += 3;
                } else {
                    // Any other byte is a step of its own without operands.
                    at += 1;
                }
            }
            if (next < 0) break;
            f = next;
        }
        return false;
    }

    int Entries() const
    {
        // The clamp keeps a negative or oversized count from driving the loops over the entries
        // past the sequence's capacity.
        return int(std::clamp<int64_t>(header.sequenceCount, 0, SequenceCapacity));
    }

    // Rows of pattern `p` that play: up to the first end mark after row 0
    // (the first row is always played), else all 32.
    int PatternRows(int p) const
    {
        // The `::` is needed because this method hides the constant of the same name. Starting at
        // row 1 makes the result at least 1; an end mark in row 16 gives 16, that is rows 0..15.
        for (int r = 1; r < ::PatternRows; ++r)
            if (PatternByte(p, RowSize * r) == PatternEndMark) return r;
        return ::PatternRows;
    }
};

// When this returns false the header must not be used; both callers then return an empty list.
bool ReadView(const uint8_t* module, size_t size, ModuleView* v)
{
    v->bytes = module;
    v->size = size;
    return ReadModuleHeader(module, size, &v->header, nullptr) == 0;
}

std::string PatternText(const ModuleWarning& w, int pattern, const ModuleNameLookup& names)
{
    // The count is tested before the lookup, so `names` is not asked about a pattern the module
    // does not have. The lookup itself may be an empty std::function, and calling that would
    // throw, hence the test in the next step.
    if (pattern >= w.patternCount) return "the empty pattern " + std::to_string(pattern);
    const std::string name = names ? names('p', pattern) : std::string();
    return "pattern " + (name.empty() ? std::to_string(pattern) : name);
}

std::string VoicesText(const std::vector<int>& voices)
{
    std::string out = voices.size() > 1 ? "voices " : "voice ";
    for (size_t i = 0; i < voices.size(); ++i) {
        // The last voice is joined with "and", the others with commas: 0, 1 and 3 give "voices 0,
        // 1 and 3".
        if (i > 0) out += i + 1 == voices.size() ? " and " : ", ";
        out += std::to_string(voices[i]);
    }
    return out;
}

std::string RowsText(int n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// The note whose period note `n` (0..127) plays: 48..59 the period of B-3
// (113), 60..71 the octave below C-0 (-12..-1), 72..83 the lowest the
// player sends (3424, that of note 60: -12), from 84 on the table's start again;
// every other note itself.
int SoundsAs(int n)
{
    if (n >= 48 && n <= 59) return 47;
    // Negative results stand for the octave below C-0: note 65 gives -7, which NoteName shows as
    // F.
    if (n >= 60 && n <= 71) return n - 72;
    if (n >= 72 && n <= 83) return -12;
    // Gives 0..43 for 84..127, all below 48, so the result needs no second pass through the cases
    // above.
    if (n >= 84) return n - 84;
    return n;
}

// "C-4 (48)"; "note 120" has no name.
std::string NoteText(int n)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    // The octave is written as a single digit, and 119 (B-9) is the last note for which n / 12 is
    // below 10.
    if (n > 119) return std::to_string(n);
    return std::string(names[n % 12]) + char('0' + n / 12) + " (" + std::to_string(n) + ")";
}

std::string NoteName(int n)
{
    // Takes what SoundsAs returns, so a negative `n` is -12..-1 and n + 12 picks the letter: -12
    // is C, -1 is B.
    if (n < 0) {
        static const char* const letters[12] = {"C", "C#", "D", "D#", "E", "F",
                                                "F#", "G", "G#", "A", "A#", "B"};
        return std::string(letters[n + 12]) + " an octave below C-0";
    }
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    return std::string(names[n % 12]) + char('0' + n / 12);
}

}  // namespace

int ModuleWarning::SelectedInstrument() const
{
    // The sum wraps in 8 bits and is then read as signed: instrument 2 with transpose -3 is -1,
    // and 63 with 70 is 133, read as -123. Callers must therefore test for negative numbers as
    // well as for ones past the count.
    return int8_t(uint8_t(instrument + soundTranspose));
}

std::vector<ModuleWarning> FindModuleWarnings(const uint8_t* module, size_t size)
{
    std::vector<ModuleWarning> warnings;
    ModuleView m;
    if (!ReadView(module, size, &m)) return warnings;
    // These sets live across all entries, so a repeated pattern is reported for the first entry
    // and voice that play it. The third value of the key lets the same row be reported again when
    // another transpose makes it select another instrument or sound as another note.
    std::set<std::tuple<int, int, int>> seen;   // pattern, row, selected instrument
    std::set<std::tuple<int, int, int>> heard;  // pattern, row, note heard
    // Kept by instrument and not by row: an instrument with an empty sound is named once, however
    // many notes use it.
    std::set<int> silentSound;                  // instruments warned about
    const int patternCount = m.header.patternCount;
    const int volumeSequences = m.header.volumeSequenceCount;
    for (int k = 0; k < SampleCount; ++k) {
        const SampleDefinition& d = m.header.samples[k];
        // With 100 words, a loop from byte 150 for 40 words ends at byte 230, past byte 200, and
        // is reported.
        if (LoopReachesPastEnd(d.length, d.loopStart, d.loopLength)) {
            ModuleWarning w;
            w.kind = ModuleWarning::Kind::LoopPastEnd;
            // A sample belongs to no entry.
            w.entry = -1;
            w.patternCount = patternCount;
            w.sample = k;
            w.sampleLength = d.length;
            w.loopStart = d.loopStart;
            w.loopLength = d.loopLength;
            warnings.push_back(w);
        }
    }
    for (int e = 0; e < m.Entries(); ++e) {
        int pattern[4], rows[4];
        for (int v = 0; v < 4; ++v) {
            pattern[v] = m.EntryByte(e, SequenceVoiceSize * v);
            rows[v] = m.PatternRows(pattern[v]);
            // Transposes are signed bytes: 0xF4 is -12.
            const int noteTranspose = int8_t(m.EntryByte(e, SequenceVoiceSize * v + 1));
            const int soundTranspose = int8_t(m.EntryByte(e, SequenceVoiceSize * v + 2));
            for (int r = 0; r < rows[v]; ++r) {
                const uint8_t note = m.PatternByte(pattern[v], RowSize * r);
                const uint8_t info = m.PatternByte(pattern[v], RowSize * r + 1);
                // Without a note number the row starts no note, so its instrument is not looked at
                // either.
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
                // The mask also wraps a negative sum upwards: note 5 with transpose -12 is -7,
                // which becomes 121 and sounds as note 37. The top bit of the note byte drops out
                // here as well.
                const int h = (note + noteTranspose) & NoteMask;
                const int as = SoundsAs(h);
                // The order matters: the key is stored only when the note really sounds different.
                // There is no `continue` afterwards, because the same row may also have a silent
                // instrument.
                if (as != h && heard.insert({pattern[v], r, h}).second) {
                    ModuleWarning n = warningHere(ModuleWarning::Kind::NoteOutOfRange);
                    n.note = note & NoteMask;
                    n.noteTranspose = noteTranspose;
                    n.heard = h;
                    n.soundsAs = as;
                    warnings.push_back(n);
                }
                // Filled in before it is known to be needed, since SelectedInstrument works on its
                // fields. It is added to the list only at the end of the loop body.
                ModuleWarning w = warningHere(ModuleWarning::Kind::SilentInstrument);
                w.instrument = info & InfoInstrumentMask;
                w.soundTranspose = soundTranspose;
                w.volumeSequences = volumeSequences;
                const int k = w.SelectedInstrument();
                // An existing volume sequence rules out SilentInstrument, so this branch ends with
                // `continue` whether or not it found an empty sound.
                if (k >= 0 && k < volumeSequences) {
                    int sound = 0, freq = 0;
                    // The instrument is marked only once an empty sound has been found.
                    if (m.SilentSoundOf(k, &sound, &freq) && silentSound.insert(k).second) {
                        ModuleWarning q = warningHere(ModuleWarning::Kind::SilentSound);
                        q.instrument = w.instrument;
                        q.soundTranspose = soundTranspose;
                        q.volumeSequences = volumeSequences;
                        q.sound = sound;
                        q.frequencySequence = freq;
                        q.version14 = m.header.version14;
                        warnings.push_back(q);
                    }
                    continue;
                }
                if (!seen.insert({pattern[v], r, k}).second) continue;
                warnings.push_back(w);
            }
        }
        const int speed = m.EntryByte(e, SequenceSpeedAt);
        if (speed >= SlowestUsualSpeed) {
            ModuleWarning w;
            w.kind = ModuleWarning::Kind::SlowSpeed;
            w.entry = e;
            w.patternCount = patternCount;
            w.speed = speed;
            warnings.push_back(w);
        }
        const int shortest = *std::min_element(rows, rows + 4);
        const int longest = *std::max_element(rows, rows + 4);
        // This must stay the last check of the entry: anything placed after it would be skipped
        // whenever all four patterns are equally long.
        if (shortest == longest) continue;
        ModuleWarning w;
        w.kind = ModuleWarning::Kind::EntryCutShort;
        w.entry = e;
        // min_element gives the first of equal values, so with rows 32, 16, 16, 32 voice 1 is
        // named and voices 0 and 3 go into `longer`; voice 2 loses nothing.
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

// Applies the same rule as the EntryCutShort check, so the two must be changed together. The index
// in the result is the entry number, and a module that does not read gives an empty list.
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

// Each kind but EntryCutShort has a branch that returns; EntryCutShort is what remains at the end.
// A new kind needs its own branch before that, or it would be described as a shortened entry.
std::string DescribeModuleWarning(const ModuleWarning& w, const ModuleNameLookup& names)
{
    if (w.kind == ModuleWarning::Kind::NoteOutOfRange) {
        std::string out = PatternText(w, w.pattern, names) + ", row " + std::to_string(w.row) +
                          ", in sequence entry " + std::to_string(w.entry) + " (voice " +
                          std::to_string(w.voice) + "): note " + NoteText(w.note);
        // With a transpose the text gives both notes, as in "note C-3 (36) with the note transpose
        // 12 is note C-4 (48), which sounds as B-3"; without one the two are equal and the middle
        // part is left out.
        if (w.noteTranspose != 0)
            out += " with the note transpose " + std::to_string(w.noteTranspose) + " is note " +
                   NoteText(w.heard) + ", which";
        out += " sounds as " + NoteName(w.soundsAs) + ": ";
        // No lower bound is tested: only notes that SoundsAs changes are reported, and those start
        // at 48.
        if (w.heard <= 59)
            out += "notes 48..59 (C-4..B-4) all play period 113, the highest the player sends";
        else if (w.heard <= 71)
            out += "notes 60..71 (C-5..B-5) play the octave below C-0 (periods 3424..1812)";
        else if (w.heard <= 83)
            out += "notes 72..83 (C-6..B-6) lie below the lowest pitch the player sends, "
                   "period 3424";
        else
            out += "from note 84 (C-7) on the period table starts again at C-0";
        return out;
    }
    if (w.kind == ModuleWarning::Kind::LoopPastEnd) {
        // Follows LoopReachesPastEnd, where a sample of 1 word has no bytes.
        const int bytes = w.sampleLength > 1 ? 2 * w.sampleLength : 0;
        return "sample " + std::to_string(w.sample) + ": the loop (from byte " +
               std::to_string(w.loopStart) + ", " + std::to_string(w.loopLength) +
               " words, to byte " + std::to_string(w.loopStart + 2 * w.loopLength) +
               ") reaches past the end of the sample, which has " +
               std::to_string(w.sampleLength) + " words (" + std::to_string(bytes) +
               " bytes): the player plays what follows it";
    }
    if (w.kind == ModuleWarning::Kind::SlowSpeed) {
        char seconds[32];
        // %g leaves out trailing zeros: speed 50 gives "1" and 75 gives "1.5".
        std::snprintf(seconds, sizeof seconds, "%g", double(w.speed) / 50.0);
        return "sequence entry " + std::to_string(w.entry) + " sets speed " +
               std::to_string(w.speed) + ": a row lasts " + seconds +
               " s: speed counts ticks a row (50 a second); for 125 beats a minute write speed 6";
    }
    if (w.kind == ModuleWarning::Kind::SilentSound) {
        // The selected instrument is also the number of the volume sequence, which is what the 'v'
        // names are looked up by. For this kind it lies within the module's count.
        const int k = w.SelectedInstrument();
        const std::string name = names ? names('v', k) : std::string();
        std::string sound;
        if (w.sound < FirstWaveSound)
            sound = "sample " + std::to_string(w.sound) + ", which is empty";
        else if (!w.version14)
            sound = "sound " + std::to_string(w.sound) + ", past the 47 built-in waveforms (w0..w46)";
        else
            sound = "waveform w" + std::to_string(w.sound - FirstWaveSound) +
                    ", which the module does not define";
        return PatternText(w, w.pattern, names) + ", row " + std::to_string(w.row) +
               ", in sequence entry " + std::to_string(w.entry) + " (voice " +
               std::to_string(w.voice) + "): instrument " +
               (name.empty() ? std::to_string(k) : name) + " plays " + sound +
               " (frequency sequence " + std::to_string(w.frequencySequence) +
               "), so the note is silent";
    }
    if (w.kind == ModuleWarning::Kind::SilentInstrument) {
        const int k = w.SelectedInstrument();
        std::string out =
            PatternText(w, w.pattern, names) + ", row " + std::to_string(w.row) + ": ";
        // The entry and voice are mentioned only when a transpose took part; without one the
        // instrument number comes from the pattern alone.
        if (w.soundTranspose != 0) {
            out += "instrument " + std::to_string(w.instrument) + " with the sound transpose " +
                   std::to_string(w.soundTranspose) + " of sequence entry " +
                   std::to_string(w.entry) + " (voice " + std::to_string(w.voice) +
                   ") is instrument " + std::to_string(k) + ", which has";
        } else {
            out += "instrument " + std::to_string(k) + " has";
        }
        const int n = w.volumeSequences;
        // Gives the count and the valid numbers: "none", "1: 0" or, for five, "5: 0..4".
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
        for (size_t j = i; j < w.longer.size(); ++j) {
            // The same pattern has the same number of rows, so the figures of voice `i` hold for
            // the whole group. In an entry of 16 rows, voices 0 and 3 on one pattern of 32 rows
            // give "16 of the 32 rows of" that pattern once, with "(voices 0 and 3)".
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

std::vector<ModuleWarningLine> ModuleWarningLines(const std::vector<ModuleWarning>& warnings,
                                                  const ModuleNameLookup& names, size_t shown)
{
    // Warnings that only their entry tells apart read the same with the
    // entry left out.
    std::vector<std::string> keys(warnings.size());
    // All warnings are counted before any line is made, because the line that stands for the rest
    // has to know how many are still to come.
    std::map<std::string, size_t> total;
    for (size_t i = 0; i < warnings.size(); ++i) {
        ModuleWarning w = warnings[i];
        // Only the copy loses its entry. Whatever else the description mentions, such as voice,
        // row or transpose, still keeps two warnings apart.
        w.entry = -1;
        keys[i] = DescribeModuleWarning(w, names);
        ++total[keys[i]];
    }
    std::map<std::string, size_t> seen;
    std::map<std::string, int> first, last;
    for (size_t i = 0; i < warnings.size(); ++i) {
        if (!first.count(keys[i])) first[keys[i]] = warnings[i].entry;
        // Overwritten on each match, so it ends up with the entry of the last warning in list
        // order.
        last[keys[i]] = warnings[i].entry;
    }
    std::vector<ModuleWarningLine> lines;
    for (size_t i = 0; i < warnings.size(); ++i) {
        // `n` is how many warnings with this key came earlier. With `shown` 3 and the same warning
        // in entries 0..9, entries 0, 1 and 2 get full lines, entry 3 gets "7 more ... (entries 3
        // to 9)" and the rest get no line.
        const size_t n = seen[keys[i]]++;
        if (n < shown) {
            lines.push_back({i, false, DescribeModuleWarning(warnings[i], names)});
        } else if (n == shown) {
            // At least shown + 1 warnings have this key when this is reached, so the difference is
            // 1 or more and cannot wrap. The range in the text names its two ends; entries between
            // them need not all have the warning.
            const size_t more = total[keys[i]] - shown;
            const std::string entries =
                more == 1 ? "entry " + std::to_string(warnings[i].entry)
                          : "entries " + std::to_string(warnings[i].entry) + " to " +
                                std::to_string(last[keys[i]]);
            lines.push_back({i, true,
                             std::to_string(more) + " more sequence " +
                                 (more == 1 ? "entry has" : "entries have") +
                                 " the same warning as sequence entry " +
                                 std::to_string(first[keys[i]]) + " (" + entries + ")"});
        }
    }
    return lines;
}
