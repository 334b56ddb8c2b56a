// What fctool play and render read of a module besides its sound: the
// sequence with its patterns and transposes, the patterns' rows and the
// names the text form kept, for the pattern view, for --start and --end by
// a pattern's name and for --instrument, which makes a module of one note.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fcasm/ModuleNames.h"

struct SongLayout {
    struct Voice {
        int pattern = 0;         // 0..255
        int noteTranspose = 0;   // -128..127
        int soundTranspose = 0;  // -128..127
    };
    struct Entry {
        Voice voice[4];
        int speed = 0;  // 0: unchanged; else ticks a row from this entry on
    };
    std::vector<Entry> entries;    // as the player holds them: at most 256
    int patternCount = 0;          // patterns the module holds; higher numbers play empty rows
    std::vector<uint8_t> patterns;  // 64 bytes a pattern: 32 rows of a note and an info byte
    int volumeSequences = 0;       // the instruments 0..volumeSequences - 1
    ModuleNames names;             // empty when the module keeps none

    // The note and info byte of `row` (0..31) of `pattern`; 0 and 0 for a
    // pattern the module does not hold.
    uint8_t Note(int pattern, int row) const;
    uint8_t Info(int pattern, int row) const;

    // "bass" for a named pattern or instrument, else its number.
    std::string PatternLabel(int pattern) const;
    std::string InstrumentLabel(int instrument) const;
};

// Reads the layout of a well-formed module (its names block included).
// False for bytes that are no well-formed module.
bool ReadSongLayout(const std::vector<uint8_t>& module, SongLayout* layout);

// The note name of a note byte 1..119 ("A-2", "C#3"); its number above.
std::string NoteText(int note);

// "A-2", "c#3": the note number, 12 x octave + semitone (C-1 is 12). False
// for anything else, and for C-0 (note byte 0 starts no note).
bool ParseNoteText(const std::string& text, int* note);

// --start and --end: a sequence entry by its number, or the first entry in
// which any voice plays the pattern of that name. -1 with *why set ("the
// song has 2 entries (0 to 1)", "not an entry number or a pattern's name;
// did you mean chorus?", "no sequence entry plays pattern 5") when there is
// none. Anything made of digits and signs is taken as a number.
int FindSongEntry(const SongLayout& layout, const std::string& text, std::string* why);

// --instrument: an instrument by its name or number; -1 with *why set.
int FindInstrument(const SongLayout& layout, const std::string& text, std::string* why);

// A module that plays one note of `instrument` at `note` on voice 0, from
// the module's own frequency and volume sequences, samples and waveforms:
// one sequence entry at speed 255, whose pattern strikes the note on its
// first row and then holds it (32 rows of 255 ticks: 163.2 seconds before
// the song starts again); voices 1 to 3 play nothing. The names are not
// kept. False with *why set when the module cannot be made.
bool MakeOneNoteModule(const std::vector<uint8_t>& module, int instrument, int note,
                       std::vector<uint8_t>* out, std::string* why);
