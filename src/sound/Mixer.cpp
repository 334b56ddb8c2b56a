// The four-voice sample mixer: Amiga-style voices with latched start and
// length, mixed through volume tables into 16-bit mono at 44 100 Hz, with the
// tick function called every samplesPerTick output samples.
#include "sound/Mixer.h"

#include <cstring>
#include <new>

#include "platform/Platform.h"
#include "sound/MixerState.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <tmmintrin.h>
#define ORNAVEL_SHUFFLE_SPANS 1
#else
#define ORNAVEL_SHUFFLE_SPANS 0
#endif

namespace {

// The one heap block of the mixer.
struct MixerBlock {
    MixerVoice voices[MixerVoiceCount];
    int16_t volumeTables[MixerVolumeLevels][256];
    int8_t idle[MixerIdleSampleSize];
};

enum : uint32_t {
    PositionShift = 12,            // 20.12 fixed point
    PositionOne = 1u << PositionShift,
};

const uint32_t PeriodRate = 55420;     // rate of period 64, used for any period below it
const int MinimumPeriod = 64;
const int MaximumPeriod = 27392;
const uint32_t AmigaClock = 3546895;

MixerVoice* VoiceAt(int voice)
{
    if (voice < 0 || voice >= MixerVoiceCount || !mixerVoices) return nullptr;
    return &mixerVoices[voice];
}

#if ORNAVEL_SHUFFLE_SPANS

int ProcessorHasByteShuffle()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    return (c & bit_SSSE3) ? 1 : 0;
}

// Mixes the leading samples of a span in blocks, sixteen (or eight, for
// steps of a byte or more) at a time, and returns how many it has mixed: a
// multiple of the block size, at most n. The samples are exactly those of
// MixSpan: sample k takes the byte at (position + k * step) >> 12 of `data`,
// scaled by the volume e, added in 16 bits.
//
// Each block loads 16 bytes of the pass at once and picks the bytes of its
// samples out of them with a byte shuffle; multiplying by e (0..64) with the
// unsigned-by-signed byte multiply gives e * s exactly, as the volume table
// holds it. The 16 bytes start at the block's first byte, or end at the last
// byte of the pass when that lies closer, so nothing outside the first
// `length` bytes of `data` is read. Every sample of a span lies inside the
// pass (n comes from the distance to the end of the pass), so the offset of a
// block's last sample from the start of its 16 bytes is at most 15, and
// that offset in 4.12 fixed point stays below 65536: the per-sample
// positions fit 16-bit lanes.
__attribute__((target("ssse3"))) uint32_t MixShuffledBlocks(const int8_t* data, uint32_t length,
                                                            int16_t* out, uint32_t position,
                                                            uint32_t step, uint32_t n, uint32_t e)
{
    if (length < 16) return 0;
    const uint32_t lastWindow = length - 16;
    // Words of (e, 0): weight e for the picked byte, 0 for the byte beside it.
    const __m128i volume = _mm_set1_epi16(short(e));
    uint32_t done = 0;
    if (step < PositionOne) {
        // Sixteen samples advance less than sixteen bytes.
        const short s = short(step);
        const __m128i stepsLow = _mm_setr_epi16(0, s, short(2 * s), short(3 * s), short(4 * s),
                                                short(5 * s), short(6 * s), short(7 * s));
        const __m128i stepsHigh = _mm_add_epi16(stepsLow, _mm_set1_epi16(short(8 * s)));
        const uint32_t advance = 16 * step;
        for (; done + 16 <= n; done += 16) {
            uint32_t window = position >> PositionShift;
            if (window > lastWindow) window = lastWindow;
            const __m128i from = _mm_set1_epi16(short(position - (window << PositionShift)));
            const __m128i pickLow = _mm_srli_epi16(_mm_add_epi16(from, stepsLow), PositionShift);
            const __m128i pickHigh = _mm_srli_epi16(_mm_add_epi16(from, stepsHigh), PositionShift);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + window));
            const __m128i low = _mm_maddubs_epi16(volume, _mm_shuffle_epi8(bytes, pickLow));
            const __m128i high = _mm_maddubs_epi16(volume, _mm_shuffle_epi8(bytes, pickHigh));
            __m128i* o = reinterpret_cast<__m128i*>(out + done);
            _mm_storeu_si128(o, _mm_add_epi16(_mm_loadu_si128(o), low));
            _mm_storeu_si128(o + 1, _mm_add_epi16(_mm_loadu_si128(o + 1), high));
            position += advance;
        }
    } else if (step <= 2 * PositionOne) {
        // Eight samples advance at most fifteen bytes (7 * 8192 + 4095 < 16 * 4096).
        const short s = short(step);
        const __m128i steps = _mm_setr_epi16(0, s, short(2 * s), short(3 * s), short(4 * s),
                                             short(5 * s), short(6 * s), short(7 * s));
        const uint32_t advance = 8 * step;
        for (; done + 8 <= n; done += 8) {
            uint32_t window = position >> PositionShift;
            if (window > lastWindow) window = lastWindow;
            const __m128i from = _mm_set1_epi16(short(position - (window << PositionShift)));
            const __m128i pick = _mm_srli_epi16(_mm_add_epi16(from, steps), PositionShift);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + window));
            const __m128i mixed = _mm_maddubs_epi16(volume, _mm_shuffle_epi8(bytes, pick));
            __m128i* o = reinterpret_cast<__m128i*>(out + done);
            _mm_storeu_si128(o, _mm_add_epi16(_mm_loadu_si128(o), mixed));
            position += advance;
        }
    }
    return done;
}

