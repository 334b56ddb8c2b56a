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

// The most frames one capture takes.
enum : uint64_t { MaxFrames = 999999999 };

// The number of frames that covers `seconds` ("N" or "N.D", above 0) at
// `rate`: seconds x rate, rounded up. False (with *error set) for anything
// else, or for more than MaxFrames.
bool FramesForSeconds(const std::string& seconds, FrameRate rate, uint64_t* frames,
                      std::string* error);

// Whether `name` is that of a frame the capture writes: "frame-" followed by
// six or more digits and ".png".
bool IsFrameFileName(const std::string& name);
// Whether `name` is the temporary file of a frame whose writing was cut
// short: a frame's name followed by ".tmp-" and six characters.
bool IsFrameLeftoverName(const std::string& name);

// Milliseconds from the first frame to frame `index` at `rate`, rounded down.
uint64_t FrameOffsetMs(uint64_t index, FrameRate rate);

// Samples (at 44 100 per second) in `ms` milliseconds, rounded down.
uint64_t SamplesInMs(uint64_t ms);

// The whole program; returns the exit code (0 done, 1 a file could not be
// written while capturing, 2 bad arguments, a refused module or an output
// that cannot be made).
int CaptureMain(int argc, char** argv);
