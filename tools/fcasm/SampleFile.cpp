/*
 * Turns the bytes of a sound file into the signed 8-bit mono points of a sample or waveform.
 * SoundFileDecoder returns the callback for the assembler: it has DecodeSoundFile read the file
 * from memory through libsndfile, then takes the points as they are or passes the sound to
 * ResampleSound, which uses libsamplerate. A decoded sound therefore carries each frame twice, as
 * a rounded point for direct use and as a float for the resampler. Failures come back as a result
 * value with a text in `error`.
 */
#include "fcasm/SampleFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>

#include "fcasm/SampleWav.h"

namespace {

// A file held in memory, read through libsndfile's virtual I/O.
struct MemoryFile {
    // Borrowed: the vector must stay alive and unchanged while libsndfile has the file open.
    const std::vector<uint8_t>* bytes;
    // Stays within 0..size: MemorySeek clamps it and MemoryRead moves it by no more than what is
    // left.
    sf_count_t at = 0;
};

sf_count_t MemoryLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size()); }

// SEEK_SET needs no case of its own, as `to` starts as the offset. Targets outside the file are
// clamped, so 10 past the end of 100 bytes gives 100, and the position reached is returned.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(f->bytes->size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to = f->at + offset;
    if (whence == SEEK_END) to = size + offset;
    if (to < 0) to = 0;
    if (to > size) to = size;
    f->at = to;
    return to;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(f->bytes->size());
    if (count < 0) return 0;
    // A read near the end returns fewer bytes than asked for, and one at the end returns 0.
    const sf_count_t n = std::min(count, size - f->at);
    if (n <= 0) return 0;
    std::memcpy(out, f->bytes->data() + f->at, size_t(n));
    f->at += n;
    return n;
}

// The file is opened for reading only; the callback just fills its place in the table and reports
// nothing written.
sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

// The formats whose files carry a header that says what they are; what
// libsndfile reads in another way (headerless data it recognises by a
// pattern of bytes) is not taken for a sound file.
const char* FormatName(int major)
{
    switch (major) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return "WAV";
        case SF_FORMAT_AIFF:
            return "AIFF";
        case SF_FORMAT_AU:
            return "AU";
        case SF_FORMAT_SVX:
            return "8SVX";
        case SF_FORMAT_FLAC:
            return "FLAC";
        case SF_FORMAT_OGG:
            return "Ogg";
        case SF_FORMAT_CAF:
            return "CAF";
        case SF_FORMAT_W64:
            return "W64";
        default:
            return nullptr;
    }
}

// Closes the handle on every way out of DecodeSoundFile. It must not be copied, or the handle
// would be closed twice.
struct SndFile {
    SNDFILE* file = nullptr;
    ~SndFile()
    {
        if (file) sf_close(file);
    }
};

// Rounds to the nearest step and limits before narrowing: 0.5 gives 64 and -1.0 gives -128, while
// 1.0 would be 128 and becomes 127.
int8_t Point(double mean)
{
    const double v = std::floor(mean * 128.0 + 0.5);
    return int8_t(v < -128.0 ? -128 : (v > 127.0 ? 127 : int(v)));
}

// "44 100": the digits in groups of three.
std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts from the right: 44100 has five digits, so the space goes before index 2. The test
        // for i > 0 avoids a leading space when the length is a multiple of three.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

}  // namespace

