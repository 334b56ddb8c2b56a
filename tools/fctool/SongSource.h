// What play, render and info take as a song: a module file, or the text
// form (docs/fcasm.md) assembled in memory with fctool asm's assembler. A
// file without a module's magic whose name ends in ".fcs", or any file given
// with --text, is the text form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ToolCommandLine;

struct SongSource {
    std::vector<uint8_t> module;  // the module's bytes, well-formed
    bool assembled = false;       // made from the text form
    // The files the text named (sample files), as the assembler opened them,
    // for a watch on changes; empty for a module file.
    std::vector<std::string> filesRead;
};

// What one attempt to make a song of a file gave.
struct SongSourceResult {
    bool ok = false;
    // For the text form: the assembler's errors as fctool asm prints them
    // ("SRC:LINE:COL: message"), and its warnings; each a line without a
    // newline.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // Why it failed beyond the assembler's own errors (unreadable, not a
    // module, not well-formed, too many errors): one line without the file
    // name; empty when the errors say it all.
    std::string why;
};

// Whether `bytes`, read from `path`, are to be assembled: --text given, or a
// file that has no "SMOD"/"FC14" magic and whose name ends in ".fcs".
bool IsSongText(const std::string& path, const std::vector<uint8_t>& bytes, bool forceText);

// Where `bytes` hold a byte that is no text, as fctool asm refuses it: a NUL
// or a control character other than the white space the language knows. -1
// when there is none.
long long FirstNonTextByte(const std::vector<uint8_t>& bytes);

// Whether `path` names the text form by its ending alone (".fcs").
bool HasTextEnding(const std::string& path);

// Reads the bytes of `path` ("-": the standard input): up to the limit of a
// module file, or of the text form (16 MiB) for --text or a name ending in
// ".fcs". False with *why set (one line without the file name).
bool ReadSongBytes(const std::string& path, bool forceText, std::vector<uint8_t>* bytes,
                   std::string* why);

// Reads `path` ("-": the standard input) and makes a song of it. The text
// form is assembled as fctool asm assembles it (names kept) and the module
// it makes checked as the player's loader checks it; a module file is read
// and checked. Nothing is printed.
SongSourceResult ReadSongSource(const std::string& path, bool forceText, SongSource* source);

// The same for bytes already read from `path`.
SongSourceResult MakeSongSource(const std::string& path, const std::vector<uint8_t>& bytes,
                                bool forceText, SongSource* source);

// ReadSongSource, printing on stderr what it gave: the assembler's errors
// and warnings as fctool asm prints them, and any other failure as
// "PROGRAM COMMAND: PATH: what is wrong". True for a song.
bool LoadSongSource(const ToolCommandLine& commandLine, const std::string& path, bool forceText,
                    SongSource* source);

// Prints the messages of `result` on stderr as LoadSongSource does.
void PrintSongSourceResult(const ToolCommandLine& commandLine, const std::string& path,
                           const SongSourceResult& result);
