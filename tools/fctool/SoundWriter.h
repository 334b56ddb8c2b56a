// Sound files written as a stream: 16-bit signed samples at 44 100 Hz, mono
// or stereo (interleaved, left first), as WAV, headerless raw or FLAC. The
// number of frames is known before the first sample, so every header is
// written up front and a WAV or FLAC file can go straight into a pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Platform.h"

class OutputFile;

enum class SoundFormat {
    Wav,   // canonical 44-byte header, PCM, little-endian
    Raw,   // little-endian samples, no header
    Flac,  // FLAC, 16 bits per sample, compression level 5
};

// "wav", "raw" or "flac", in any case; false for anything else.
bool SoundFormatFromName(const std::string& name, SoundFormat* format);
// By the ending of `path` (.wav, .raw or .flac, in any case).
bool SoundFormatFromPath(const std::string& path, SoundFormat* format);
const char* SoundFormatName(SoundFormat format);  // "WAV", "raw", "FLAC"

enum : int { SoundSampleRate = WaveSamplesPerSecond };  // 44 100

class SoundWriter {
public:
    virtual ~SoundWriter() = default;
    // Starts the file: `channels` is 1 or 2, `frames` the number of frames
    // (one sample per channel) that Write will be given in all.
    virtual bool Begin(int channels, uint64_t frames, std::string* error) = 0;
    // `frames` frames of interleaved samples.
    virtual bool Write(const int16_t* samples, size_t frames, std::string* error) = 0;
    // Ends the file (the OutputFile is then committed by the caller).
    virtual bool Finish(std::string* error) = 0;
};

// A writer of `format` into `file`, which must stay open while it is used.
std::unique_ptr<SoundWriter> MakeSoundWriter(SoundFormat format, OutputFile* file);