SoundFileResult DecodeSoundFile(const std::vector<uint8_t>& file, DecodedSound* sound,
                                std::string* error)
{
    *sound = DecodedSound();
    MemoryFile memory{&file};
    SF_VIRTUAL_IO io{};
    io.get_filelen = MemoryLength;
    io.seek = MemorySeek;
    io.read = MemoryRead;
    io.write = MemoryWrite;
    io.tell = MemoryTell;
    SF_INFO info{};
    // Declared after `memory` and `io`, so it is destroyed before them and they still exist while
    // sf_close runs.
    SndFile f;
    f.file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!f.file) {
        *error = sf_strerror(nullptr);
        return SoundFileResult::NoHeader;
    }
    const char* format = FormatName(info.format & SF_FORMAT_TYPEMASK);
    // libsndfile could open it, but the format is not one of those listed, so the caller gets the
    // same answer as for a file that does not open.
    if (!format) {
        *error = "no sound file with a header of its own";
        return SoundFileResult::NoHeader;
    }
    sound->format = format;
    if (info.channels < 1 || info.samplerate < 1) {
        *error = std::string("the ") + format + " file has no channels or no rate";
        return SoundFileResult::Refused;
    }
    // Checked before the reserves below, so that a header with a huge frame count is refused
    // instead of causing a huge allocation.
    if (info.frames < 0 || uint64_t(info.frames) > MaxSoundFileFrames) {
        *error = std::string("the ") + format + " file has " + std::to_string(info.frames) +
                 " frames, more than the " + std::to_string(MaxSoundFileFrames) +
                 " a sample file may have";
        return SoundFileResult::Refused;
    }
    sound->rate = uint32_t(info.samplerate);
    const size_t channels = size_t(info.channels);
    std::vector<double> block(4096 * channels);
    sound->frames.reserve(size_t(info.frames));
    sound->points.reserve(size_t(info.frames));
    for (;;) {
        // Counts frames, not single values, which is why the block holds 4096 times the number of
        // channels.
        const sf_count_t got = sf_readf_double(f.file, block.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            double sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += block[size_t(i) * channels + c];
            // Channels are averaged, not added, so the mix cannot exceed the loudest of them: 0.5
            // and -0.1 give 0.2, which is point 26.
            const double mean = sum / double(channels);
            sound->frames.push_back(float(mean));
            sound->points.push_back(uint8_t(Point(mean)));
        }
        // The header's count was only a claim, so the frames really read are checked after each
        // block.
        if (sound->frames.size() > MaxSoundFileFrames) {
            *error = std::string("the ") + format + " file has more than the " +
                     std::to_string(MaxSoundFileFrames) + " frames a sample file may have";
            return SoundFileResult::Refused;
        }
    }
    // The loop ends the same way at the end of the data and on a decoding error; only this tells
    // them apart.
    if (sf_error(f.file) != SF_ERR_NO_ERROR) {
        *error = std::string("the ") + format + " file cannot be decoded: " + sf_strerror(f.file);
        return SoundFileResult::Refused;
    }
    return SoundFileResult::Decoded;
}

size_t ResampledCount(size_t frames, uint32_t fromRate, uint32_t toRate)
{
    if (fromRate == 0) return 0;
    // Rounds to the nearest count, halves up: 1001 frames from 44100 to 22050 are 500.5 and give
    // 501. The product is formed in 64 bits so that long sounds do not overflow.
    return size_t((uint64_t(frames) * toRate + fromRate / 2) / fromRate);
}

