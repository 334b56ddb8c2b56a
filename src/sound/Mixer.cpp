// The four-voice sample mixer: Amiga-style voices with latched start and
// length, mixed through volume tables into 16-bit mono at 44 100 Hz, with the
// tick function called every samplesPerTick output samples.
#include "sound/Mixer.h"

#include <cstddef>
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

// A build for size (the Windows program) keeps the byte-shuffle blocks in
// one encoding only: the AVX copy of them would take about 4 KB.
#if ORNAVEL_SHUFFLE_SPANS && !defined(__OPTIMIZE_SIZE__)
#define ORNAVEL_AVX_SPANS 1
#else
#define ORNAVEL_AVX_SPANS 0
#endif

namespace {

enum : uint32_t {
    PositionShift = 12,  // 20.12 fixed point
    PositionOne = 1u << PositionShift,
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

}  // namespace

// Where the blocks of a loop that repeats read their 16 bytes: from a ring
// laid out from the loop (LoopRing), which goes on past its period, or, for
// a long loop, from the loop in place, except where the 16 bytes would run
// past its end: those are read from a seam of 32 bytes, the loop's last 16
// and then its first 16.
struct MixerLoopWindows {
    const uint8_t* bytes;  // the ring, or the loop
    const uint8_t* seam;   // null for a ring
    uint32_t period;       // bytes: the ring's period, or the loop's length (16 or more)
    uint32_t lastDirect;   // the last offset from which 16 bytes are read at `bytes`: the
                           // ring's period - 1, or the loop's length - 16
    bool inOneRegister;    // a ring of a loop of 4, 8 or 16 bytes: its first 16 bytes hold it
};

namespace {

using LoopWindows = MixerLoopWindows;

#if ORNAVEL_SHUFFLE_SPANS

// 0 without SSSE3; 1 with it; 2 when the processor also has AVX and the
// system saves its registers (XCR0 bits 1 and 2), so that the same shuffles
// can run in AVX's three-operand encoding, which needs no register copies.
int ProcessorShuffleLevel()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3)) return 0;
    if (!ORNAVEL_AVX_SPANS || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return 1;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6u) == 6u ? 2 : 1;
}

// Blocks of samples mixed with byte shuffles. A block is 8, 16, 24 or 32
// samples whose sample bytes all lie in 16 bytes of sample data that follow
// each other: it loads those 16 bytes at once and picks the byte of each
// sample out of them with a byte shuffle. The position of sample k of the
// block, counted from the first of the 16 bytes, is from + k * step in 4.12
// fixed point; it stays below 16 bytes, so it fits a 16-bit lane, and its
// upper four bits are the byte to pick. Multiplying by e (0..64) with the
// unsigned-by-signed byte multiply gives e * s exactly, as the volume table
// holds it, and the sum is taken in 16 bits: the samples are exactly those
// of MixSpan.
//
// The last sample of a block lies at most 4095 + (size - 1) * step into its
// 16 bytes, which must stay below 65536: so a block of `size` takes steps up
// to 61440 / (size - 1).
constexpr uint32_t LongestStepOfBlock(uint32_t size) { return (65535 - 4095) / (size - 1); }

struct BlockLanes {
    __m128i steps[4];  // k * step for k = 0..31, eight 16-bit lanes each
    __m128i volume;    // words of (e, 0): weight e for the picked byte, 0 for the byte beside it
};

__attribute__((target("ssse3"), always_inline)) inline BlockLanes MakeBlockLanes(uint32_t step,
                                                                                 uint32_t e)
{
    BlockLanes lanes;
    const short s = short(step);
    lanes.steps[0] = _mm_setr_epi16(0, s, short(2 * s), short(3 * s), short(4 * s), short(5 * s),
                                    short(6 * s), short(7 * s));
    const __m128i eight = _mm_set1_epi16(short(8 * s));
    for (int i = 1; i < 4; ++i) lanes.steps[i] = _mm_add_epi16(lanes.steps[i - 1], eight);
    lanes.volume = _mm_set1_epi16(short(e));
    return lanes;
}

// Adds eight samples into `out`: sample k picks the byte (at[k] >> 12) of
// `window`.
__attribute__((target("ssse3"), always_inline)) inline void MixEight(__m128i window, __m128i at,
                                                                     __m128i volume, int16_t* out)
{
    const __m128i pick = _mm_srli_epi16(at, PositionShift);
    const __m128i mixed = _mm_maddubs_epi16(volume, _mm_shuffle_epi8(window, pick));
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_add_epi16(_mm_loadu_si128(o), mixed));
}

