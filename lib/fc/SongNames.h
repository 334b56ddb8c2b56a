// The names a module carries (the block fctool asm appends after its data),
// as the library hands them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct SongNames {
    // By kind (ornavel_fc_name_kind), then number: patterns, frequency
    // sequences, volume sequences, sounds (0..9 samples, 10 + K waveform K).
    std::map<int, std::string> byKind[4];
};

// The names of the `size` bytes of a module file at `file`: none when it ends
// in no names block or one that cannot be read whole, as fctool info takes
// it. Each name as fctool info shows it, in printable ASCII: every byte below
// 0x20 or from 0x7F on written as \xNN. May throw std::bad_alloc.
SongNames ReadSongNames(const uint8_t* file, size_t size);

// The name of `index` of `kind`, or null.
const char* SongNameOf(const SongNames& names, int kind, int index);
