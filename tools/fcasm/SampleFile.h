// Samples from sound files: WAV, AIFF, FLAC, Ogg, IFF 8SVX and the other
// formats libsndfile reads, decoded to the signed 8-bit points of a module's
// sample and resampled (libsamplerate) to the rate a source asks for. This is
// the one part of the assembler that needs those two libraries; the
// assembler reaches it through AsmOptions::decodeSound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/FileLimits.h"
#include "fcasm/FcAsm.h"

// The most frames a sound file may decode to: 16777216 (6 minutes at 44 100
// frames a second), so that a small compressed file cannot take all memory.
constexpr size_t MaxSoundFileFrames = size_t(1) << 24;

// The sound of a file before it becomes 8-bit points: its rate and its
// frames, mono (the mean of its channels), each in -1..1 as libsndfile
// gives it (16 bits: v / 32768; 8 bits: (v - 128) / 128).
struct DecodedSound {
    uint32_t rate = 0;  // frames a second, as the file gives it
    std::vector<float> frames;
    std::vector<uint8_t> points;  // one signed 8-bit point a frame, see DecodeSoundFile
    std::string format;           // "WAV", "AIFF", "FLAC", "Ogg", "8SVX", ...
};

enum class SoundFileResult {
    Decoded,   // *sound holds the sound
    NoHeader,  // libsndfile finds no sound file in the bytes (*error says what it says)
    Refused,   // a sound file that cannot be used (*error says why)
};

// Decodes `file` with libsndfile. Each frame's point is floor(m * 128 + 1/2)
// limited to -128..127, where m is the mean of the frame's channels: for an
// 8-bit file the unsigned point minus 128 exactly, for 16 bits
// floor((v + 128) / 256), for 16-bit stereo floor((l + r + 256) / 512).
// Only formats with a header of their own count as found: a file that
// libsndfile would take for headerless data counts as NoHeader.
SoundFileResult DecodeSoundFile(const std::vector<uint8_t>& file, DecodedSound* sound,
                                std::string* error);

// The number of points `frames` frames at `fromRate` make at `toRate`:
// floor((frames * toRate + fromRate / 2) / fromRate), the nearest whole
// number.
size_t ResampledCount(size_t frames, uint32_t fromRate, uint32_t toRate);

// `sound` resampled from its rate to `toRate` (libsamplerate, its best
// sinc converter) as ResampledCount points of signed 8-bit, rounded as
// DecodeSoundFile rounds. Refuses (false, *error one short reason) a ratio
// above 256 either way, a rate of 0, and a result of more than `maxPoints`
// points, the last before any work is done. *keptEnergy (when given) is the
// share of the sound's energy (the mean square of its frames) that the
// resampled sound keeps, before it is rounded to 8 bits: 1 for none lost.
bool ResampleSound(const DecodedSound& sound, uint32_t toRate, size_t maxPoints,
                   std::vector<uint8_t>* points, std::string* error, double* keptEnergy = nullptr);

// The decoder the assembler takes in AsmOptions::decodeSound: libsndfile and
// libsamplerate as described in docs/fcasm.md (7.2).
AsmSoundDecoder SoundFileDecoder();