// Adds one block of `Size` samples into `out`: sample k reads the byte at
// (from + k * step) >> 12 of the 16 bytes at `bytes`.
template <uint32_t Size>
__attribute__((target("ssse3"), always_inline)) inline void MixBlock(const uint8_t* bytes,
                                                                     uint32_t from,
                                                                     const BlockLanes& lanes,
                                                                     int16_t* out)
{
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i first = _mm_set1_epi16(short(from));
#pragma GCC unroll 4
    for (uint32_t i = 0; i < Size / 8; ++i) {
        MixEight(window, _mm_add_epi16(first, lanes.steps[i]), lanes.volume, out + 8 * i);
    }
}

// Blocks of `Size` over a span, as many as fit in n samples; the count mixed
// is returned, and *position and *out move on past them. The 16 bytes of a
// block start at the block's first byte, or end at the last of the `length`
// (at least 16) bytes of `data` when that lies closer, so nothing outside
// them is read. Every sample of a span lies inside those bytes (n comes from
// the distance to their end), so a block's last byte lies inside the 16
// whichever way they are placed.
template <uint32_t Size>
__attribute__((target("ssse3"), always_inline)) inline uint32_t MixSpanBlocks(
    const uint8_t* data, uint32_t length, int16_t** out, uint32_t* position, uint32_t step,
    uint32_t n, const BlockLanes& lanes)
{
    const uint32_t lastWindow = length - 16;
    const uint32_t advance = Size * step;
    const uint32_t blocks = n / Size;
    uint32_t p = *position;
    int16_t* o = *out;
    for (uint32_t b = blocks; b > 0; --b) {
        uint32_t window = p >> PositionShift;
        if (window > lastWindow) window = lastWindow;
        MixBlock<Size>(data + window, p - (window << PositionShift), lanes, o);
        p += advance;
        o += Size;
    }
    *position = p;
    *out = o;
    return blocks * Size;
}

// The leading samples of a span in blocks, the largest the step allows, then
// smaller ones for what is left: a multiple of 8, at most n.
__attribute__((target("ssse3"), always_inline)) inline uint32_t ShuffledSpanBlocks(
    const int8_t* data, uint32_t length, int16_t* out, uint32_t position, uint32_t step, uint32_t n,
    uint32_t e)
{
    if (length < 16 || step > LongestStepOfBlock(8)) return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    const BlockLanes lanes = MakeBlockLanes(step, e);
    uint32_t done = 0;
    if (step <= LongestStepOfBlock(32)) {
        done += MixSpanBlocks<32>(bytes, length, &out, &position, step, n - done, lanes);
    }
    if (step <= LongestStepOfBlock(24)) {
        done += MixSpanBlocks<24>(bytes, length, &out, &position, step, n - done, lanes);
    }
    if (step <= LongestStepOfBlock(16)) {
        done += MixSpanBlocks<16>(bytes, length, &out, &position, step, n - done, lanes);
    }
    done += MixSpanBlocks<8>(bytes, length, &out, &position, step, n - done, lanes);
    return done;
}

// Blocks of `Size` over a loop that repeats, as many as fit in n samples;
// the count mixed is returned, and *position and *out move on past them,
// below the period. The blocks go in runs that read at `bytes` without a
// look at the period, as long as a block starts at or before lastDirect:
// its 16 bytes, from its first byte on, then lie inside the ring or the
// loop. Then, for a loop read in place, the blocks that start within its last
// 16 bytes read from the seam; and the position is brought back below the
// period. A block advances at most 16 bytes (ShuffledLoopBlocks keeps to
// steps for which it does), and the period is at least 16 bytes, so one
// subtraction does.
template <uint32_t Size, bool Seamed>
__attribute__((target("ssse3"), always_inline)) inline uint32_t MixLoopBlocks(
    const LoopWindows& loop, int16_t** out, uint32_t* position, uint32_t step, uint32_t n,
    const BlockLanes& lanes)
{
    const uint8_t* const bytes = loop.bytes;
    const uint8_t* const seam = loop.seam;
    const uint32_t end = loop.period << PositionShift;
    const uint32_t lastDirect = loop.lastDirect;
    const uint32_t direct = (lastDirect << PositionShift) | (PositionOne - 1);
    const uint32_t advance = Size * step;
    const uint32_t blocks = n / Size;
    uint32_t left = blocks;
    uint32_t p = *position;
    int16_t* o = *out;
    while (left > 0) {
        while (p <= direct) {
            MixBlock<Size>(bytes + (p >> PositionShift), p & (PositionOne - 1), lanes, o);
            p += advance;
            o += Size;
            if (--left == 0) break;
        }
        if (Seamed && left > 0 && p < end) {
            MixBlock<Size>(seam + ((p >> PositionShift) - lastDirect), p & (PositionOne - 1), lanes,
                           o);
            p += advance;
            o += Size;
            --left;
        }
        if (p >= end) p -= end;
    }
    *position = p;
    *out = o;
    return blocks * Size;
}

