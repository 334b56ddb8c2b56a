// The deterministic sound generator of the assembler's `gen` statement.
// Integer arithmetic only; every formula is written out in docs/fcasm.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class GenShape { Sine, Square, Saw, Triangle, Noise, Kick, Snare, Hihat };

struct GenParams {
    GenShape shape = GenShape::Sine;
    int64_t cycles = 1;   // tone shapes: whole cycles over the sound, 1..65535
    int64_t duty = 50;    // square: percent of a cycle that is high, 1..99
    uint32_t seed = 1;    // noise, snare, hihat: start value of the LCG
    int64_t from = 40;    // kick: points per cycle at the start, 1..65535
    int64_t to = 160;     // kick: points per cycle at the end, 1..65535
    int64_t sweep = 400;  // kick: half-life of the pitch sweep in points
    int64_t decay = -1;   // half-life of the volume in points; 0 none, -1 the shape's default
    int64_t mix = 160;    // snare: noise share out of 256, 0..256
    int64_t tone = 40;    // snare: points per cycle of the tone, 1..65535
    int64_t amp = 127;    // peak output, 0..127
};

// SIN(p) for a phase 0..65535 (65536 = one cycle): -32767..32767.
int32_t GenSine(uint32_t phase);

// The k-th value (k = 0, 1, ...) of the noise generator started from `seed`,
// as a signed 16-bit number; `state` is x_k on entry and x_{k+1} on return.
int32_t GenNoiseNext(uint32_t* state);

// `count` points of the shape, signed 8-bit.
std::vector<uint8_t> GenerateSound(const GenParams& params, size_t count);
