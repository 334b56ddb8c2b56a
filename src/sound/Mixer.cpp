// The four-voice sample mixer: Amiga-style voices with latched start and
// length, mixed through volume tables into 16-bit mono at 44 100 Hz, with the
// tick function called every samplesPerTick output samples.
#include "sound/Mixer.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "platform/Platform.h"
#include "sound/MixerKernels.h"
#include "sound/MixerState.h"

namespace {

enum : uint32_t {
    PositionShift = MixerPositionShift,  // 20.12 fixed point
    PositionOne = MixerPositionOne,
};

const uint32_t PeriodRate = 55420;  // rate of period 64, used for any period below it
const int MinimumPeriod = 64;
const int MaximumPeriod = 27392;
const uint32_t AmigaClock = 3546895;

MixerVoice* VoiceAt(Mixer* mixer, int voice)
{
    if (!mixer || voice < 0 || voice >= MixerVoiceCount || !mixer->mixerVoices) return nullptr;
    return &mixer->mixerVoices[voice];
}

const MixerVoice* VoiceAt(const Mixer* mixer, int voice)
{
    return VoiceAt(const_cast<Mixer*>(mixer), voice);
}

using LoopWindows = MixerLoopWindows;

// Mixes the leading samples of a span of n at `position` in `data` (whose
// first `length` bytes hold every sample of the span) in blocks where the
// mixer's speed level allows, at volume e, and returns how many: a multiple
// of 8, at most n. The rest is MixSpan's.
inline uint32_t MixShuffledBlocks(const Mixer* mixer, const int8_t* data, uint32_t length,
                                  int16_t* out, uint32_t position, uint32_t step, uint32_t n,
                                  uint32_t e)
{
    if (!mixer->kernels) return 0;
    return mixer->kernels->span(data, length, out, position, step, n, e);
}

// Mixes the leading samples of n from a loop that repeats (LoopWindows),
// starting at *position below its end, in blocks where the mixer's speed
// level allows, at volume e, and returns how many: a multiple of 8, at most
// n. *position moves on past them, below the loop's end.
inline uint32_t MixShuffledLoop(const Mixer* mixer, const LoopWindows& loop, int16_t* out,
                                uint32_t* position, uint32_t step, uint32_t n, uint32_t e)
{
    if (!mixer->kernels) return 0;
    return mixer->kernels->loop(loop, out, position, step, n, e);
}

// Sets the mixer's speed level and the kernels that go with it: the highest
// level this build has at or below `level`.
void SetSpeedLevel(Mixer* mixer, int level)
{
    mixer->speedLevel = MixerSpeedPlain;
    mixer->kernels = nullptr;
    for (int l = level; l > MixerSpeedPlain; --l) {
        if (const MixerKernels* kernels = KernelsOfLevel(l)) {
            mixer->speedLevel = l;
            mixer->kernels = kernels;
            return;
        }
    }
}

// A pass that plays again and again is mixed as one loop over the rest of
// the call, not as a span per pass, which for the loops of waveforms (16 to
// 64 bytes) would end every few samples. A loop shorter than RingPeriod is
// laid out into a ring on the stack: as many times over as it takes to fill
// the ring's period, and on past it by a spare of 16 bytes. Reading the ring
// at offset i (below the period plus the spare) gives the loop's byte i
// modulo its length, since the period is a whole number of loops.
// - The byte-shuffle blocks run on through a ring of at least
//   ShuffleRingPeriod bytes (16 for a loop that one register holds), and the
//   position is brought back below the period after each run of blocks. A
//   longer loop they read in place, with a seam across its end
//   (LoopWindows).
// - The plain loop runs spans to the end of a ring of at least RingPeriod
//   bytes, each span holding many passes. A longer loop it mixes pass by
//   pass; those spans are long enough.
enum : uint32_t {
    RingPeriod = 256,        // loops shorter than this are mixed from a ring
    ShuffleRingPeriod = 64,  // the shortest period of a ring for the byte-shuffle blocks
    RingSpare = 16,
    // A period is below 2 * RingPeriod, and the last piece of 16 laid out past
    // it begins less than RingSpare bytes after it.
    RingCapacity = 2 * RingPeriod + 2 * RingSpare,
};

struct LoopRing {
    uint8_t bytes[RingCapacity];
    uint32_t period;  // bytes: the smallest multiple of the loop's length that is at least the
                      // shortest period asked for
};

// Lays out the first `length` (4..RingPeriod - 1) bytes of `data`, the only
// ones read, into a ring whose period is at least `shortest` (16..RingPeriod)
// bytes: bytes[i] = data[i mod length] for i below period + RingSpare (and
// for a few bytes more, up to the end of the last piece of 16).
void BuildRing(const int8_t* data, uint32_t length, uint32_t shortest, LoopRing* ring)
{
    uint8_t* bytes = ring->bytes;
    // First whole loops to at least 16 bytes: the loop itself in pieces of
    // 16 (the last one overlapping), or a short loop byte by byte.
    uint32_t laid = 0;
    if (length >= 16) {
        for (; laid + 16 <= length; laid += 16) std::memcpy(bytes + laid, data + laid, 16);
        if (laid < length) std::memcpy(bytes + length - 16, data + length - 16, 16);
        laid = length;
    } else {
        while (laid < 16) {
            for (uint32_t k = 0; k < length; ++k) bytes[laid + k] = uint8_t(data[k]);
            laid += length;
        }
    }
    uint32_t period = laid;
    while (period < shortest) period += length;
    // Then on in pieces of 16, each copied from `laid` bytes (a whole number
    // of loops, at least 16) before it, from bytes already in place.
    for (uint32_t i = laid; i < period + RingSpare; i += 16)
        std::memcpy(bytes + i, bytes + i - laid, 16);
    ring->period = period;
}

// Whether a loop at `step` is mixed in byte-shuffle blocks.
bool LoopTakesShuffleBlocks(const Mixer* mixer, uint32_t step)
{
    return mixer->kernels && step <= 2 * PositionOne;
}

// Whether MixLoop takes a loop of `length` bytes at `step`: a short one
// always, a long one only for the byte-shuffle blocks (the plain loop's spans
// over a long pass are long enough as they are).
bool MixesAsLoop(const Mixer* mixer, uint32_t length, uint32_t step)
{
    return length < RingPeriod || LoopTakesShuffleBlocks(mixer, step);
}

// Mixes the rest of a call, n samples, of a voice whose pass and latched
// sample are the same loop of `length` bytes (4 or more, MixesAsLoop), from
// `position` below the loop's end, at a volume e above 0 (table T[e]).
// Returns the position as the pass-by-pass mixing leaves it: that of the last
// sample in its pass, plus one step.
uint32_t MixLoop(const Mixer* mixer, const int8_t* data, uint32_t length, int16_t* out,
                 uint32_t position, uint32_t step, uint32_t n, uint32_t e, const int16_t* table)
{
    LoopRing ring;
    // The position of the next sample, below the end of the ring or loop.
    uint32_t p = position;
    uint32_t end;
    if (LoopTakesShuffleBlocks(mixer, step)) {
        LoopWindows loop;
        if (length < RingPeriod) {
            const bool inOneRegister = 16 % length == 0;
            BuildRing(data, length, inOneRegister ? 16u : uint32_t(ShuffleRingPeriod), &ring);
            loop = {ring.bytes, nullptr, ring.period, ring.period - 1, inOneRegister};
        } else {
            std::memcpy(ring.bytes, data + length - 16, 16);
            std::memcpy(ring.bytes + 16, data, 16);
            loop = {reinterpret_cast<const uint8_t*>(data), ring.bytes, length, length - 16, false};
        }
        end = loop.period << PositionShift;
        const uint32_t done = MixShuffledLoop(mixer, loop, out, &p, step, n, e);
        for (uint32_t k = done; k < n; ++k) {
            out[k] = static_cast<int16_t>(out[k] + table[loop.bytes[p >> PositionShift]]);
            p += step;
            if (p >= end) p -= end;
        }
    } else {
        BuildRing(data, length, RingPeriod, &ring);
        const int8_t* bytes = reinterpret_cast<const int8_t*>(ring.bytes);
        end = ring.period << PositionShift;
        while (n > 0) {
            uint32_t run = (end - p + step - 1) / step;
            if (run > n) run = n;
            p = MixSpan(bytes, out, p, step, run, table);
            if (p >= end) p -= end;
            out += run;
            n -= run;
        }
    }
    // Back one step to the last sample, inside the ring, then inside the loop.
    const uint32_t last = p >= step ? p - step : p + end - step;
    return last % (length << PositionShift) + step;
}

}  // namespace

