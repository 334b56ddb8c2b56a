// The names of a module's text form, kept in the module file so that `fctool
// dis` can give them back. The module format has no place for names; fctool
// asm appends them after the module's last byte, where no player reads:
//
//   "FCNM"                          the block begins
//   items, each:
//     'p' | 'f' | 'v' | 's', N      pattern, frequency sequence, volume
//                                   sequence N, or sound N (0..9 samples,
//                                   10 + K waveform K)
//     'l', 'f' | 'v', N, P          a label at byte P of frequency or volume
//                                   sequence N
//     L, L bytes                    the name: 1..64 bytes
//   size (32-bit big-endian)        bytes of the whole block, both tags included
//   "FCNM"                          the block ends
//
// A reader finds the block from the end of the file: the last four bytes are
// "FCNM", the four before them the block's size, and the block begins with
// "FCNM" that many bytes before the end.
//
// The player reads none of it; the library hands the names out, the
// assembler writes them, the disassembler and fctool info read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ModuleNames {
    std::map<int, std::string> patterns;  // number -> name
    std::map<int, std::string> frequencySequences;
    std::map<int, std::string> volumeSequences;
    std::map<int, std::string> sounds;  // sound number: 0..9 samples, 10 + K waveform K
    // (kind 'f' or 'v', sequence number) -> (byte position -> label)
    std::map<std::pair<char, int>, std::map<int, std::string>> labels;

    bool Empty() const;
    size_t Count() const;
};

// The names block for `names`; empty when there are no names.
std::vector<uint8_t> EncodeModuleNames(const ModuleNames& names);

// Whether the `size` bytes at `file` end in the frame of a names block (the
// tag, a size that fits the file, the tag again that many bytes before the
// end); *begin is then where the block begins.
bool FindModuleNamesBlock(const uint8_t* file, size_t size, size_t* begin);

// Looks for a names block at the end of the `size` bytes at `file`. When one
// is found whole, fills *names, sets *moduleSize to the bytes before it and
// returns true; otherwise returns false and sets *moduleSize to `size`. When
// the frame is there but what it holds cannot be read, *problem (if given)
// says why in words; it is left empty otherwise.
bool DecodeModuleNames(const uint8_t* file, size_t size, ModuleNames* names, size_t* moduleSize,
                       std::string* problem = nullptr);

// `text` in single quotes as messages show it: every byte below 0x20 or from
// 0x7F on written as \xNN, so that the result is plain printable ASCII
// whatever the bytes; cut after about `limit` characters with "..." (0: no
// limit).
std::string QuoteText(const std::string& text, size_t limit = 40);
