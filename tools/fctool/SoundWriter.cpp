/*
 * Picks a sound format by name or path and writes 16-bit samples in it to an OutputFile.
 * MakeSoundWriter returns one of two writers behind the SoundWriter interface; the caller runs
 * Begin once, Write for each piece and Finish last. Begin needs the total frame count because the
 * headers are made from it before the first sample. PcmWriter hands bytes straight to the file,
 * while FlacWriter goes through libFLAC, whose callbacks write to the file and leave its error
 * text in writeError_ for Failure to report.
 */
#include "fctool/SoundWriter.h"

#include <cstring>
#include <vector>

#include <FLAC/stream_encoder.h>

#include "common/ByteOrder.h"
#include "common/OutputFile.h"
#include "common/ToolSupport.h"

namespace {

// Samples as little-endian bytes: on a little-endian machine the samples as
// they lie in memory.
class PcmWriter : public SoundWriter {
public:
    PcmWriter(OutputFile* file, bool header) : file_(file), header_(header) {}

    bool Begin(int channels, uint64_t frames, std::string* error) override
    {
        channels_ = channels;
        // Raw sound has no size field, so the limit below applies to WAV alone.
        if (!header_) return true;
        // The RIFF size is a 32-bit count of the data plus the 36 header bytes that follow it: in
        // stereo 1073741814 frames still fit, one more does not.
        if (frames * uint64_t(channels) * 2 + 36 > 0xFFFFFFFFull) {
            *error = "too long for a WAV file (4 GiB at most)";
            return false;
        }
        uint8_t header[WavHeaderBytes];
        MakeWavHeader(header, channels, 16, SoundSampleRate,
                      uint32_t(frames * uint64_t(channels) * 2));
        return file_->Write(header, sizeof header, error);
    }

    bool Write(const int16_t* samples, size_t frames, std::string* error) override
    {
        const size_t count = frames * size_t(channels_);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return file_->Write(samples, count * 2, error);
#else
        // Each sample is split into bytes so that the file is little-endian on this machine too;
        // bytes_ keeps its storage between calls.
        bytes_.resize(count * 2);
        for (size_t i = 0; i < count; ++i) PutU16LE(&bytes_[2 * i], uint16_t(samples[i]));
        return file_->Write(bytes_.data(), bytes_.size(), error);
#endif
    }

    // Nothing is left to do, since Write holds no samples back and the header was complete from
    // the start.
    bool Finish(std::string*) override { return true; }

private:
    // Borrowed from the caller, who opens and commits it.
    OutputFile* file_;
    bool header_;
    int channels_ = 1;
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    std::vector<uint8_t> bytes_;
#endif
};

// libFLAC's stream encoder over the output file. A temporary file can be
// sought in, so the encoder fills in the stream information (MD5 signature,
// frame sizes) at the end; a stream gets it as known at the start: the
// number of samples, with the signature left unset.
class FlacWriter : public SoundWriter {
public:
    explicit FlacWriter(OutputFile* file) : file_(file) {}

    // The encoder is null when Begin was not called or could not create it; after any later
    // failure it is still freed here.
    ~FlacWriter() override
    {
        if (encoder_) FLAC__stream_encoder_delete(encoder_);
    }

    bool Begin(int channels, uint64_t frames, std::string* error) override
    {
        channels_ = channels;
        encoder_ = FLAC__stream_encoder_new();
        if (!encoder_) {
            *error = "out of memory for the FLAC encoder";
            return false;
        }
        // libFLAC takes settings only before the stream is initialised. The estimate goes into the
        // stream information at once, so a reader of a pipe learns the length from it.
        bool ok = FLAC__stream_encoder_set_channels(encoder_, unsigned(channels)) &&
                  FLAC__stream_encoder_set_bits_per_sample(encoder_, 16) &&
                  FLAC__stream_encoder_set_sample_rate(encoder_, SoundSampleRate) &&
                  FLAC__stream_encoder_set_compression_level(encoder_, 5) &&
                  FLAC__stream_encoder_set_total_samples_estimate(encoder_, frames);
        if (!ok) {
            *error = "the FLAC encoder refused its settings";
            return false;
        }
        // libFLAC wants a tell callback with a seek callback, so both are given or neither. `this`
        // becomes the callbacks' user pointer, so the writer must keep its address while the
        // encoder is in use.
        const bool seekable = file_->Seekable();
        FLAC__StreamEncoderInitStatus status =
            FLAC__stream_encoder_init_stream(encoder_, OnWrite, seekable ? OnSeek : nullptr,
                                             seekable ? OnTell : nullptr, nullptr, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            // The stream's first bytes are written at once: a file that
            // cannot take them says so through writeError_.
            *error = !writeError_.empty() ? writeError_ : Failure();
            return false;
        }
        return true;
    }