// ------------------------------------------------------------- set-up ---

int ProcessorSpeedLevel() { return HighestKernelLevel(); }

namespace {

// The one heap block of the mixer.
struct MixerBlock {
    MixerVoice voices[MixerVoiceCount];
    int16_t volumeTables[MixerVolumeLevels][256];
    int8_t idle[MixerIdleSampleSize];
};
// The voices are the block's first member: mixerVoices is the block.
static_assert(offsetof(MixerBlock, voices) == 0, "the block starts with its voices");

}  // namespace

void MixerInit(Mixer* mixer, MixerTickFunction tick, void* context, int ticksPerSecond,
               const MixerOutputMaker* output)
{
    if (!mixer) return;
    MixerEnd(mixer);
    MixerBlock* block = new (std::nothrow) MixerBlock();
    if (!block) return;
    mixer->mixerVoices = block->voices;
    mixer->VolumeTables = block->volumeTables;
    mixer->idleSample = block->idle;

    // At least one tick per second and at most one per output sample, so that
    // every slice of MixSamples is at least one sample long.
    if (ticksPerSecond < 1) ticksPerSecond = 1;
    if (ticksPerSecond > WaveSamplesPerSecond) ticksPerSecond = WaveSamplesPerSecond;
    mixer->tickFunction = tick;
    mixer->tickContext = context;
    mixer->outputRate = WaveSamplesPerSecond;
    mixer->samplesPerTick = mixer->outputRate / ticksPerSecond;

    BuildVolumeTables(mixer);
    ResetVoices(mixer);
    SetSpeedLevel(mixer, ProcessorSpeedLevel());
    mixer->mixerOutput = output && output->make ? output->make() : nullptr;
    mixer->outputMaker = mixer->mixerOutput ? output : nullptr;
    mixer->mixerReady = 1;
}

