/*
 * Copies a module's song into plain tables, finds entries and instruments in them from what a user
 * typed, and builds small modules of a single note. ReadSongLayout comes first: the lookups and
 * labels work on the SongLayout it fills and no longer need the player or the module. The Find
 * functions return -1 and put a message in why when nothing matches. MakeOneNoteModule works from
 * the module's bytes instead and needs no layout.
 */
#include "fctool/SongLayout.h"

#include <cctype>
#include <memory>

#include "common/ByteOrder.h"
#include "common/Cli.h"
#include "player/ModuleFormat.h"
#include "player/Player.h"

namespace {

// Appends `bytes` bytes of `module` from `offset` (zeros where it ends).
void AppendPart(const std::vector<uint8_t>& module, int64_t offset, int64_t bytes,
                std::vector<uint8_t>* out)
{
    for (int64_t i = 0; i < bytes; ++i) {
        const int64_t at = offset + i;
        // The sign is tested before the cast, as a negative position would turn into a huge
        // size_t. Bytes outside the module become 0, so the part always has the length asked for.
        out->push_back(at >= 0 && size_t(at) < module.size() ? module[size_t(at)] : 0);
    }
}

bool WholeNumber(const std::string& text, int* value)
{
    // Nine digits at most, since 999 999 999 fits an int and ten digits might not. Signs are
    // refused too, so the result is never negative.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

std::vector<std::string> NamesOf(const std::map<int, std::string>& names)
{
    std::vector<std::string> list;
    for (const auto& [n, name] : names) list.push_back(name);
    return list;
}

}  // namespace

uint8_t SongLayout::Note(int pattern, int row) const
{
    if (pattern < 0 || pattern >= patternCount || row < 0 || row >= PatternRows) return 0;
    // A row starts with its note byte, and the info byte follows it. Outside the song both getters
    // give 0, the same as an empty row.
    return patterns[size_t(pattern) * BlockSize + size_t(row) * RowSize];
}

uint8_t SongLayout::Info(int pattern, int row) const
{
    if (pattern < 0 || pattern >= patternCount || row < 0 || row >= PatternRows) return 0;
    return patterns[size_t(pattern) * BlockSize + size_t(row) * RowSize + 1];
}

std::string SongLayout::PatternLabel(int pattern) const
{
    auto it = names.patterns.find(pattern);
    return it != names.patterns.end() ? it->second : std::to_string(pattern);
}

std::string SongLayout::InstrumentLabel(int instrument) const
{
    auto it = names.volumeSequences.find(instrument);
    return it != names.volumeSequences.end() ? it->second : std::to_string(instrument);
}

// The layout is reset first, so a module that fails to load leaves it empty rather than holding an
// earlier song.
bool ReadSongLayout(const std::vector<uint8_t>& module, SongLayout* layout)
{
    *layout = SongLayout();
    std::unique_ptr<Player> player(new Player());
    ModuleProblem problem;
    if (PlayerLoadModuleChecked(player.get(), module.data(), module.size(), &problem) != 0)
        return false;
    const SongTables& t = player->songTables;
    const int entries = SongEntryCount(player.get());
    for (int e = 0; e < entries; ++e) {
        SongLayout::Entry entry;
        for (int v = 0; v < 4; ++v) {
            entry.voice[v].pattern = t.sequenceTable[e].voice[v].pattern;
            entry.voice[v].noteTranspose = t.sequenceTable[e].voice[v].noteTranspose;
            entry.voice[v].soundTranspose = t.sequenceTable[e].voice[v].soundTranspose;
        }
        entry.speed = t.sequenceTable[e].speed;
        layout->entries.push_back(entry);
    }
    layout->patternCount = t.patternCount;
    // The bytes are copied because the player, which owns the tables, is gone when this returns.
    layout->patterns.assign(t.patterns, t.patterns + size_t(t.patternCount) * BlockSize);
    ModuleHeader header;
    ReadModuleHeader(module.data(), module.size(), &header, &problem);
    layout->volumeSequences = header.volumeSequenceCount;
    size_t moduleSize = 0;
    DecodeModuleNames(module.data(), module.size(), &layout->names, &moduleSize);
    return true;
}

// Twelve notes make an octave: 25 is 25 % 12 = 1 and 25 / 12 = 2, so "C#2".
std::string NoteText(int note)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                          "F#", "G-", "G#", "A-", "A#", "B-"};
    // 119 is "B-9", the last note whose octave is a single digit; other numbers are shown as they
    // are.
    if (note < 0 || note > 119) return std::to_string(note);
    return std::string(names[note % 12]) + char('0' + note / 12);
}

