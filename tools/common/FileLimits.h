// The largest file each reader of the tools takes. Every reader stops one
// byte past its limit and refuses the file, so that a huge file, a stream or
// a device such as /dev/zero ends at once with a one-line reason.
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

// The largest block of names fctool asm appends to a module (fcasm/ModuleNames.h).
constexpr size_t MaxNamesBlockSize = 65536;

// The largest module file the tools read: the largest well-formed module
// and the largest block of names after it, 1449204 bytes.
constexpr size_t MaxModuleFileSize = MaxWellFormedModuleSize + MaxNamesBlockSize;
constexpr const char* ModuleFileTooLarge =
    "larger than any module file (a well-formed module takes at most 1383668 bytes, its names "
    "65536 more)";

// The largest text source the tools read (module text for fctool asm, text
// art for gifenc): 16 MiB, more than three times what the disassembly of the
// largest module takes (its sample data printed as hex).
constexpr size_t MaxSourceFileSize = size_t(16) << 20;

// The largest raw sample file: 65535 words of sound.
constexpr size_t MaxRawSampleFileSize = 2 * 65535;

// The largest WAV file a sample is read from: the longest sample, 131070
// points, as 16-bit stereo (4 bytes a point) is 524280 bytes of sound; the
// rest of the 1 MiB leaves room for the header and other chunks.
constexpr size_t MaxWavFileSize = size_t(1) << 20;

// The largest GIF picture fctool gif reads: 4096 x 4096 pixels, each in a
// code of at most 12 bits plus room for as many clear codes again (2 bytes a
// pixel), in sub-blocks of 255 bytes behind a length byte, after the 792
// bytes up to the first sub-block, with the block terminator and the trailer.
constexpr size_t MaxGifSide = 4096;
constexpr size_t MaxGifFileSize = 792 + (2 * MaxGifSide * MaxGifSide + 254) / 255 * 256 + 2;
static_assert(MaxGifFileSize == 33687066, "the sum above");