void MixerInitWithoutOutput(Mixer* mixer, MixerTickFunction tick, void* context,
                            int ticksPerSecond)
{
    MixerInit(mixer, tick, context, ticksPerSecond, nullptr);
}

void MixerEnd(Mixer* mixer)
{
    if (!mixer) return;
    if (mixer->mixerOutput) mixer->outputMaker->end(mixer->mixerOutput);
    delete reinterpret_cast<MixerBlock*>(mixer->mixerVoices);
    *mixer = Mixer{};
}

void MixerSetTickFunction(Mixer* mixer, MixerTickFunction tick, void* context)
{
    if (!mixer) return;
    mixer->tickFunction = tick;
    mixer->tickContext = context;
}

int MixerIsReady(const Mixer* mixer) { return mixer && mixer->mixerReady ? 1 : 0; }

int MixerSpeedLevelOf(const Mixer* mixer) { return mixer ? mixer->speedLevel : MixerSpeedPlain; }

int MixerSetSpeedLevel(Mixer* mixer, int level)
{
    if (!mixer || !mixer->mixerReady) return MixerSpeedPlain;
    const int highest = ProcessorSpeedLevel();
    SetSpeedLevel(mixer, level < highest ? level : highest);
    return mixer->speedLevel;
}

void BuildVolumeTables(Mixer* mixer)
{
    int16_t (*tables)[256] = mixer->VolumeTables;
    for (int b = 0; b < 256; ++b) tables[0][b] = 0;
    for (int v = 1; v < MixerVolumeLevels; ++v) {
        for (int s = -128; s < 128; ++s) tables[v][s & 0xFF] = static_cast<int16_t>(v * s);
    }
}

