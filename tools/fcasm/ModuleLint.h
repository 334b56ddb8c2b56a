// Mistakes in a well-formed module that the player plays without complaint
// but that a musician hardly means: notes that name an instrument without a
// volume sequence (they are silent), notes that the period table does not
// play as written, and an end mark that ends a sequence entry for all four
// voices before the other voices' patterns are done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
        // all sound as B-3 (period 113, the highest the player sends), 72..83
        // as C-5 (their periods lie above 3424, the lowest it sends), and from
        // 84 on the table starts again at C-0. 60..71 are the low octave
        // below C-0 and play as written.
        NoteOutOfRange,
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
    int soundsAs = 0;        // the note whose period it plays
    int instrument = 0;       // 0..63, the info byte's number
    int soundTranspose = 0;   // the voice's sound transpose in `entry`
    int volumeSequences = 0;  // the module's count of volume sequences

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
// one that is not), sorted by sequence entry, then voice: each silent row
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
