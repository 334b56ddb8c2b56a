// The stereo frames and the mixer's routes of the library's songs.
#include "fc/StereoMix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/Mixer.h"

namespace {

// numerator / denominator (denominator > 0), to the nearest integer, halves
// away from zero.
int64_t DivideRounded(int64_t numerator, int64_t denominator)
{
    if (numerator >= 0) return (numerator + denominator / 2) / denominator;
    return -((-numerator + denominator / 2) / denominator);
}

int16_t Clip16(int64_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

int16_t PanSide(int32_t own, int32_t other, int percent)
{
    const int64_t sum = int64_t(100 + percent) * own + int64_t(100 - percent) * other;
    return Clip16(DivideRounded(sum, 200));
}

void MixStereoFrames(const int16_t* left, const int16_t* right, int16_t* frames, size_t count,
                     int percent)
{
    size_t i = 0;
#if defined(__SSE2__)
    if (percent == StereoFullPercent) {
        for (; i + 8 <= count; i += 8) {
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
            __m128i* out = reinterpret_cast<__m128i*>(frames + 2 * i);
            _mm_storeu_si128(out, _mm_unpacklo_epi16(l, r));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(l, r));
        }
    } else {
        // Four frames at a time. The pair products and their sum are exact
        // in 32 bits (at most 200 * 32768 < 2^23), so exact as floats too;
        // dividing by 200 gives a half exactly where the true quotient is
        // one and stays more than 0.003 off a half elsewhere, so adding a
        // half of the quotient's sign and cutting toward zero rounds as
        // PanSide does, and packing with saturation clips as it does.
        const short own = short(100 + percent), other = short(100 - percent);
        const __m128i leftWeights = _mm_setr_epi16(own, other, own, other, own, other, own, other);
        const __m128i rightWeights = _mm_setr_epi16(other, own, other, own, other, own, other, own);
        const __m128 divisor = _mm_set1_ps(200.0f);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        auto side = [&](__m128i pairs, __m128i weights) {
            const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(_mm_madd_epi16(pairs, weights)), divisor);
            return _mm_cvttps_epi32(_mm_add_ps(q, _mm_or_ps(half, _mm_and_ps(q, sign))));
        };
        auto four = [&](__m128i pairs, int16_t* out) {  // pairs: L0 R0 L1 R1 L2 R2 L3 R3
            const __m128i outLeft = side(pairs, leftWeights);
            const __m128i outRight = side(pairs, rightWeights);
            const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(outLeft, outRight),
                                                   _mm_unpackhi_epi32(outLeft, outRight));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
        };
        for (; i + 8 <= count; i += 8) {
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
            four(_mm_unpacklo_epi16(l, r), frames + 2 * i);
            four(_mm_unpackhi_epi16(l, r), frames + 2 * i + 8);
        }
    }
#endif
    for (; i < count; ++i) {
        if (percent == StereoFullPercent) {
            frames[2 * i] = left[i];
            frames[2 * i + 1] = right[i];
        } else {
            frames[2 * i] = PanSide(left[i], right[i], percent);
            frames[2 * i + 1] = PanSide(right[i], left[i], percent);
        }
    }
}

void StereoRoutes(int stereo, unsigned heard, uint8_t routes[4])
{
    static const uint8_t amiga[4] = {MixerRouteFirst, MixerRouteSecond, MixerRouteSecond,
                                     MixerRouteFirst};
    for (int v = 0; v < 4; ++v) {
        if ((heard & (1u << v)) == 0)
            routes[v] = MixerRouteNone;
        else
            routes[v] = stereo == StereoMono ? uint8_t(MixerRouteFirst) : amiga[v];
    }
}