void ResetVoices(Mixer* mixer)
{
    if (!mixer || !mixer->mixerVoices) return;
    const int8_t* idleSample = mixer->idleSample;
    for (int i = 0; i < MixerVoiceCount; ++i) {
        MixerVoice& v = mixer->mixerVoices[i];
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
    mixer->tickCounter = 0;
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

void MixVoice(const Mixer* mixer, MixerVoice* voice, int16_t* out, int count)
{
    if (!voice->playing || voice->currentLength < 4 || voice->rate < 16) return;
    const uint32_t e = uint32_t(voice->volume) * voice->channelVolume / 64;
    const int16_t* table = mixer->VolumeTables[e];
    const uint32_t step = uint32_t(voice->rate) * PositionOne / uint32_t(mixer->outputRate);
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
        if (n < uint32_t(count) && voice->currentStart == voice->latchedStart &&
            voice->currentLength == voice->latchedLength) {
            // The pass ends within this call and the same pass follows it
            // again and again: the rest of the call plays one loop. The
            // sample k of the rest lies at (position + k * step) modulo end,
            // and the call leaves the position of its last sample, plus one
            // step.
            if (e == 0) {
                position = uint32_t((uint64_t(position) + uint64_t(count - 1) * step) % end) + step;
                break;
            }
            if (MixesAsLoop(mixer, voice->currentLength, step)) {
                position = MixLoop(mixer, voice->currentStart, voice->currentLength, out, position, step,
                                   uint32_t(count), e, table);
                break;
            }
        }
        if (n > uint32_t(count)) n = uint32_t(count);
        if (e == 0) {
            position += n * step;
        } else {
            const uint32_t done = n >= 8
                                      ? MixShuffledBlocks(mixer, voice->currentStart,
                                                          voice->currentLength, out, position,
                                                          step, n, e)
                                      : 0;
            position = MixSpan(voice->currentStart, out + done, position + done * step, step,
                               n - done, table);
        }
        out += n;
        count -= int(n);
    }
    voice->position = position;
}

void MixSamples(Mixer* mixer, int16_t* buffer, int count)
{
    static const uint8_t allToFirst[MixerVoiceCount] = {MixerRouteFirst, MixerRouteFirst,
                                                        MixerRouteFirst, MixerRouteFirst};
    MixSamplesRouted(mixer, buffer, nullptr, allToFirst, count);
}

void MixSamplesRouted(Mixer* mixer, int16_t* first, int16_t* second, const uint8_t routes[4],
                      int count)
{
    if (!mixer || !mixer->mixerReady || !first || !routes || count <= 0) return;
    std::memset(first, 0, size_t(count) * sizeof(int16_t));
    if (second) std::memset(second, 0, size_t(count) * sizeof(int16_t));
    int16_t* outputs[MixerVoiceCount];
    for (int i = 0; i < MixerVoiceCount; ++i) {
        outputs[i] = routes[i] == MixerRouteFirst    ? first
                     : routes[i] == MixerRouteSecond ? second
                                                     : nullptr;
    }
    // Mixing for a device (on its refill thread) yields after every tick's
    // slice, through the output's maker, so that on one processor the frame
    // loop is not held up for a whole buffer; mixing without a device has
    // nobody to make room for.
    void (*const yield)() = mixer->mixerOutput ? mixer->outputMaker->yield : nullptr;
    for (int done = 0; done < count;) {
        int slice = mixer->samplesPerTick - mixer->tickCounter;
        if (slice > count - done) slice = count - done;
        mixer->tickCounter += slice;
        if (mixer->tickCounter >= mixer->samplesPerTick) {
            if (mixer->tickFunction) mixer->tickFunction(mixer->tickContext);
            mixer->tickCounter -= mixer->samplesPerTick;
        }
        for (int i = 0; i < MixerVoiceCount; ++i) {
            MixerVoice* voice = &mixer->mixerVoices[i];
            if (outputs[i]) {
                MixVoice(mixer, voice, outputs[i] + done, slice);
            } else {
                // Mixed at volume 0: the position moves through the passes
                // as it does when heard, and no sample is read or added.
                const uint8_t volume = voice->volume;
                voice->volume = 0;
                MixVoice(mixer, voice, first + done, slice);
                voice->volume = volume;
            }
        }
        if (yield) yield();
        done += slice;
    }
}

void FillSoundBuffer(void* context, void* buffer, unsigned int size)
{
    MixSamples(static_cast<Mixer*>(context), static_cast<int16_t*>(buffer),
               int(size / WaveBytesPerSample));
}

int StartSoundOutput(Mixer* mixer)
{
    if (!mixer || !mixer->mixerOutput) return 0;
    // Both buffers together.
    return mixer->outputMaker->open(mixer->mixerOutput, FillSoundBuffer, mixer, 2 * WaveBufferMs);
}

// ----------------------------------------------------- voice operations ---

void SetVoicePeriod(Mixer* mixer, int voice, int period)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return;
    if (period == 0) {
        v->playing = 0;
        return;
    }
    if (period < MinimumPeriod) {
        SetVoiceRate(mixer, voice, PeriodRate);
        return;
    }
    if (period > MaximumPeriod) period = MaximumPeriod;
    SetVoiceRate(mixer, voice, AmigaClock / uint32_t(period));
}