// A loop of 4, 8 or 16 bytes fits one register (the ring's first 16
// bytes), and a position modulo 16 bytes (65536 in 4.12 fixed point) is what
// a 16-bit lane keeps: sample k lies at (position + k * step) modulo 65536,
// whose upper four bits are its byte in the register, at any step. The lanes
// simply move on by 32 steps a block, with no window to place and no end of
// the loop to look for. Mixes blocks of 32 as long as they fit in n and
// returns how many samples; *out moves on past them, and *position to their
// end modulo 16 bytes, which is the same place in the loop.
__attribute__((target("ssse3"), always_inline)) inline uint32_t MixSixteenByteRing(
    const uint8_t* ring, int16_t** out, uint32_t* position, uint32_t step, uint32_t n,
    const BlockLanes& lanes)
{
    const __m128i loop = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring));
    const __m128i first = _mm_set1_epi16(short(*position));
    __m128i at0 = _mm_add_epi16(first, lanes.steps[0]);
    __m128i at1 = _mm_add_epi16(first, lanes.steps[1]);
    __m128i at2 = _mm_add_epi16(first, lanes.steps[2]);
    __m128i at3 = _mm_add_epi16(first, lanes.steps[3]);
    const __m128i advance = _mm_set1_epi16(short(32 * step));
    const uint32_t blocks = n / 32;
    int16_t* o = *out;
    for (uint32_t b = blocks; b > 0; --b) {
        MixEight(loop, at0, lanes.volume, o);
        MixEight(loop, at1, lanes.volume, o + 8);
        MixEight(loop, at2, lanes.volume, o + 16);
        MixEight(loop, at3, lanes.volume, o + 24);
        at0 = _mm_add_epi16(at0, advance);
        at1 = _mm_add_epi16(at1, advance);
        at2 = _mm_add_epi16(at2, advance);
        at3 = _mm_add_epi16(at3, advance);
        o += 32;
    }
    *position = (*position + blocks * 32 * step) & 0xFFFF;
    *out = o;
    return blocks * 32;
}

// The leading samples of n from a loop that repeats (LoopWindows) in
// blocks, the largest the step allows, then smaller ones: a multiple of 8,
// at most n. The blocks keep to steps whose block advances at most 16 bytes:
// 32 * 1981, 24 * 2671, 16 * 4096 and 8 * 8192 all stay within 65536.
template <bool Seamed>
__attribute__((target("ssse3"), always_inline)) inline uint32_t ShuffledLoopBlocksOf(
    const LoopWindows& loop, int16_t* out, uint32_t* position, uint32_t step, uint32_t n,
    const BlockLanes& lanes)
{
    uint32_t done = 0;
    if (!Seamed && loop.inOneRegister) {
        done += MixSixteenByteRing(loop.bytes, &out, position, step, n, lanes);
    } else if (step <= LongestStepOfBlock(32)) {
        done += MixLoopBlocks<32, Seamed>(loop, &out, position, step, n, lanes);
    }
    if (step <= LongestStepOfBlock(24)) {
        done += MixLoopBlocks<24, Seamed>(loop, &out, position, step, n - done, lanes);
    }
    if (step <= LongestStepOfBlock(16)) {
        done += MixLoopBlocks<16, Seamed>(loop, &out, position, step, n - done, lanes);
    }
    done += MixLoopBlocks<8, Seamed>(loop, &out, position, step, n - done, lanes);
    return done;
}

__attribute__((target("ssse3"), always_inline)) inline uint32_t ShuffledLoopBlocks(
    const LoopWindows& loop, int16_t* out, uint32_t* position, uint32_t step, uint32_t n,
    uint32_t e)
{
    if (step > 2 * PositionOne) return 0;
    const BlockLanes lanes = MakeBlockLanes(step, e);
    return loop.seam ? ShuffledLoopBlocksOf<true>(loop, out, position, step, n, lanes)
                     : ShuffledLoopBlocksOf<false>(loop, out, position, step, n, lanes);
}

// Each built twice from the same code: with SSSE3's instructions, and with
// AVX's encoding of the same instructions (MixerSpeedAvx).
__attribute__((target("ssse3"))) uint32_t ShuffledSpanBlocksSsse3(const int8_t* data,
                                                                  uint32_t length, int16_t* out,
                                                                  uint32_t position, uint32_t step,
                                                                  uint32_t n, uint32_t e)
{
    return ShuffledSpanBlocks(data, length, out, position, step, n, e);
}

__attribute__((target("ssse3"))) uint32_t ShuffledLoopBlocksSsse3(const LoopWindows& loop,
                                                                  int16_t* out, uint32_t* position,
                                                                  uint32_t step, uint32_t n,
                                                                  uint32_t e)
{
    return ShuffledLoopBlocks(loop, out, position, step, n, e);
}

