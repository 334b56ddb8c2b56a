// The library's sound path below the song: where the mixer routes each
// voice, and the stereo frames made from the two sides' sums.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
    StereoMono = -1,          // one channel, as the intro plays
    StereoFullPercent = 100,  // each side its own two voices alone
    AllVoicesHeard = 0xF,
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

// The mixer's routes (MixerRoute values) for `stereo` (StereoMono or a
// percentage) and the voices heard (bit v for voice v): all heard voices into
// the first output in mono; voices 0 and 3 into the first (left), 1 and 2
// into the second (right) in stereo; voices not heard nowhere.
void StereoRoutes(int stereo, unsigned heard, uint8_t routes[4]);
