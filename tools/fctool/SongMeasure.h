// How long one pass of a module's song plays, as fctool info and fctool asm
// say it: measured by libornavel-fc, the one player of fctool, exactly as
// fctool render --loops and every player on the library count a pass.
#pragma once

#include <cstdint>
#include <vector>

struct SongMeasure {
    long long ticks = 0;  // ticks of the first pass, 50 a second
    long long rows = 0;   // row steps of the first pass
};

// Measures the song of the module `module`; false when the library refuses
// the module (then *measure is unchanged).
bool MeasureSong(const std::vector<uint8_t>& module, SongMeasure* measure);