#if ORNAVEL_AVX_SPANS

__attribute__((target("avx"))) uint32_t ShuffledSpanBlocksAvx(const int8_t* data, uint32_t length,
                                                              int16_t* out, uint32_t position,
                                                              uint32_t step, uint32_t n, uint32_t e)
{
    return ShuffledSpanBlocks(data, length, out, position, step, n, e);
}

__attribute__((target("avx"))) uint32_t ShuffledLoopBlocksAvx(const LoopWindows& loop, int16_t* out,
                                                              uint32_t* position, uint32_t step,
                                                              uint32_t n, uint32_t e)
{
    return ShuffledLoopBlocks(loop, out, position, step, n, e);
}

#endif

#endif

// Mixes the leading samples of a span of n at `position` in `data` (whose
// first `length` bytes hold every sample of the span) in blocks where the
// mixer's speed level allows, at volume e, and returns how many: a multiple
// of 8, at most n. The rest is MixSpan's.
inline uint32_t MixShuffledBlocks(const Mixer* mixer, const int8_t* data, uint32_t length,
                                  int16_t* out, uint32_t position, uint32_t step, uint32_t n,
                                  uint32_t e)
{
    if (!mixer->spanKernel) return 0;
    return mixer->spanKernel(data, length, out, position, step, n, e);
}

// Mixes the leading samples of n from a loop that repeats (LoopWindows),
// starting at *position below its end, in blocks where the mixer's speed
// level allows, at volume e, and returns how many: a multiple of 8, at most
// n. *position moves on past them, below the loop's end.
inline uint32_t MixShuffledLoop(const Mixer* mixer, const LoopWindows& loop, int16_t* out,
                                uint32_t* position, uint32_t step, uint32_t n, uint32_t e)
{
    if (!mixer->loopKernel) return 0;
    return mixer->loopKernel(loop, out, position, step, n, e);
}

// Sets the mixer's speed level and the kernels that go with it: the highest
// level this build has at or below `level`.
void SetSpeedLevel(Mixer* mixer, int level)
{
    mixer->speedLevel = MixerSpeedPlain;
    mixer->spanKernel = nullptr;
    mixer->loopKernel = nullptr;
#if ORNAVEL_SHUFFLE_SPANS
#if ORNAVEL_AVX_SPANS
    if (level >= MixerSpeedAvx) {
        mixer->speedLevel = MixerSpeedAvx;
        mixer->spanKernel = ShuffledSpanBlocksAvx;
        mixer->loopKernel = ShuffledLoopBlocksAvx;
        return;
    }
#endif
    if (level >= MixerSpeedSsse3) {
        mixer->speedLevel = MixerSpeedSsse3;
        mixer->spanKernel = ShuffledSpanBlocksSsse3;
        mixer->loopKernel = ShuffledLoopBlocksSsse3;
    }
#else
    (void)level;
#endif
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
    return mixer->loopKernel && step <= 2 * PositionOne;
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

int ProcessorSpeedLevel()
{
#if ORNAVEL_SHUFFLE_SPANS
    return ProcessorShuffleLevel();
#else
    return MixerSpeedPlain;
#endif
}

namespace {

// The one heap block of the mixer.
struct MixerBlock {
    MixerVoice voices[MixerVoiceCount];
    int16_t volumeTables[MixerVolumeLevels][256];
    int8_t idle[MixerIdleSampleSize];
};
// The voices are the block's first member: mixerVoices is the block.
static_assert(offsetof(MixerBlock, voices) == 0, "the block starts with its voices");

// MixerInit, with or without the output object.
void InitMixer(Mixer* mixer, MixerTickFunction tick, void* context, int ticksPerSecond,
               bool withOutput)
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
    mixer->mixerOutput = withOutput ? new (std::nothrow) WaveOutput() : nullptr;
    mixer->mixerReady = 1;
}

}  // namespace

void MixerInit(Mixer* mixer, MixerTickFunction tick, void* context, int ticksPerSecond)
{
    InitMixer(mixer, tick, context, ticksPerSecond, true);
}

void MixerInitWithoutOutput(Mixer* mixer, MixerTickFunction tick, void* context,
                            int ticksPerSecond)
{
    InitMixer(mixer, tick, context, ticksPerSecond, false);
}

void MixerEnd(Mixer* mixer)
{
    if (!mixer) return;
    if (mixer->mixerOutput) {
        mixer->mixerOutput->Close();
        delete mixer->mixerOutput;
    }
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
    // slice, so that on one processor the frame loop is not held up for a
    // whole buffer; mixing without a device has nobody to make room for.
    const bool yields = mixer->mixerOutput != nullptr;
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
        if (yields) PlatformSleep(0);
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
    return mixer->mixerOutput->Open(FillSoundBuffer, mixer, 2 * WaveBufferMs);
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