// The reverse of NoteText, with small letters accepted as well: "a-3" is 12 * 3 + 9 = 45.
bool ParseNoteText(const std::string& s, int* note)
{
    if (s.size() != 3) return false;
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = char(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G' || (s[1] != '-' && s[1] != '#')) return false;
    if (s[2] < '0' || s[2] > '9') return false;
    // E and B have no sharp of their own in NoteText's table; those notes are written F and C.
    if (s[1] == '#' && (letter == 'E' || letter == 'B')) return false;
    const int n = 12 * (s[2] - '0') + semitones[letter - 'A'] + (s[1] == '#' ? 1 : 0);
    // "C-0" would be 0, the value of an empty row, so it cannot be asked for as a note.
    if (n == 0) return false;
    *note = n;
    return true;
}

int FindSongEntry(const SongLayout& layout, const std::string& text, std::string* why)
{
    const int entries = int(layout.entries.size());
    int number = 0;
    // A number (-1 and 1e3 included) names an entry, never a pattern.
    const bool numeric =
        !text.empty() && text.find_first_not_of("-+0123456789") == std::string::npos;
    if (numeric) {
        // A signed text such as "-1" counts as numeric but fails in WholeNumber, so it gets the
        // message with the valid range instead of one about pattern names.
        if (WholeNumber(text, &number) && number < entries) return number;
        *why = "the song has " + std::to_string(entries) +
               (entries == 1 ? " entry (0)" : " entries (0 to " + std::to_string(entries - 1) + ")");
        return -1;
    }
    int pattern = -1;
    for (const auto& [n, name] : layout.names.patterns) {
        // The search runs on after a match, so of several patterns with the same name the highest
        // number is taken.
        if (name == text) pattern = n;
    }
    if (pattern < 0) {
        *why = layout.names.patterns.empty()
                   ? "not an entry number, and the module names no patterns"
                   : "not an entry number or a pattern's name" +
                         DidYouMean(text, NamesOf(layout.names.patterns));
        return -1;
    }
    // Entries are the outer loop, so the earliest entry wins, whichever voice plays the pattern
    // there.
    for (int e = 0; e < entries; ++e) {
        for (int v = 0; v < 4; ++v) {
            if (layout.entries[size_t(e)].voice[v].pattern == pattern) return e;
        }
    }
    *why = "no sequence entry plays pattern " + std::to_string(pattern);
    return -1;
}

int FindInstrument(const SongLayout& layout, const std::string& text, std::string* why)
{
    int number = 0;
    if (WholeNumber(text, &number)) {
        // The number must exist in the module and also fit the instrument bits of a row's info
        // byte. With 80 volume sequences the message therefore offers 0 to 63.
        if (number < layout.volumeSequences && number <= InfoInstrumentMask) return number;
        *why = layout.volumeSequences == 0
                   ? "the module has no instruments (volume sequences)"
                   : "the module's instruments are 0 to " +
                         std::to_string(std::min(layout.volumeSequences, 64) - 1);
        return -1;
    }
    for (const auto& [n, name] : layout.names.volumeSequences) {
        if (name == text && n <= InfoInstrumentMask) return n;
    }
    // The name is no usable instrument. Looking among the sounds and patterns lets the message say
    // what it belongs to; a pattern of that name wins over a sound.
    std::string kind;
    for (const auto& [n, name] : layout.names.sounds) {
        if (name == text) kind = n < SampleCount ? "sample" : "waveform";
    }
    for (const auto& [n, name] : layout.names.patterns) {
        if (name == text) kind = "pattern";
    }
    if (!kind.empty()) {
        *why = text + " is a " + kind + "; an instrument (volseq) belongs here";
        return -1;
    }
    *why = layout.names.volumeSequences.empty()
               ? "not an instrument number, and the module names no instruments"
               : "not an instrument number or name" +
                     DidYouMean(text, NamesOf(layout.names.volumeSequences));
    return -1;
}

// The header is copied, new song data is put after it, and the sequences and samples follow whole,
// so the instrument keeps its number. The out vector must not be the module itself, which is still
// being read while out grows. An unreadable header leaves out untouched.
bool MakeOneNoteModule(const std::vector<uint8_t>& module, int instrument, int note,
                       std::vector<uint8_t>* out, std::string* why)
{
    ModuleHeader h;
    ModuleProblem problem;
    if (ReadModuleHeader(module.data(), module.size(), &h, &problem) != 0) {
        *why = problem.text;
        return false;
    }
    const size_t headerSize = size_t(h.headerSize);
    out->assign(module.begin(), module.begin() + std::ptrdiff_t(headerSize));
    // One entry: voice 0 plays pattern 0, the others pattern 1, which is empty.
    const uint8_t entry[SequenceEntrySize] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 255};
    // Three bytes for each voice (pattern, note transpose, sound transpose), then the speed. At
    // 255 ticks a row and 50 ticks a second the first row alone lasts 5.1 seconds.
    out->insert(out->end(), entry, entry + SequenceEntrySize);
    const size_t patternsAt = out->size();
    // The zeros make both patterns empty; the two bytes set next are the note and info of pattern
    // 0's first row.
    out->resize(patternsAt + 2 * BlockSize, 0);
    (*out)[patternsAt] = uint8_t(note);
    (*out)[patternsAt + 1] = uint8_t(instrument & InfoInstrumentMask);
    const size_t frequencyAt = out->size();
    AppendPart(module, h.blocks[BlockOfFrequencySequences].offset, h.frequencySequenceSize > 0 ? h.frequencySequenceSize : 0, out);
    const size_t volumeAt = out->size();
    AppendPart(module, h.blocks[BlockOfVolumeSequences].offset, h.volumeSequenceSize > 0 ? h.volumeSequenceSize : 0, out);
    const size_t samplesAt = out->size();
    AppendPart(module, h.blocks[BlockOfSamples].offset, int64_t(h.sampleDataSize), out);
    const size_t wavesAt = out->size();
    if (h.version14) AppendPart(module, h.blocks[BlockOfWaveforms].offset, int64_t(h.waveDataSize), out);
    // The copied header still describes the old arrangement, so the sizes of the new song data and
    // every offset are replaced. Each offset is the size out had just before that part was added.
    PutU32BE(out->data() + SequenceSizeField, SequenceEntrySize);
    PutU32BE(out->data() + PatternOffsetField, uint32_t(patternsAt));
    PutU32BE(out->data() + PatternSizeField, 2 * BlockSize);
    PutU32BE(out->data() + FrequencyOffsetField, uint32_t(frequencyAt));
    PutU32BE(out->data() + VolumeOffsetField, uint32_t(volumeAt));
    PutU32BE(out->data() + SampleOffsetField, uint32_t(samplesAt));
    // This field holds the waveforms' offset in a 1.4 module and the size of the sample data
    // otherwise.
    PutU32BE(out->data() + Field36, h.version14 ? uint32_t(wavesAt) : h.sampleDataSize);
    // The finished image is checked before it is handed over; if it fails, out is emptied so that
    // no caller can use it.
    if (CheckModuleImage(out->data(), out->size(), &problem) != 0) {
        *why = std::string("the module of one note is not well-formed: ") + problem.text;
        out->clear();
        return false;
    }
    return true;
}
