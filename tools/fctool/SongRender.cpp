#include "fctool/SongRender.h"

#include <vector>

#include "common/ToolSupport.h"
#include "fctool/SoundWriter.h"
#include "sound/Mixer.h"

namespace {

// numerator / denominator (denominator > 0), to the nearest integer, halves
// away from zero.
int64_t DivideRounded(int64_t numerator, int64_t denominator)
{
    if (numerator >= 0) return (numerator + denominator / 2) / denominator;
    return -((-numerator + denominator / 2) / denominator);
}

int16_t Clip16(int64_t v)
{
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

}  // namespace

int16_t PanSide(int32_t own, int32_t other, int percent)
{
    const int64_t sum = int64_t(100 + percent) * own + int64_t(100 - percent) * other;
    return Clip16(DivideRounded(sum, 200));
}

int16_t FadeSample(int16_t sample, uint64_t remaining, uint64_t fadeFrames)
{
    if (remaining >= fadeFrames) return sample;
    return int16_t(DivideRounded(int64_t(sample) * int64_t(remaining), int64_t(fadeFrames)));
}

void RenderRoutes(const RenderPlan& plan, uint8_t routes[4])
{
    static const uint8_t amiga[4] = {MixerRouteFirst, MixerRouteSecond, MixerRouteSecond,
                                     MixerRouteFirst};
    for (int v = 0; v < 4; ++v) {
        if (!plan.heard[v]) routes[v] = MixerRouteNone;
        else routes[v] = plan.channels == 2 ? amiga[v] : uint8_t(MixerRouteFirst);
    }
}

bool RenderSong(const RenderPlan& plan, SoundWriter* writer, ProgressBar* progress,
                std::string* error)
{
    uint8_t routes[4];
    RenderRoutes(plan, routes);
    const bool stereo = plan.channels == 2;
    std::vector<int16_t> left(RenderBufferFrames), right(stereo ? RenderBufferFrames : 0);
    std::vector<int16_t> frames(stereo ? 2 * RenderBufferFrames : 0);
    const uint64_t fadeFrom = plan.frames - plan.fadeFrames;
    for (uint64_t done = 0; done < plan.frames;) {
        // Always whole buffers, so that the ticks fall where they fall in
        // the intro; the last one is cut.
        MixSamplesRouted(left.data(), stereo ? right.data() : nullptr, routes, RenderBufferFrames);
        const uint64_t rest = plan.frames - done;
        const size_t take = rest < uint64_t(RenderBufferFrames) ? size_t(rest) : size_t(RenderBufferFrames);
        int16_t* out = left.data();
        if (stereo) {
            out = frames.data();
            if (plan.stereoPercent == RenderFullStereo) {
                for (size_t i = 0; i < take; ++i) {
                    out[2 * i] = left[i];
                    out[2 * i + 1] = right[i];
                }
            } else {
                for (size_t i = 0; i < take; ++i) {
                    out[2 * i] = PanSide(left[i], right[i], plan.stereoPercent);
                    out[2 * i + 1] = PanSide(right[i], left[i], plan.stereoPercent);
                }
            }
        }
        if (done + take > fadeFrom) {
            const size_t channels = size_t(plan.channels);
            for (size_t i = fadeFrom > done ? size_t(fadeFrom - done) : 0; i < take; ++i) {
                const uint64_t remaining = plan.frames - 1 - (done + i);
                for (size_t c = 0; c < channels; ++c) {
                    int16_t& s = out[channels * i + c];
                    s = FadeSample(s, remaining, plan.fadeFrames);
                }
            }
        }
        if (!writer->Write(out, take, error)) return false;
        done += take;
        if (progress) progress->Update(done);
    }
    return true;
}