    bool Write(const int16_t* samples, size_t frames, std::string* error) override
    {
        const size_t count = frames * size_t(channels_);
        // The encoder takes 32-bit integers, and the widening keeps value and sign. Its count is
        // in frames: 100 stereo frames fill 200 entries of wide_ but are passed as 100.
        wide_.resize(count);
        for (size_t i = 0; i < count; ++i) wide_[i] = samples[i];
        if (!FLAC__stream_encoder_process_interleaved(encoder_, wide_.data(), unsigned(frames))) {
            *error = Failure();
            return false;
        }
        return true;
    }

    bool Finish(std::string* error) override
    {
        // Encodes the samples still waiting for a full block and, in a seekable file, goes back to
        // complete the stream information. The callbacks therefore run here too, and writeError_
        // is checked even if the encoder reports success.
        const bool ok = FLAC__stream_encoder_finish(encoder_) != 0;
        if (!ok || !writeError_.empty()) {
            *error = Failure();
            return false;
        }
        return true;
    }

private:
    // Why the encoder stopped, in words: the file's own reason when writing
    // it failed, else what the encoder's state means.
    std::string Failure() const
    {
        // The file's text comes first because the encoder's state tells only that a callback
        // failed, not why.
        if (!writeError_.empty()) return writeError_;
        switch (FLAC__stream_encoder_get_state(encoder_)) {
            case FLAC__STREAM_ENCODER_CLIENT_ERROR:
            case FLAC__STREAM_ENCODER_IO_ERROR:
                return "the FLAC stream could not be written";
            case FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR:
                return "out of memory for the FLAC encoder";
            case FLAC__STREAM_ENCODER_VERIFY_DECODER_ERROR:
            case FLAC__STREAM_ENCODER_VERIFY_MISMATCH_IN_AUDIO_DATA:
                return "the FLAC encoder's check of its own output failed";
            case FLAC__STREAM_ENCODER_FRAMING_ERROR:
                return "the FLAC encoder could not frame the sound";
            default:
                return "the FLAC encoder failed";
        }
    }

    static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*,
                                                  const FLAC__byte buffer[], size_t bytes, uint32_t,
                                                  uint32_t, void* user)
    {
        // libFLAC calls a plain function, so the object comes back through user. The fatal status
        // makes the encoder stop and its current call fail, after which Failure finds the text
        // kept here.
        FlacWriter* self = static_cast<FlacWriter*>(user);
        if (!self->file_->Write(buffer, bytes, &self->writeError_)) {
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    static FLAC__StreamEncoderSeekStatus OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                                void* user)
    {
        FlacWriter* self = static_cast<FlacWriter*>(user);
        if (!self->file_->Seek(offset, &self->writeError_)) {
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        }
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus OnTell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                                void* user)
    {
        *offset = static_cast<FlacWriter*>(user)->file_->Position();
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    OutputFile* file_;
    FLAC__StreamEncoder* encoder_ = nullptr;
    int channels_ = 1;
    std::vector<FLAC__int32> wide_;
    // Filled by the file calls in OnWrite and OnSeek; empty is taken to mean that none failed.
    std::string writeError_;
};

}  // namespace

bool SoundFormatFromName(const std::string& name, SoundFormat* format)
{
    // Folds A to Z only, whatever the locale. An unknown name leaves *format untouched.
    std::string lower;
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (lower == "wav")
        *format = SoundFormat::Wav;
    else if (lower == "raw")
        *format = SoundFormat::Raw;
    else if (lower == "flac")
        *format = SoundFormat::Flac;
    else
        return false;
    return true;
}

bool SoundFormatFromPath(const std::string& path, SoundFormat* format)
{
    for (const char* ending : {".wav", ".raw", ".flac"}) {
        // ending + 1 skips the dot: "Song.FLAC" matches ".flac" and "flac" is looked up.
        if (EndsWithNoCase(path, ending)) return SoundFormatFromName(ending + 1, format);
    }
    return false;
}

const char* SoundFormatName(SoundFormat format)
{
    switch (format) {
        case SoundFormat::Wav:
            return "WAV";
        case SoundFormat::Raw:
            return "raw";
        case SoundFormat::Flac:
            return "FLAC";
    }
    // Reached only with a value outside the enumeration.
    return "?";
}

std::unique_ptr<SoundWriter> MakeSoundWriter(SoundFormat format, OutputFile* file)
{
    switch (format) {
        case SoundFormat::Wav:
            return std::make_unique<PcmWriter>(file, true);
        case SoundFormat::Raw:
            return std::make_unique<PcmWriter>(file, false);
        case SoundFormat::Flac:
            return std::make_unique<FlacWriter>(file);
    }
    return nullptr;
}
