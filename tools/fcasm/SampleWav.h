// Samples as WAV files: writing a sample out as a WAV file (reading sound
// files is fcasm/SampleFile.h's), and the rate at which each note plays a
// sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The rate written into the WAV files of samples, and the rate a sound file
// read is resampled to unless the source says otherwise: the rate at which a
// sample sounds when a note plays it at period 428 (C-2 in the period table),
// 3546895 / 428 = 8287 points per second. So a sound sounds at its own pitch
// at C-2.
enum : int { SampleWavRate = 8287 };

// The highest note whose pitch the period table plays as written: B-3 (47),
// period 113, 31388 points a second.
enum : int { HighestTableNote = 47 };

// The rate (points a second) at which note `note` (0..HighestTableNote)
// plays a sample: 3546895 / period, rounded to the nearest whole number; 0
// for any other note.
uint32_t NoteRate(int note);

// A mono 8-bit PCM WAV file of the `count` signed 8-bit points (each written
// as the point plus 128) at SampleWavRate; reading it back gives the same
// points.
std::vector<uint8_t> EncodeWavSample(const uint8_t* points, size_t count);
