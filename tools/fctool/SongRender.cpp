/*
 * Renders a planned number of frames through one reused buffer and fades the samples in place
 * before each piece goes to the writer; beginning and finishing the writer is left to the caller.
 */
#include "fctool/SongRender.h"

#include <vector>

#include "common/ToolSupport.h"
#include "fctool/SoundWriter.h"

int16_t FadeSample(int16_t sample, uint64_t remaining, uint64_t fadeFrames)
{
    // This also keeps a fadeFrames of 0 away from the division.
    if (remaining >= fadeFrames) return sample;
    // remaining < fadeFrames, so the quotient lies within the sample's range.
    const int64_t numerator = int64_t(sample) * int64_t(remaining);
    const int64_t denominator = int64_t(fadeFrames);
    // Half the denominator is added to round: 5 with 1 of 2 frames left gives (5 + 1) / 2 = 3, and
    // the mirrored line below gives -3 for -5.
    if (numerator >= 0) return int16_t((numerator + denominator / 2) / denominator);
    return int16_t(-((-numerator + denominator / 2) / denominator));
}

bool RenderSong(const RenderPlan& plan, ornavel_fc* song, SoundWriter* writer,
                ProgressBar* progress, std::string* error)
{
    const size_t channels = size_t(plan.channels);
    std::vector<int16_t> frames(channels * RenderBufferFrames);
    // The subtraction is unsigned, so fadeFrames must not exceed frames.
    const uint64_t fadeFrom = plan.frames - plan.fadeFrames;
    for (uint64_t done = 0; done < plan.frames;) {
        const uint64_t rest = plan.frames - done;
        const size_t take =
            rest < uint64_t(RenderBufferFrames) ? size_t(rest) : size_t(RenderBufferFrames);
        int16_t* out = frames.data();
        ornavel_fc_render(song, out, take);
        if (done + take > fadeFrom) {
            // The fade may begin inside a piece: with 20000 frames and a fade of 5000, the second
            // piece starts at 11025 and fades from i = 3975.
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
