// The largest module file any program of the project reads (the intro's
// --module, the capture, fctool, the web page), and the words that refuse a
// larger one. Every reader stops one byte past the limit, so that a huge
// file, a stream or a device such as /dev/zero is turned away at once.
#pragma once

#include <cstddef>

// The largest well-formed Future Composer module, laid out without gaps: a
// 1.4 module (its header is the longer one) with every area full.
//   header                                        180
//   sequence: 256 entries of 13 bytes            3328
//   patterns, frequency and volume sequences:
//     255 blocks of 64 bytes each, 3 areas      48960
//   samples: 10 of 65535 words, each followed
//     by its 2 further bytes: 10 x 131072     1310720
//   waveforms: 80 of at most 128 words          20480
//                                             -------
//                                             1383668
// (A 1.3 module is smaller: its samples and the built-in waveforms must fit
// 81920 bytes.) A longer module can only have gaps or data after its blocks,
// which nothing reads.
constexpr size_t MaxWellFormedModuleSize =
    180 + 256 * 13 + 3 * 255 * 64 + 10 * (2 * 65535 + 2) + 80 * 2 * 128;
static_assert(MaxWellFormedModuleSize == 1383668, "the sum above");

// The largest block of names fctool asm appends to a module.
constexpr size_t MaxNamesBlockSize = 65536;

// The largest module file read: the largest well-formed module and the
// largest block of names after it.
constexpr size_t MaxModuleFileBytes = MaxWellFormedModuleSize + MaxNamesBlockSize;
static_assert(MaxModuleFileBytes == 1449204, "the sum above");

// What a file over the limit is told, after its size: "N bytes: " followed
// by this text.
inline constexpr char ModuleFileTooLargeText[] =
    "larger than any module file (at most 1449204 bytes)";