#endif

}  // namespace

int mixerReady = 0;
MixerVoice* mixerVoices = nullptr;
int16_t (*VolumeTables)[256] = nullptr;
int8_t* idleSample = nullptr;
MixerTickFunction tickFunction = nullptr;
int outputRate = WaveSamplesPerSecond;
int samplesPerTick = 882;
int tickCounter = 0;
WaveOutput* mixerOutput = nullptr;
int mixerWideSpans = 0;

// ------------------------------------------------------------- set-up ---

namespace {

// MixerInit, with or without the output object.
void InitMixer(MixerTickFunction tick, int ticksPerSecond, bool withOutput)
{
    mixerReady = 0;
    MixerBlock* block = new (std::nothrow) MixerBlock();
    if (!block) return;
    mixerVoices = block->voices;
    VolumeTables = block->volumeTables;
    idleSample = block->idle;

    // At least one tick per second and at most one per output sample, so that
    // every slice of MixSamples is at least one sample long.
    if (ticksPerSecond < 1) ticksPerSecond = 1;
    if (ticksPerSecond > WaveSamplesPerSecond) ticksPerSecond = WaveSamplesPerSecond;
    tickFunction = tick;
    outputRate = WaveSamplesPerSecond;
    samplesPerTick = outputRate / ticksPerSecond;

    BuildVolumeTables();
    ResetVoices();
#if ORNAVEL_SHUFFLE_SPANS
    mixerWideSpans = ProcessorHasByteShuffle();
#endif
    mixerOutput = withOutput ? new (std::nothrow) WaveOutput() : nullptr;
    mixerReady = 1;
}

}  // namespace

void MixerInit(MixerTickFunction tick, int ticksPerSecond)
{
    InitMixer(tick, ticksPerSecond, true);
}

void MixerInitWithoutOutput(MixerTickFunction tick, int ticksPerSecond)
{
    InitMixer(tick, ticksPerSecond, false);
}

void BuildVolumeTables()
{
    for (int b = 0; b < 256; ++b) VolumeTables[0][b] = 0;
    for (int v = 1; v < MixerVolumeLevels; ++v) {
        for (int s = -128; s < 128; ++s) VolumeTables[v][s & 0xFF] = static_cast<int16_t>(v * s);
    }
}

void ResetVoices()
{
    for (int i = 0; i < MixerVoiceCount; ++i) {
        MixerVoice& v = mixerVoices[i];
        v.playing = 0;
        v.channelVolume = 64;
        v.latchedLength = 0;
        v.currentLength = 0;
        v.latchedStart = idleSample;
        v.currentStart = idleSample;
        v.volume = 0;
        v.rate = 0;
        v.position = 0;
    }
    tickCounter = 0;
}

// ------------------------------------------------------------- mixing ---

uint32_t MixSpan(const int8_t* data, int16_t* out, uint32_t position, uint32_t step, uint32_t n,
                 const int16_t* table)
{
    // Bytes are table indices 0..255, never negative.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    for (uint32_t groups = n >> 2; groups > 0; --groups) {
        const uint32_t p1 = position + step;
        const uint32_t p2 = p1 + step;
        const uint32_t p3 = p2 + step;
        out[0] = static_cast<int16_t>(out[0] + table[bytes[position >> PositionShift]]);
        out[1] = static_cast<int16_t>(out[1] + table[bytes[p1 >> PositionShift]]);
        out[2] = static_cast<int16_t>(out[2] + table[bytes[p2 >> PositionShift]]);
        out[3] = static_cast<int16_t>(out[3] + table[bytes[p3 >> PositionShift]]);
        position = p3 + step;
        out += 4;
    }
    for (uint32_t k = n & 3; k > 0; --k) {
        *out = static_cast<int16_t>(*out + table[bytes[position >> PositionShift]]);
        position += step;
        ++out;
    }
    return position;
}

