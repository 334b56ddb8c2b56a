// Small songs whose sound is worked out by hand, for the tests of fctool
// render, libornavel-fc and the GStreamer element.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "player/ModuleBuilder.h"

namespace songfixtures {

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Instrument;
using testmodule::Module;
using testmodule::Pattern;

// Voice v plays a looping sample of one constant byte at one volume from the
// first sample on: with sign 1, voice 0 adds 64 * 16 = 1024, voice 1
// 2 * -5 = -10, voice 2 1 * 4 = 4 and voice 3 3 * -7 = -21 to every sample
// (sign -1 negates every byte). Left (0 + 3) is 1003, right (1 + 2) -6,
// mono 997. Each pass is 32 rows at speed 3.
inline Module ConstantVoices(int sign)
{
    const int volume[4] = {64, 2, 1, 3};
    const int byte[4] = {16, -5, 4, -7};
    Module m;
    m.sequence = {Entry({0, 1, 2, 3})};
    for (int v = 0; v < 4; ++v) {
        m.patterns.push_back(Pattern({{24, uint8_t(v)}}));
        m.frequencySequences.push_back({0xE2, uint8_t(v), 0x00, 0xE1});
        m.volumeSequences.push_back(Instrument(1, uint8_t(v), 0, 0, 0, {uint8_t(volume[v]), 0xE1}));
        m.samples[size_t(v)] = {16, 0, 16, Bytes(32, uint8_t(int8_t(sign * byte[v])))};
    }
    return m;
}

// One note per entry on voice 0 (the others silent) of a sample played once:
// 128 bytes at step 769 sound for 682 samples. Entry 0 plays sample 0
// (16 * 64 = 1024) at the loader's speed 3, entry 1 sample 1 (8 * 64 = 512)
// at speed 5. Pass 1 is 96 + 160 = 256 ticks; later passes keep speed 5 at
// entry 0: 320 ticks.
inline Module TwoEntries()
{
    Module m;
    m.sequence = {Entry({0, 2, 2, 2}), Entry({1, 2, 2, 2}, 5)};
    m.patterns = {Pattern({{24, 0x00}}), Pattern({{24, 0x01}}), Pattern({})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}, {0xE2, 0x01, 0x00, 0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x40, 0xE1}),
                         Instrument(1, 1, 0, 0, 0, {0x40, 0xE1})};
    m.samples[0] = {64, 0, 1, Bytes(128, 0x10)};
    m.samples[1] = {64, 0, 1, Bytes(128, 0x08)};
    return m;
}

// Where a TwoEntries render holds notes: `starts` are the first samples of
// notes of `values`; everything else is silent.
inline void ExpectNotes(const std::vector<int16_t>& samples,
                        const std::vector<std::pair<size_t, int>>& notes)
{
    size_t wrong = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        int expected = 0;
        for (const auto& [start, value] : notes) {
            if (i >= start && i < start + 682) expected = value;
        }
        if (samples[i] != expected && wrong++ < 5) {
            ADD_FAILURE() << "sample " << i << " is " << samples[i] << ", not " << expected;
        }
    }
    EXPECT_EQ(0u, wrong);
}

}  // namespace songfixtures
