// The assembler's reading of the text: its limits, its tokens and places,
// errors, numbers, note names and names (a part of the assembler, used only
// by its own files: tools/fcasm/Asm*.cpp and Assembler.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/FileLimits.h"
#include "player/ModuleFormat.h"

namespace fcasm_internal {

constexpr size_t kMaxSourceSize = MaxSourceFileSize;      // bytes of source text
constexpr size_t kMaxLineLength = 65536;                  // characters of one line
constexpr size_t kMaxDataFile = MaxRawSampleFileSize;     // the largest sample, in bytes
constexpr size_t kMaxWaveData = 2 * MaxModuleWaveLength;  // the largest waveform, in bytes

struct AsmError {
    int line;
    int col;
    std::string message;
};

struct Loc {
    int line = 0;  // 1..
    int col = 0;   // 1..
};

struct Token {
    std::string text;
    Loc loc;
    bool quoted = false;  // a "string"
};

// The pattern an `empty` voice plays unless it names a number: counts keep
// their low 8 bits, so no module defines pattern 255.
constexpr int EmptyPatternNumber = 255;

// A 32-bit header field given as 0..0xFFFFFFFF or as a negative number: the
// signed value the player reads.
inline int64_t HeaderValue(int64_t v) { return int64_t(int32_t(uint32_t(v & 0xFFFFFFFF))); }


// "FILE:LINE:COL: message".
std::string FormatError(const std::string& fileName, const AsmError& e);

// Ends the statement at fault with this error.
[[noreturn]] void Fail(int line, int col, const std::string& message);
[[noreturn]] void Fail(const Loc& loc, const std::string& message);

// `s` in single quotes as messages show it, cut after about 40 characters.
std::string Quote(const std::string& s);

// Splits one line into tokens: words, "strings" and the separator '|'. A
// word that begins with '#' ends the line as ';' does; *hash (when given) is
// then where it stands, for the one error it gets.
std::vector<Token> Tokenize(const std::string& line, int lineNo, Loc* hash = nullptr);

// A decimal or 0x-hexadecimal number with an optional sign.
bool ParseNumber(const std::string& s, int64_t* value);

// C-3, F#2, a#1: note number 12 * octave + semitone.
bool ParseNoteName(const std::string& s, int* note);

// The spelling of the language for a note written in another one ("B-2"
// for "H-2"), "" for none; OtherNoteSpelling gives "; write B-2 (...)".
std::string NoteSpelledAs(const std::string& s);
std::string OtherNoteSpelling(const std::string& s);

bool ParseHexByte(const std::string& s, uint8_t* value);
bool IsKeyword(const std::string& s);

// wK: waveform K.
bool ParseWaveRef(const std::string& s, int64_t* k);

bool IsName(const std::string& s);

// ", which is a keyword" (or a note name, or names a waveform) for a word
// that has the letters of a name but cannot be one; "" otherwise.
std::string NotANameBecause(const std::string& s);

// "@12": a mark, a label that is not kept among the module's names.
bool IsMark(const std::string& s);

// The edit distance of two words: letters inserted, removed or changed.
size_t EditDistance(const std::string& a, const std::string& b);

// "; did you mean 'vibrato'?" for the word of `words` that `word` misspells
// (the same in other case, or at most two letters off, one for a word of
// three letters or less); "" for none.
std::string DidYouMean(const std::string& word, std::initializer_list<const char*> words);

// The section keyword that `word` misspells, "" for none.
std::string MisspelledSectionKeyword(const std::string& word);

// `s` shown in a message: as it is when it is well-formed UTF-8 without
// control characters; escaped otherwise.
std::string ShownWord(const std::string& s);

}  // namespace fcasm_internal
