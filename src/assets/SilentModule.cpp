// A silent stand-in for the built-in music, used only while neither the
// music source nor a built copy of the module is at hand: a complete
// Future Composer 1.3 module of 305 bytes with one song position, one empty
// pattern, one frequency sequence that ends at once and one volume sequence
// that holds volume 0.
#include "assets/Assets.h"

// clang-format off
const uint8_t ModuleImage[] = {
    // Header: magic, then size/offset pairs of the five areas (big-endian).
    'S', 'M', 'O', 'D',
    0x00, 0x00, 0x00, 0x0D,  // sequence: 13 bytes, one entry, from offset 100
    0x00, 0x00, 0x00, 0x71,  // patterns at 113
    0x00, 0x00, 0x00, 0x40,  //   64 bytes: one pattern
    0x00, 0x00, 0x00, 0xB1,  // frequency sequences at 177
    0x00, 0x00, 0x00, 0x40,  //   64 bytes: one sequence
    0x00, 0x00, 0x00, 0xF1,  // volume sequences at 241
    0x00, 0x00, 0x00, 0x40,  //   64 bytes: one sequence
    0x00, 0x00, 0x01, 0x31,  // sample data at 305 (the end of the module)
    0x00, 0x00, 0x00, 0x00,  //   0 bytes of sample data
    // Ten sample definitions (length, loop start, loop length): all empty.
    0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0,
    // Offset 100, the one sequence entry: pattern 0 on every voice without
    // transposes; speed byte 0 (the song runs at speed 3).
    0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0,
    // Offset 113, pattern 0: 32 rows without notes.
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // Offset 177, frequency sequence 0: end at once.
    0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // Offset 241, volume sequence 0: speed 1, frequency sequence 0, no
    // vibrato; the program sets volume 0 and ends.
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

const size_t ModuleImageSize = sizeof(ModuleImage);

static_assert(sizeof(ModuleImage) == 305, "the silent module is 305 bytes long");
