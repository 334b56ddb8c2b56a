// fctool render's sound path: a song of libornavel-fc rendered in pieces of
// one wave buffer (11 025 frames), with a fade at the end, and handed piece
// by piece to a SoundWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ornavel/fc.h"
#include "sound/SoundOutput.h"

class ProgressBar;
class SoundWriter;

enum : int {
    RenderBufferFrames = WaveBufferSamples,  // one wave output buffer: 11 025
};

struct RenderPlan {
    int channels = 1;         // 1: mono; 2: stereo, as the song was set up
    uint64_t frames = 0;      // frames to render
    uint64_t fadeFrames = 0;  // 0..frames: the last frames faded out
};

// A sample of the fade: the sample times remaining / fadeFrames, rounded to
// the nearest integer with halves away from zero, where `remaining` is the
// number of frames after this one. So the fade steps down by 1 / fadeFrames
// a frame and the last frame is 0.
int16_t FadeSample(int16_t sample, uint64_t remaining, uint64_t fadeFrames);

// Renders plan.frames frames of `song` and writes them. `progress` may be
// null. On a write failure returns false with *error set.
bool RenderSong(const RenderPlan& plan, ornavel_fc* song, SoundWriter* writer,
                ProgressBar* progress, std::string* error);
