// The mixer's byte-shuffle kernels (sound/MixerKernels.h).
#include "sound/MixerKernels.h"

#include "sound/Mixer.h"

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
    PositionShift = MixerPositionShift,
    PositionOne = MixerPositionOne,
};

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

}  // namespace

int HighestKernelLevel()
{
#if ORNAVEL_SHUFFLE_SPANS
    return ProcessorShuffleLevel();
#else
    return MixerSpeedPlain;
#endif
}

const MixerKernels* KernelsOfLevel(int level)
{
#if ORNAVEL_SHUFFLE_SPANS
#if ORNAVEL_AVX_SPANS
    static const MixerKernels avx = {ShuffledSpanBlocksAvx, ShuffledLoopBlocksAvx};
    if (level == MixerSpeedAvx) return &avx;
#endif
    static const MixerKernels ssse3 = {ShuffledSpanBlocksSsse3, ShuffledLoopBlocksSsse3};
    if (level == MixerSpeedSsse3) return &ssse3;
#else
    (void)level;
#endif
    return nullptr;
}
