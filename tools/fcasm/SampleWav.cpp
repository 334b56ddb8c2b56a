#include "fcasm/SampleWav.h"

#include <samplerate.h>

#include <cmath>
#include <cstring>

#include "common/ByteOrder.h"
#include "fcasm/SampleFile.h"
#include "common/ToolSupport.h"

namespace {

int32_t Limit8(int32_t v) { return v < -128 ? -128 : (v > 127 ? 127 : v); }

// floor(a / b) for b > 0.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

enum : uint32_t {
    FormatPcm = 1,
    FormatExtensible = 0xFFFE,
    StreamedSize = 0xFFFFFFFF,  // a data size a writer to a pipe leaves open
};

// The KSDATAFORMAT_SUBTYPE_PCM GUID after its first two bytes (0x0001).
const uint8_t kPcmSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool DecodeWavSample(const std::vector<uint8_t>& file, std::vector<uint8_t>* points,
                     std::string* error, WavSound* sound)
{
    points->clear();
    if (sound) *sound = WavSound();
    uint32_t rate = 0;
    const size_t size = file.size();
    if (size < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file (no \"RIFF\" ... \"WAVE\" header)";
        return false;
    }
    bool haveFormat = false;
    uint32_t channels = 0, bits = 0, blockAlign = 0;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = file.data() + at;
        const uint32_t chunkSize = ReadU32LE(chunk + 4);
        const size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || body + 16 > size) {
                *error = "the WAV file's format chunk is cut short";
                return false;
            }
            const uint8_t* f = file.data() + body;
            uint32_t format = ReadU16LE(f);
            channels = ReadU16LE(f + 2);
            rate = ReadU32LE(f + 4);
            blockAlign = ReadU16LE(f + 12);
            bits = ReadU16LE(f + 14);
            if (format == FormatExtensible) {
                if (chunkSize < 40 || body + 40 > size) {
                    *error = "the WAV file's extensible format chunk is cut short";
                    return false;
                }
                const uint8_t* guid = f + 24;
                if (ReadU16LE(guid) == FormatPcm &&
                    std::memcmp(guid + 2, kPcmSubformatTail, sizeof kPcmSubformatTail) == 0) {
                    format = FormatPcm;
                }
            }
            if (format != FormatPcm) {
                *error = "the WAV file is not plain PCM (format " + std::to_string(format) +
                         "); only 8- and 16-bit PCM is read";
                return false;
            }
            if (channels != 1 && channels != 2) {
                *error = "the WAV file has " + std::to_string(channels) +
                         " channels; only mono and stereo are read";
                return false;
            }
            if (bits != 8 && bits != 16) {
                *error = "the WAV file has " + std::to_string(bits) +
                         " bits per point; only 8 and 16 are read";
                return false;
            }
            if (blockAlign != channels * bits / 8) {
                *error = "the WAV file's block size " + std::to_string(blockAlign) +
                         " does not fit " + std::to_string(channels) + " channels of " +
                         std::to_string(bits) + " bits";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                *error = "the WAV file's data chunk comes before its format chunk";
                return false;
            }
            size_t bytes = chunkSize;
            if (body + bytes > size) {
                if (chunkSize != StreamedSize) {
                    *error =
                        "the WAV file's data chunk is cut short: " + std::to_string(size - body) +
                        " of " + std::to_string(chunkSize) + " bytes";
                    return false;
                }
                bytes = size - body;  // written to a pipe: the data run to the end
            }
            if (bytes % blockAlign != 0) {
                *error = "the WAV file's data chunk holds " + std::to_string(bytes) +
                         " bytes, not a whole number of " + std::to_string(blockAlign) +
                         "-byte frames";
                return false;
            }
            const uint8_t* d = file.data() + body;
            const size_t frames = bytes / blockAlign;
            points->reserve(frames);
            if (sound) {
                sound->rate = rate;
                sound->frames.reserve(frames);
            }
            for (size_t i = 0; i < frames; ++i) {
                const uint8_t* p = d + i * blockAlign;
                int32_t v, sum;  // sum: the channels added, in units of 1/32768 (16 bits)
                if (bits == 8) {
                    const int32_t l = int32_t(p[0]) - 128;
                    const int32_t r = channels == 1 ? l : int32_t(p[1]) - 128;
                    v = channels == 1 ? l : FloorDiv(l + r + 1, 2);
                    sum = (l + r) * 256;
                } else {
                    const int32_t l = int16_t(uint16_t(ReadU16LE(p)));
                    const int32_t r = channels == 1 ? l : int16_t(uint16_t(ReadU16LE(p + 2)));
                    v = channels == 1 ? FloorDiv(l + 128, 256) : FloorDiv(l + r + 256, 512);
                    sum = l + r;
                }
                points->push_back(uint8_t(Limit8(v)));
                if (sound) sound->frames.push_back(float(sum) / 65536.0f);
            }
            return true;
        }
        at = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
        if (at < body) break;                     // a size that wraps
    }
    *error = haveFormat ? "the WAV file has no data chunk" : "the WAV file has no format chunk";
    return false;
}

std::vector<uint8_t> EncodeWavSample(const uint8_t* points, size_t count)
{
    const uint32_t dataBytes = uint32_t(count);
    std::vector<uint8_t> out(WavHeaderBytes);
    out.reserve(WavHeaderBytes + count + 1);
    MakeWavHeader(out.data(), 1, 8, SampleWavRate, dataBytes);
    for (size_t i = 0; i < count; ++i) out.push_back(uint8_t(points[i] + 128));
    if (dataBytes & 1) out.push_back(0);
    return out;
}

size_t ResampledCount(size_t frames, uint32_t fromRate, uint32_t toRate)
{
    if (fromRate == 0) return 0;
    return size_t((uint64_t(frames) * toRate + fromRate / 2) / fromRate);
}

bool ResampleWavSound(const WavSound& sound, uint32_t toRate, size_t maxPoints,
                      std::vector<uint8_t>* points, std::string* error)
{
    points->clear();
    if (sound.rate == 0 || toRate == 0) {
        *error = "a rate of 0 points a second";
        return false;
    }
    const double ratio = double(toRate) / double(sound.rate);
    if (ratio > 256.0 || ratio < 1.0 / 256.0) {
        *error = "from " + std::to_string(sound.rate) + " to " + std::to_string(toRate) +
                 " points a second is a ratio above 256, more than the resampler takes";
        return false;
    }
    const size_t count = ResampledCount(sound.frames.size(), sound.rate, toRate);
    if (count > maxPoints) {
        *error = "resampled from " + std::to_string(sound.rate) + " to " + std::to_string(toRate) +
                 " points a second it has " + std::to_string(count) +
                 " points, more than the longest sample holds (" + std::to_string(maxPoints) +
                 ")";
        return false;
    }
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
    for (size_t i = 0; i < count; ++i) {
        const double x = i < size_t(data.output_frames_gen) ? double(out[i]) : 0.0;
        const double v = std::floor(x * 128.0 + 0.5);
        points->push_back(uint8_t(int8_t(v < -128.0 ? -128 : (v > 127.0 ? 127 : int(v)))));
    }
    return true;
}

bool ReadWavSamplePoints(const std::vector<uint8_t>& wav, uint32_t rate, size_t most,
                         std::vector<uint8_t>* points, std::string* error)
{
    WavSound sound;
    if (!DecodeWavSample(wav, points, error, &sound)) return false;
    if (rate == 0 || sound.rate == rate) return true;
    return ResampleWavSound(sound, rate, most, points, error);
}