void MixVoice(MixerVoice* voice, int16_t* out, int count)
{
    if (!voice->playing || voice->currentLength < 4 || voice->rate < 16) return;
    const uint32_t e = uint32_t(voice->volume) * voice->channelVolume / 64;
    const int16_t* table = VolumeTables[e];
    const uint32_t step = uint32_t(voice->rate) * PositionOne / uint32_t(outputRate);
    uint32_t end = voice->currentLength * PositionOne;
    uint32_t position = voice->position;

    while (count > 0) {
        // End of pass: take over the latched sample; the overshoot carries on.
        while (position >= end) {
            position -= end;
            voice->currentStart = voice->latchedStart;
            voice->currentLength = voice->latchedLength;
            end = voice->latchedLength * PositionOne;
        }
        if (voice->currentLength < 3) {
            voice->playing = 0;
            break;
        }
        uint32_t n = (end - position + step - 1) / step;
        if (n > uint32_t(count)) n = uint32_t(count);
        if (e == 0) {
            position += n * step;
        } else {
            uint32_t done = 0;
#if ORNAVEL_SHUFFLE_SPANS
            if (mixerWideSpans && n >= 8) {
                done = MixShuffledBlocks(voice->currentStart, voice->currentLength, out, position,
                                         step, n, e);
            }
#endif
            position = MixSpan(voice->currentStart, out + done, position + done * step, step,
                               n - done, table);
        }
        out += n;
        count -= int(n);
    }
    voice->position = position;
}

void MixSamples(int16_t* buffer, int count)
{
    if (!mixerReady || !buffer || count <= 0) return;
    std::memset(buffer, 0, size_t(count) * sizeof(int16_t));
    while (count > 0) {
        int slice = samplesPerTick - tickCounter;
        if (slice > count) slice = count;
        tickCounter += slice;
        if (tickCounter >= samplesPerTick) {
            if (tickFunction) tickFunction();
            tickCounter -= samplesPerTick;
        }
        for (int i = 0; i < MixerVoiceCount; ++i) MixVoice(&mixerVoices[i], buffer, slice);
        PlatformSleep(0);
        buffer += slice;
        count -= slice;
    }
}

void FillSoundBuffer(void* buffer, unsigned int size)
{
    MixSamples(static_cast<int16_t*>(buffer), int(size / WaveBytesPerSample));
}

int StartSoundOutput()
{
    if (!mixerOutput) return 0;
    return mixerOutput->Open(FillSoundBuffer, 2 * WaveBufferMs);  // both buffers together
}

// ----------------------------------------------------- voice operations ---

void SetVoicePeriod(int voice, int period)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    if (period == 0) {
        v->playing = 0;
        return;
    }
    if (period < MinimumPeriod) {
        SetVoiceRate(voice, PeriodRate);
        return;
    }
    if (period > MaximumPeriod) period = MaximumPeriod;
    SetVoiceRate(voice, AmigaClock / uint32_t(period));
}

void SetVoiceRate(int voice, unsigned int rate)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    v->rate = int32_t(rate & 0xFFFF);
    if (v->rate < 2) {
        v->rate = 0;
        v->playing = 0;
    }
}

void SetVoiceVolume(int voice, int volume)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    if (volume < 0) volume = 0;
    if (volume > 64) volume = 64;
    v->volume = uint8_t(volume);
}

void SetVoiceSample(int voice, const int8_t* start)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v || !start) return;
    v->latchedStart = start;
}

void SetVoiceLength(int voice, uint16_t length)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    if (length == 0) {
        v->playing = 0;
        return;
    }
    v->latchedLength = 2u * length;
}

void StartVoice(int voice)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    v->currentStart = v->latchedStart;
    v->currentLength = v->latchedLength;
    v->position = 0;
    v->playing = v->currentLength != 0 ? 1 : 0;
}

void StopVoice(int voice)
{
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    v->playing = 0;
}

int VoiceLevel(int voice)
{
    const MixerVoice* v = VoiceAt(voice);
    if (!v || !v->playing) return 0;
    return v->volume;
}
