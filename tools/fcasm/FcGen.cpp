/*
 * Builds a sound point by point in integers, so the same parameters give the same bytes
 * everywhere. Each point starts as a wave value of about 16 bits, is scaled by the volume envelope
 * if there is a decay, and is then scaled by `amp` and rounded to signed 8 bits. The noise state,
 * the kick's phase and the envelopes carry over from point to point, so points must be made in
 * order.
 */
#include "fcasm/FcGen.h"

#include <algorithm>

namespace {

// floor(a / b) for b > 0, also for negative a.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // Division truncates toward zero, so a negative quotient with a remainder is one too high: -7
    // / 2 gives -3, and the floor is -4.
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

// An envelope that halves about every `halfLife` points: e_0 = 65536,
// e_{i+1} = e_i - floor(e_i * d / 65536), d = floor(45426 / halfLife).
struct Envelope {
    int64_t value = 65536;  // 0..65536
    int64_t rate = 0;       // d, 0..45426

    // A half-life of 0 gives rate 0, which holds the value at 65536. With 400 the rate is 113, and
    // the value comes to rest at 579, where the truncated loss is 0.
    explicit Envelope(int64_t halfLife) : rate(halfLife > 0 ? 45426 / halfLife : 0) {}
    void Step() { value -= (value * rate) / 65536; }
};

int64_t DefaultDecay(GenShape shape)
{
    switch (shape) {
        case GenShape::Kick:
            return 1500;
        case GenShape::Snare:
            return 800;
        case GenShape::Hihat:
            return 200;
        default:
            return 0;
    }
}

}  // namespace

int32_t GenSine(uint32_t phase)
{
    phase &= 0xFFFF;
    const int64_t h = phase & 0x7FFF;
    const int64_t hh = h * (32768 - h);
    // A rational approximation of half a sine wave; at h = 16384 the denominator is 2^32 and the
    // result exactly 32767.
    const int64_t m = (int64_t(32767) * 16 * hh) / ((int64_t(5) << 30) - 4 * hh);
    return int32_t(phase < 32768 ? m : -m);
}

int32_t GenNoiseNext(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    return int32_t(int16_t(uint16_t(*state >> 16)));
}

std::vector<uint8_t> GenerateSound(const GenParams& params, size_t count)
{
    std::vector<uint8_t> out(count);
    const int64_t n = int64_t(count);
    const int64_t decay = params.decay < 0 ? DefaultDecay(params.shape) : params.decay;
    Envelope volume(decay);
    Envelope sweep(params.sweep);
    uint32_t noise = params.seed;
    int32_t lastNoise = 0;
    uint32_t kickPhase = 0;
    const int64_t kickStart = 65536 / std::max<int64_t>(params.from, 1);
    const int64_t kickEnd = 65536 / std::max<int64_t>(params.to, 1);
    const int64_t duty = FloorDiv(params.duty * 65536, 100);
    const int64_t tone = std::max<int64_t>(params.tone, 1);

    for (int64_t i = 0; i < n; ++i) {
        // With 64 points and 2 cycles, point 40 is at 81920 % 65536 = 16384, a quarter into the
        // second cycle.
        const int64_t p = n > 0 ? ((i * params.cycles * 65536) / n) % 65536 : 0;
        int64_t u = 0;
        switch (params.shape) {
            case GenShape::Sine:
                u = GenSine(uint32_t(p));
                break;
            case GenShape::Square:
                u = p < duty ? 32767 : -32767;
                break;
            case GenShape::Saw:
                u = p - 32768;
                break;
            case GenShape::Triangle:
                u = p < 32768 ? 2 * p - 32768 : 32767 - 2 * (p - 32768);
                break;
            case GenShape::Noise:
                u = GenNoiseNext(&noise);
                break;
            case GenShape::Kick: {
                u = GenSine(kickPhase);
                const int64_t step = kickEnd + FloorDiv((kickStart - kickEnd) * sweep.value, 65536);
                kickPhase = uint32_t((int64_t(kickPhase) + step) & 0xFFFF);
                sweep.Step();
                break;
            }
            case GenShape::Snare: {
                const int64_t t = GenSine(uint32_t(((i * 65536) / tone) % 65536));
                const int64_t v = GenNoiseNext(&noise);
                u = FloorDiv(v * params.mix + t * (256 - params.mix), 256);
                break;
            }
            case GenShape::Hihat: {
                const int32_t v = GenNoiseNext(&noise);
                // The difference of neighbouring noise values favours high frequencies; halving
                // brings it back into 16 bits.
                u = FloorDiv(int64_t(v) - lastNoise, 2);
                lastNoise = v;
                break;
            }
        }
        if (decay > 0) {
            u = FloorDiv(u * volume.value, 65536);
            volume.Step();
        }
        // Adding 16384, half the divisor, rounds to the nearest step.
        int64_t s = FloorDiv(u * params.amp + 16384, 32768);
        s = std::clamp<int64_t>(s, -128, 127);
        out[size_t(i)] = uint8_t(int8_t(s));
    }
    return out;
}
