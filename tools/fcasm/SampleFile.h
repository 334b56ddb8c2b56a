// The assembler's one call into sample files: the sound of a WAV file as a
// sample's points. It is defined by the sample-file reader (SampleWav.cpp,
// target ornavel_fcasm_samples), which every assembler linked into fctool
// and the tests uses, and, for the small host fcasm that assembles the
// built-in music and reads no files at all, by NoSampleFiles.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The signed 8-bit points of the WAV file whose bytes are `wav`, one per
// frame, resampled to `rate` points a second unless `rate` is 0 or the
// file's own rate (DecodeWavSample and ResampleWavSound, fcasm/SampleWav.h),
// at most `most` points when resampled. On failure returns false with
// *error one short reason.
bool ReadWavSamplePoints(const std::vector<uint8_t>& wav, uint32_t rate, size_t most,
                         std::vector<uint8_t>* points, std::string* error);
