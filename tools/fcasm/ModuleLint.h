// Mistakes in a well-formed module that the player plays without complaint
// but that a musician hardly means: notes that name an instrument without a
// volume sequence, or whose instrument plays a sound without data (they are
// silent), notes that the period table does not play as written, an end
// mark that ends a sequence entry for all four voices before the other
// voices' patterns are done, and a speed that makes a row last a second or
// more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Whether the loop of a sample of `length` words, from byte `loopStart` for
// `loopLength` words, repeats something (more than 1 word) and reaches past
// the sample's end (a sample of length 0 or 1 has no bytes). The assembler
// refuses such a loop unless it says 'beyond', the disassembler writes
// 'beyond' for it, and FindModuleWarnings warns about it.
constexpr bool LoopReachesPastEnd(int64_t length, int64_t loopStart, int64_t loopLength)
{
    return loopLength > 1 && loopStart + 2 * loopLength > (length > 1 ? 2 * length : 0);
}

struct ModuleWarning {
    enum class Kind {
        // A row that starts a note whose instrument (the info byte's number
        // plus the voice's sound transpose) has no volume sequence.
        SilentInstrument,
        // A pattern with an end mark makes a sequence entry shorter than
        // another of its patterns: the entry ends for all four voices at the
        // first end mark, and the rows of the longer patterns after it do not
        // play within the entry.
        EntryCutShort,
        // A row whose note, with the voice's note transpose ((note + transpose)
        // mod 128), is one the period table does not play as written: 48..59
        // all sound as B-3 (period 113, the highest the player sends), 60..71
        // play the octave below C-0 (periods 3424..1812), 72..83 as note 60
        // (their periods lie above 3424, the lowest it sends), and from 84 on
        // the table starts again at C-0.
        NoteOutOfRange,
        // A row that starts a note whose instrument's frequency sequence
        // starts or changes to a sound without data: an empty sample slot
        // (length 0 or 1), a 1.4 waveform the module does not define (length
        // 0 or 1), a 1.3 sound number past the built-in waveforms (57..63).
        SilentSound,
        // A sequence entry that sets a speed of 50 or more ticks a row: a row
        // lasts a second or more.
        SlowSpeed,
        // A sample whose loop repeats something (more than 1 word) and reaches
        // past the sample's end: the player plays whatever follows it.
        LoopPastEnd,
    };
    Kind kind = Kind::SilentInstrument;
    int entry = 0;  // the sequence entry (the first one that plays the row, for SilentInstrument)
    int voice =
        0;  // SilentInstrument: the voice; EntryCutShort: the voice whose end mark ends the entry
    int pattern = 0;       // the pattern of that voice in that entry
    int patternCount = 0;  // the module's count of patterns: numbers from it on are empty patterns

    // SilentInstrument, NoteOutOfRange
    int row = 0;              // 0..31, the row of `pattern` that starts the note
    // NoteOutOfRange
    int note = 0;            // the row's note, 1..127
    int noteTranspose = 0;   // the voice's note transpose in `entry`
    int heard = 0;           // (note + noteTranspose) mod 128
    int soundsAs = 0;        // the note whose period it plays; -12..-1: the octave below C-0
    int instrument = 0;       // 0..63, the info byte's number
    int soundTranspose = 0;   // the voice's sound transpose in `entry`
    int volumeSequences = 0;  // the module's count of volume sequences

    // SilentSound
    int sound = 0;            // the sound number 0..63 the frequency sequence selects
    int frequencySequence = 0;
    bool version14 = false;

    // SlowSpeed
    int speed = 0;  // ticks a row

    // LoopPastEnd
    int sample = 0;
    int sampleLength = 0;  // words
    int loopStart = 0;     // bytes
    int loopLength = 0;    // words

    // EntryCutShort
    int rows = 0;  // rows the entry lasts
    struct Longer {
        int voice;
        int pattern;
        int rows;  // rows of the pattern; rows - `rows` of them are lost to the entry
    };
    std::vector<Longer> longer;  // every voice whose pattern is longer, in voice order

    // The instrument number the note asks for: -128..127 read as signed.
    int SelectedInstrument() const;
};

// The warnings of the well-formed module `module` of `size` bytes (none for
// one that is not): loops past a sample's end first, then sorted by sequence
// entry, then voice: each silent row
// once (with the first entry and voice that play it), each row and note
// heard out of the table's range once (the same), each entry that is cut
// short once.
std::vector<ModuleWarning> FindModuleWarnings(const uint8_t* module, size_t size);

// How many rows each sequence entry of the well-formed module lasts: until
// the first end mark of its four patterns (after their first row), else 32.
std::vector<int> SequenceEntryRows(const uint8_t* module, size_t size);

// Names things in messages: (kind, number) -> the name, or "" for none.
// Kinds: 'p' pattern, 'v' volume sequence.
using ModuleNameLookup = std::function<std::string(char kind, int number)>;

// The warning as one line without a trailing newline ("sequence entry 0
// lasts only 4 rows: ..."), with names where `names` gives them.
std::string DescribeModuleWarning(const ModuleWarning& warning,
                                  const ModuleNameLookup& names = ModuleNameLookup());

// The lines a list of warnings is shown as: a warning that only the
// sequence entry tells apart from others (the same pattern cut short in 253
// entries) is shown for its first `shown` entries; one line then says how
// many more entries have it, in the place of the next one.
struct ModuleWarningLine {
    size_t warning = 0;  // the warning shown, or the first of those the line stands for
    bool more = false;   // a line that stands for the warnings of more entries
    std::string text;
};
std::vector<ModuleWarningLine> ModuleWarningLines(const std::vector<ModuleWarning>& warnings,
                                                  const ModuleNameLookup& names = ModuleNameLookup(),
                                                  size_t shown = 3);
