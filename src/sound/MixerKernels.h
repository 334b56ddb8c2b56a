// The mixer's block kernels: the leading samples of a span, or of a loop
// that repeats, mixed in blocks of 8 to 32 with SSSE3's byte shuffles (in
// SSSE3's or in AVX's encoding), giving exactly the bits of the plain loop
// (MixSpan). Private to the mixer: only sound/Mixer.cpp and
// sound/MixerKernels.cpp include this header; the Mixer holds the kernels of
// its speed level as an opaque pointer.
#pragma once

#include <cstdint>

// Positions are 20.12 fixed point: the upper 20 bits a byte offset, the
// lower 12 the fraction.
enum : uint32_t {
    MixerPositionShift = 12,
    MixerPositionOne = 1u << MixerPositionShift,
};

// Where the blocks of a loop that repeats read their 16 bytes: from a ring
// laid out from the loop (LoopRing), which goes on past its period, or, for
// a long loop, from the loop in place, except where the 16 bytes would run
// past its end: those are read from a seam of 32 bytes, the loop's last 16
// and then its first 16.
struct MixerLoopWindows {
    const uint8_t* bytes;  // the ring, or the loop
    const uint8_t* seam;   // null for a ring
    uint32_t period;       // bytes: the ring's period, or the loop's length (16 or more)
    uint32_t lastDirect;   // the last offset from which 16 bytes are read at `bytes`: the
                           // ring's period - 1, or the loop's length - 16
    bool inOneRegister;    // a ring of a loop of 4, 8 or 16 bytes: its first 16 bytes hold it
};

// Each kernel mixes the leading samples of a span (or of a loop that
// repeats) in blocks and returns how many, a multiple of 8; the plain loop
// mixes the rest.
typedef uint32_t (*MixerSpanKernel)(const int8_t* data, uint32_t length, int16_t* out,
                                    uint32_t position, uint32_t step, uint32_t n, uint32_t e);
typedef uint32_t (*MixerLoopKernel)(const MixerLoopWindows& loop, int16_t* out, uint32_t* position,
                                    uint32_t step, uint32_t n, uint32_t e);

// The two kernels of a speed level above the plain one.
struct MixerKernels {
    MixerSpanKernel span;
    MixerLoopKernel loop;
};

// The highest speed level (a MixerSpeedLevel) that the processor and this
// build allow.
int HighestKernelLevel();

// The kernels of speed level `level`; null for MixerSpeedPlain and for a
// level this build does not have.
const MixerKernels* KernelsOfLevel(int level);
