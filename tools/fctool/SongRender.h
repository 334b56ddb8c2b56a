// fctool render's sound path: the player's song mixed in wave buffers of
// 11 025 samples, as the intro's wave output asks for them, optionally
// panned to stereo, with voices left out and a fade at the end, and handed
// buffer by buffer to a SoundWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

class ProgressBar;
class SoundWriter;
struct Player;

enum : int {
    RenderBufferFrames = WaveBufferSamples,  // one wave output buffer: 11 025
    RenderFullStereo = 100,
};

struct RenderPlan {
    int channels = 1;                          // 1: mono, as the intro; 2: Amiga panning
    int stereoPercent = 100;                   // 0..100, for 2 channels
    bool heard[4] = {true, true, true, true};  // voices left out are mixed unheard
    uint64_t frames = 0;                       // frames to render
    uint64_t fadeFrames = 0;                   // 0..frames: the last frames faded out
};

// One side of the stereo mix below full separation: (100 + percent) / 200 of
// its own sum plus (100 - percent) / 200 of the other side's, worked out
// exactly, rounded to the nearest integer with halves away from zero
// (2.5 gives 3, -2.5 gives -3) and clipped to -32768..32767.
int16_t PanSide(int32_t own, int32_t other, int percent);

// Frames of the stereo mix from the two sides' sums: at 100 percent the sums
// themselves, below each side as PanSide gives it (left, then right, per
// frame). The same samples as PanSide, worked several frames at a time.
void MixStereoFrames(const int16_t* left, const int16_t* right, int16_t* frames, size_t count,
                     int percent);

// A sample of the fade: the sample times remaining / fadeFrames, rounded as
// PanSide rounds, where `remaining` is the number of frames after this one.
// So the fade steps down by 1 / fadeFrames a frame and the last frame is 0.
int16_t FadeSample(int16_t sample, uint64_t remaining, uint64_t fadeFrames);

// The routes of the mixer for the plan: all heard voices into the first
// output for mono; voices 0 and 3 into the first (left), 1 and 2 into the
// second (right) for stereo; voices not heard nowhere.
void RenderRoutes(const RenderPlan& plan, uint8_t routes[4]);

// Mixes plan.frames frames from the player as it stands (loaded, started)
// and writes them. `progress` may be null. On a write failure returns false
// with *error set.
bool RenderSong(Player* player, const RenderPlan& plan, SoundWriter* writer,
                ProgressBar* progress, std::string* error);
