// Samples as WAV files: reading the sound of a PCM WAV file as the signed
// 8-bit points of a module's sample, and writing a sample out as a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The rate written into the WAV files of samples, and the rate a WAV file
// read is resampled to unless the source says otherwise: the rate at which a
// sample sounds when a note plays it at period 428 (C-2 in the period table),
// 3546895 / 428 = 8287 points per second. So a sound sounds at its own pitch
// at C-2.
enum : int { SampleWavRate = 8287 };

// The sound of a WAV file before it becomes 8-bit points: its rate and its
// frames, mono, scaled so that the 8-bit point of a frame x is
// floor(x * 128 + 1/2) limited to -128..127 (16 bits: v / 32768; 8 bits:
// (v - 128) / 128; stereo: the mean of the two channels).
struct WavSound {
    uint32_t rate = 0;  // frames a second, as the file gives it
    std::vector<float> frames;
};

// Reads the sound of the PCM WAV file `file` (mono or stereo, 8 or 16 bits
// per point, format 1 or WAVE_FORMAT_EXTENSIBLE with the PCM subformat) as
// signed 8-bit points, one per frame:
// - 8 bits: the WAV's unsigned point minus 128 (0 -> -128, 128 -> 0,
//   255 -> 127), exactly;
// - 16 bits: the point divided by 256 and rounded to nearest, a half upward
//   (floor((v + 128) / 256)), limited to -128..127: 127 -> 0, 128 -> 1,
//   -128 -> 0, -129 -> -1, 32767 -> 127 (by the limit), -32768 -> -128;
// - stereo: the mean of the two channels, taken in the same step and
//   rounded the same way: 8 bits floor((l + r + 1) / 2) of the signed
//   points, 16 bits floor((l + r + 256) / 512), limited to -128..127.
// On failure returns false and sets *error to one short reason. *sound, when
// given, gets the rate and the frames as they are, for resampling.
bool DecodeWavSample(const std::vector<uint8_t>& file, std::vector<uint8_t>* points,
                     std::string* error, WavSound* sound = nullptr);

// The number of points `frames` frames at `fromRate` make at `toRate`:
// floor((frames * toRate + fromRate / 2) / fromRate), the nearest whole
// number.
size_t ResampledCount(size_t frames, uint32_t fromRate, uint32_t toRate);

// `sound` resampled from its rate to `toRate` (libsamplerate, its best
// sinc converter) as ResampledCount points of signed 8-bit, rounded as
// WavSound says. Refuses (false, *error one short reason) a ratio above 256
// either way, a rate of 0, and a result of more than `maxPoints` points,
// the last before any work is done.
bool ResampleWavSound(const WavSound& sound, uint32_t toRate, size_t maxPoints,
                      std::vector<uint8_t>* points, std::string* error);

// A mono 8-bit PCM WAV file of the `count` signed 8-bit points (each written
// as the point plus 128) at SampleWavRate; reading it back with
// DecodeWavSample gives the same points.
std::vector<uint8_t> EncodeWavSample(const uint8_t* points, size_t count);
