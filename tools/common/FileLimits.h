// The largest file each reader of the tools takes. Every reader stops one
// byte past its limit and refuses the file, so that a huge file, a stream or
// a device such as /dev/zero ends at once with a one-line reason.
#pragma once

#include <cstddef>

// The module file's limit (MaxModuleFileBytes, 1449204 bytes) and the
// largest well-formed module are the core's, which the web page uses too.
#include "player/ModuleFileLimit.h"

// The largest text source the tools read (module text for fctool asm, text
// art for gifenc): 16 MiB, more than three times what the disassembly of the
// largest module takes (its sample data printed as hex).
constexpr size_t MaxSourceFileSize = size_t(16) << 20;

// The largest raw sample file: 65535 words of sound.
constexpr size_t MaxRawSampleFileSize = 2 * 65535;

// The largest sound file (WAV, AIFF, FLAC, ...) a sample is read from:
// 16 MiB. A 16-bit stereo file at 44 100 frames a second holds about 95
// seconds in that; the longest sample holds 131070 points (15.8 s at 8287
// points a second, 4.2 s at 31388).
constexpr size_t MaxSoundFileSize = size_t(16) << 20;

// The largest GIF picture fctool gif reads: 4096 x 4096 pixels, each in a
// code of at most 12 bits plus room for as many clear codes again (2 bytes a
// pixel), in sub-blocks of 255 bytes behind a length byte, after the 792
// bytes up to the first sub-block, with the block terminator and the trailer.
constexpr size_t MaxGifSide = 4096;
constexpr size_t MaxGifFileSize = 792 + (2 * MaxGifSide * MaxGifSide + 254) / 255 * 256 + 2;
static_assert(MaxGifFileSize == 33687066, "the sum above");
