// ornavel-capture: the intro's own start-up and frame loop run on the offline
// platform's virtual clock, so that every run gives the same frames and the
// same sound, written out as PNG pictures, raw frames and a WAV file.
#pragma once

#include <cstdint>
#include <string>

// A frame rate as the fraction numerator / denominator frames per second.
struct FrameRate {
    uint64_t numerator;
    uint64_t denominator;
};

// Reads "N", "N.D" or either of them over "/M" (e.g. "50", "29.97", "1000/11").
// False (with *error set) for anything else, for 0, or for a rate above
// 1000/11 per second, which the intro's frame pacing never reaches.
bool ParseFrameRate(const std::string& text, FrameRate* rate, std::string* error);

// Milliseconds from the first frame to frame `index` at `rate`, rounded down.
uint64_t FrameOffsetMs(uint64_t index, FrameRate rate);

// Samples (at 44 100 per second) in `ms` milliseconds, rounded down.
uint64_t SamplesInMs(uint64_t ms);

// The whole program; returns the exit code (0 done, 1 a file could not be
// written, 2 bad arguments).
int CaptureMain(int argc, char** argv);