void SetVoiceRate(Mixer* mixer, int voice, unsigned int rate)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return;
    v->rate = int32_t(rate & 0xFFFF);
    if (v->rate < 2) {
        v->rate = 0;
        v->playing = 0;
    }
}

void SetVoiceVolume(Mixer* mixer, int voice, int volume)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return;
    if (volume < 0) volume = 0;
    if (volume > 64) volume = 64;
    v->volume = uint8_t(volume);
}

void SetVoiceSample(Mixer* mixer, int voice, const int8_t* start)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v || !start) return;
    v->latchedStart = start;
}

void SetVoiceLength(Mixer* mixer, int voice, uint16_t length)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return;
    if (length == 0) {
        v->playing = 0;
        return;
    }
    v->latchedLength = 2u * length;
}

void StartVoice(Mixer* mixer, int voice)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return;
    v->currentStart = v->latchedStart;
    v->currentLength = v->latchedLength;
    v->position = 0;
    v->playing = v->currentLength != 0 ? 1 : 0;
}

void StopVoice(Mixer* mixer, int voice)
{
    MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return;
    v->playing = 0;
}

int VoiceLevel(const Mixer* mixer, int voice)
{
    const MixerVoice* v = VoiceAt(mixer, voice);
    if (!v || !v->playing) return 0;
    return v->volume;
}

bool VoicePlaying(const Mixer* mixer, int voice)
{
    const MixerVoice* v = VoiceAt(mixer, voice);
    return v && v->playing;
}

MixerVoiceView ViewVoice(const Mixer* mixer, int voice)
{
    MixerVoiceView view{};
    const MixerVoice* v = VoiceAt(mixer, voice);
    if (!v) return view;
    view.playing = v->playing != 0;
    view.volume = v->volume;
    view.rate = v->rate;
    view.currentStart = v->currentStart;
    view.currentLength = v->currentLength;
    view.latchedStart = v->latchedStart;
    view.latchedLength = v->latchedLength;
    return view;
}

const int8_t* MixerIdleArea(const Mixer* mixer, uint32_t* size)
{
    const bool ready = mixer && mixer->idleSample;
    if (size) *size = ready ? uint32_t(MixerIdleSampleSize) : 0;
    return ready ? mixer->idleSample : nullptr;
}
