// Samples as WAV files: reading the sound of a PCM WAV file as the signed
// 8-bit points of a module's sample, and writing a sample out as a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The rate written into the WAV files of samples: the rate at which a sample
// sounds when a note plays it at period 428 (C-2 in the period table),
// 3546895 / 428 = 8287 points per second. The rate of a WAV file read is not
// used: a sample's pitch comes from the notes that play it.
enum : int { SampleWavRate = 8287 };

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
// On failure returns false and sets *error to one short reason.
bool DecodeWavSample(const std::vector<uint8_t>& file, std::vector<uint8_t>* points,
                     std::string* error);

// A mono 8-bit PCM WAV file of the `count` signed 8-bit points (each written
// as the point plus 128) at SampleWavRate; reading it back with
// DecodeWavSample gives the same points.
std::vector<uint8_t> EncodeWavSample(const uint8_t* points, size_t count);