bool ResampleSound(const DecodedSound& sound, uint32_t toRate, size_t maxPoints,
                   std::vector<uint8_t>* points, std::string* error, double* keptEnergy)
{
    points->clear();
    // Set first, so that a return before the measurement, or a sound that is silent throughout,
    // reports nothing lost.
    if (keptEnergy) *keptEnergy = 1.0;
    if (sound.rate == 0 || toRate == 0) {
        *error = "a rate of 0 points a second";
        return false;
    }
    const double ratio = double(toRate) / double(sound.rate);
    // libsamplerate takes ratios from 1/256 to 256; testing here gives a message with both rates.
    if (ratio > 256.0 || ratio < 1.0 / 256.0) {
        *error = "from " + std::to_string(sound.rate) + " to " + std::to_string(toRate) +
                 " points a second is a ratio above 256, more than the resampler takes";
        return false;
    }
    const size_t count = ResampledCount(sound.frames.size(), sound.rate, toRate);
    // Comes before the output buffer is allocated, so the limit bounds its size too.
    if (count > maxPoints) {
        *error = "resampled from " + std::to_string(sound.rate) + " to " + std::to_string(toRate) +
                 " points a second it has " + std::to_string(count) +
                 " points, more than the longest sample holds (" + std::to_string(maxPoints) +
                 ")";
        return false;
    }
    // Nothing to convert, and the mean below would divide by this count.
    if (count == 0) return true;
    // The converter may give a few points less or more than the ratio says;
    // the result is cut or filled with silence to `count`.
    std::vector<float> out(count + 64, 0.0f);
    SRC_DATA data{};
    data.data_in = sound.frames.data();
    data.input_frames = long(sound.frames.size());
    data.data_out = out.data();
    data.output_frames = long(out.size());
    data.src_ratio = ratio;
    const int failed = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
    if (failed) {
        *error = std::string("the resampler failed: ") + src_strerror(failed);
        return false;
    }
    points->reserve(count);
    double before = 0, after = 0;
    for (float x : sound.frames) before += double(x) * double(x);
    for (size_t i = 0; i < count; ++i) {
        const double x = i < size_t(data.output_frames_gen) ? double(out[i]) : 0.0;
        // Measured on the resampler's output before it is rounded to 8 bits, so rounding does not
        // count as lost energy.
        after += x * x;
        points->push_back(uint8_t(Point(x)));
    }
    // Mean squares: the energy a second of the sound, whatever its rate.
    if (keptEnergy && before > 0)
        *keptEnergy = (after / double(count)) / (before / double(sound.frames.size()));
    return true;
}

AsmSoundDecoder SoundFileDecoder()
{
    return [](const AsmSoundRequest& r) {
        AsmSoundResult result;
        DecodedSound sound;
        const SoundFileResult found = DecodeSoundFile(*r.bytes, &sound, &result.error);
        if (found == SoundFileResult::NoHeader) {
            result.status = AsmSoundResult::Status::NoHeader;
            return result;
        }
        // The error text is already filled in by DecodeSoundFile, and the status stays at its
        // default.
        if (found == SoundFileResult::Refused) return result;
        // A sample at the rate asked for (or a waveform, or `rate keep`) is
        // taken as it is, one point a frame: a resampler would change it.
        if (r.isWave || r.keepRate || sound.rate == r.rate) {
            if (sound.points.size() > r.maxPoints) {
                result.error = "it has " + std::to_string(sound.points.size()) +
                               " points, more than the longest " +
                               (r.isWave ? "waveform" : "sample") + " holds (" +
                               std::to_string(r.maxPoints) + ")";
                return result;
            }
            // `sound` is not used after this, so its points can be moved.
            result.points = std::move(sound.points);
            result.status = AsmSoundResult::Status::Points;
            return result;
        }
        double kept = 1.0;
        if (!ResampleSound(sound, r.rate, r.maxPoints, &result.points, &result.error, &kept))
            return result;
        result.status = AsmSoundResult::Status::Points;
        // Smaller losses pass without a word; the warning appears only when less than half the
        // energy is left. With 0.3 kept it says 70 %.
        if (kept < 0.5) {
            const long long lost = std::lround((1.0 - kept) * 100.0);
            char above[32];
            // A rate can carry frequencies up to half its value, so dividing by 2000 gives that
            // limit in kHz: 8000 points a second give "4.0 kHz".
            std::snprintf(above, sizeof above, "%.1f kHz", double(r.rate) / 2000.0);
            std::string w = "resampling " + Grouped(sound.rate) + " \u2192 " + Grouped(r.rate) +
                            " points a second drops " + std::to_string(lost) +
                            " % of its energy, above " + above;
            // The hint makes sense only while the rate is below that of the highest note in the
            // table, since above that no higher note is left to choose.
            if (r.rate < NoteRate(HighestTableNote))
                w += "; play it higher with 'for B-3'";
            result.warnings.push_back(w);
        }
        return result;
    };
}
