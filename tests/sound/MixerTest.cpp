// The four-voice mixer: volume tables, voice operations, ends of pass and
// latching, tick scheduling and the guards of MixSamples. Expected samples
// are worked out by hand from the voice settings; each case starts from the
// program's start state (the fixture below).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/Mixer.h"
#include "sound/MixerState.h"
#include "sound/WaveOutput.h"

namespace {

// A rate whose step is exactly one byte per output sample, and one whose
// step is exactly half a byte (44100 * 4096 / 44100 = 4096, 22050 -> 2048).
const unsigned OneBytePerSample = 44100;
const unsigned HalfBytePerSample = 22050;

// The mixer of the case being run: each case makes a fresh one (all zeros,
// as before MixerInit) and ends it.
Mixer* mixer = nullptr;

void Init() { MixerInit(mixer, nullptr, nullptr, 50, &WaveOutputMaker); }

int tickCalls;  // calls of the tick functions below

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owned.reset(new Mixer());
        mixer = owned.get();
        tickCalls = 0;
    }
    void TearDown() override
    {
        MixerEnd(mixer);
        mixer = nullptr;
        owned.reset();
    }
    std::unique_ptr<Mixer> owned;
};
using MixerInitTest = MixerTest;
using MixerInitWithoutOutputTest = MixerTest;
using VoiceLevelTest = MixerTest;
using VolumeTablesTest = MixerTest;
using SetVoicePeriodTest = MixerTest;
using SetVoiceRateTest = MixerTest;
using SetVoiceVolumeTest = MixerTest;
using SetVoiceSampleTest = MixerTest;
using SetVoiceLengthTest = MixerTest;
using StartVoiceTest = MixerTest;
using VoiceOperationsTest = MixerTest;
using MixSamplesTest = MixerTest;
using MixSpanTest = MixerTest;
using MixSamplesRoutedTest = MixerTest;
using FillSoundBufferTest = MixerTest;
using StartSoundOutputTest = MixerTest;

// Starts `voice` on `sample` (length in words), repeating the same sample.
void PlayLooped(int voice, const int8_t* sample, uint16_t words, unsigned rate, int volume)
{
    SetVoiceSample(mixer, voice, sample);
    SetVoiceLength(mixer, voice, words);
    StartVoice(mixer, voice);
    SetVoiceRate(mixer, voice, rate);
    SetVoiceVolume(mixer, voice, volume);
}

std::vector<int16_t> Mix(int count)
{
    std::vector<int16_t> out(size_t(count), int16_t(0x5555));
    MixSamples(mixer, out.data(), count);
    return out;
}

// Runs `body` once with the plain span loop and, where the processor has
// them, once with the byte-shuffle spans: both must give the same samples.
template <typename Body>
void ForEachSpanMode(Body body)
{
    const int detected = MixerSpeedLevelOf(mixer);
    for (int mode = 0; mode <= detected; ++mode) {
        SCOPED_TRACE(mode ? "byte-shuffle spans" : "plain spans");
        ASSERT_EQ(MixerSetSpeedLevel(mixer, mode), mode);
        body();
    }
    MixerSetSpeedLevel(mixer, detected);
}

}  // namespace

// ------------------------------------------------------------- set-up ---

TEST_F(MixerInitTest, SetsUpRatesAndIdleVoices)
{
    MixerInit(mixer, nullptr, nullptr, 50, &WaveOutputMaker);
    EXPECT_EQ(mixer->mixerReady, 1);
    EXPECT_EQ(mixer->outputRate, 44100);
    EXPECT_EQ(mixer->samplesPerTick, 882);
    EXPECT_EQ(mixer->tickCounter, 0);
    EXPECT_NE(mixer->mixerOutput, nullptr);
    EXPECT_EQ(mixer->mixerOutput->isOpen, 0);
    ASSERT_NE(mixer->mixerVoices, nullptr);
    for (int i = 0; i < 4; ++i) {
        const MixerVoice& v = mixer->mixerVoices[i];
        EXPECT_EQ(v.playing, 0);
        EXPECT_EQ(v.channelVolume, 64);
        EXPECT_EQ(v.latchedLength, 0u);
        EXPECT_EQ(v.currentLength, 0u);
        EXPECT_EQ(v.latchedStart, mixer->idleSample);
        EXPECT_EQ(v.currentStart, mixer->idleSample);
        EXPECT_EQ(v.position, 0u);
        EXPECT_EQ(v.rate, 0);
        EXPECT_EQ(v.volume, 0);
    }
}

TEST_F(MixerInitTest, TicksPerSecondGiveSamplesPerTick)
{
    struct Case {
        int ticksPerSecond;
        int samplesPerTick;
    };
    const Case cases[] = {
        {50, 882},
        {60, 735},
        {1, 44100},
        {44100, 1},
        {7, 6300},
        // Out of range: limited to one tick per second .. one per sample.
        {0, 44100},
        {-3, 44100},
        {100000, 1},
    };
    for (const Case& c : cases) {
        MixerEnd(mixer);
        MixerInit(mixer, nullptr, nullptr, c.ticksPerSecond, &WaveOutputMaker);
        EXPECT_EQ(mixer->samplesPerTick, c.samplesPerTick) << c.ticksPerSecond;
    }
}

TEST_F(MixerInitWithoutOutputTest, SetsUpTheSameMixerWithoutAnOutputObject)
{
    static const int8_t sample[8] = {16, 16, 16, 16, 16, 16, 16, 16};
    MixerInitWithoutOutput(mixer, nullptr, nullptr, 60);
    EXPECT_EQ(mixer->mixerReady, 1);
    EXPECT_EQ(mixer->mixerOutput, nullptr);
    EXPECT_EQ(mixer->outputRate, 44100);
    EXPECT_EQ(mixer->samplesPerTick, 735);
    EXPECT_EQ(mixer->tickCounter, 0);
    ASSERT_NE(mixer->mixerVoices, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mixer->mixerVoices[i].playing, 0) << i;
        EXPECT_EQ(mixer->mixerVoices[i].channelVolume, 64) << i;
        EXPECT_EQ(mixer->mixerVoices[i].latchedStart, mixer->idleSample) << i;
    }
    EXPECT_EQ(mixer->VolumeTables[5][0x80], -640);
    EXPECT_EQ(StartSoundOutput(mixer), 0);

    // It mixes as ever: 16 at volume 64 is 1024 in every sample.
    PlayLooped(0, sample, 4, OneBytePerSample, 64);
    std::vector<int16_t> out = Mix(100);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(out[size_t(k)], 1024) << k;
}

TEST_F(VoiceLevelTest, IsTheVolumeOfAPlayingVoiceAndZeroOtherwise)
{
    Init();
    static const int8_t once[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const int8_t repeat[2] = {50, 50};
    for (int v = 0; v < 4; ++v) EXPECT_EQ(VoiceLevel(mixer, v), 0) << v;
    SetVoiceVolume(mixer, 2, 40);
    EXPECT_EQ(VoiceLevel(mixer, 2), 0);  // idle, whatever its volume
    PlayLooped(2, once, 4, OneBytePerSample, 40);
    EXPECT_EQ(VoiceLevel(mixer, 2), 40);
    EXPECT_EQ(VoiceLevel(mixer, 1), 0);
    SetVoiceVolume(mixer, 2, 200);
    EXPECT_EQ(VoiceLevel(mixer, 2), 64);
    SetVoiceVolume(mixer, 2, -3);
    EXPECT_EQ(VoiceLevel(mixer, 2), 0);
    SetVoiceVolume(mixer, 2, 7);
    EXPECT_EQ(VoiceLevel(mixer, 2), 7);
    for (int bad : {-1, 4, 100}) EXPECT_EQ(VoiceLevel(mixer, bad), 0) << bad;
    StopVoice(mixer, 2);
    EXPECT_EQ(VoiceLevel(mixer, 2), 0);
    SetVoiceLength(mixer, 2, 4);
    StartVoice(mixer, 2);
    EXPECT_EQ(VoiceLevel(mixer, 2), 7);
    SetVoiceLength(mixer, 2, 0);  // a stop
    EXPECT_EQ(VoiceLevel(mixer, 2), 0);

    // A voice that ends by itself: its one-word repeat stops it after the
    // 8 bytes of its first pass.
    PlayLooped(3, once, 4, OneBytePerSample, 30);
    SetVoiceSample(mixer, 3, repeat);
    SetVoiceLength(mixer, 3, 1);
    Mix(4);
    EXPECT_EQ(VoiceLevel(mixer, 3), 30);
    Mix(8);
    EXPECT_EQ(VoiceLevel(mixer, 3), 0);
}

TEST_F(VolumeTablesTest, HoldVolumeTimesSignedByte)
{
    Init();
    struct Case {
        int table;
        int entry;
        int value;
    };
    const Case cases[] = {
        {5, 0x80, -640},   {5, 0x7F, 635},   {5, 0xFF, -5},     {5, 0x00, 0},    {5, 0x01, 5},
        {64, 0x80, -8192}, {64, 0x7F, 8128}, {64, 0xFF, -64},   {1, 0x80, -128}, {1, 0x7F, 127},
        {33, 0xC0, -2112}, {33, 0x40, 2112}, {63, 0x81, -8001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mixer->VolumeTables[c.table][c.entry], c.value) << c.table << "/" << c.entry;
    }
    for (int b = 0; b < 256; ++b) EXPECT_EQ(mixer->VolumeTables[0][b], 0) << b;
    // Every table is v times the signed byte, all the way through.
    for (int v = 0; v <= 64; ++v) {
        for (int b = 0; b < 256; ++b) {
            const int s = b < 128 ? b : b - 256;
            ASSERT_EQ(mixer->VolumeTables[v][b], v * s) << v << "/" << b;
        }
    }
}

// ---------------------------------------------------- voice operations ---

TEST_F(SetVoicePeriodTest, GivesRateFromTheAmigaClock)
{
    Init();
    struct Case {
        int period;
        int rate;
    };
    const Case cases[] = {
        {428, 8287},      {113, 31388}, {3424, 1035}, {64, 55420},  {63, 55420},    {-5, 55420},
        {INT_MIN, 55420}, {27392, 129}, {27393, 129}, {30000, 129}, {INT_MAX, 129},
    };
    for (const Case& c : cases) {
        SetVoicePeriod(mixer, 2, c.period);
        EXPECT_EQ(mixer->mixerVoices[2].rate, c.rate) << c.period;
    }
}

TEST_F(SetVoicePeriodTest, ZeroStopsTheVoiceAndKeepsTheRate)
{
    Init();
    static const int8_t sample[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    PlayLooped(1, sample, 4, 1000, 64);
    SetVoicePeriod(mixer, 1, 428);
    ASSERT_EQ(mixer->mixerVoices[1].playing, 1);
    SetVoicePeriod(mixer, 1, 0);
    EXPECT_EQ(mixer->mixerVoices[1].playing, 0);
    EXPECT_EQ(mixer->mixerVoices[1].rate, 8287);
}

TEST_F(SetVoiceRateTest, KeepsTheLow16BitsAndStopsBelowTwo)
{
    Init();
    static const int8_t sample[8] = {};
    struct Case {
        unsigned rate;
        int stored;
        int playing;
    };
    const Case cases[] = {
        {2, 2, 1}, {15, 15, 1}, {44100, 44100, 1}, {65535, 65535, 1}, {65536 + 300, 300, 1},
        {1, 0, 0}, {0, 0, 0},   {65536, 0, 0},     {65537, 0, 0},
    };
    for (const Case& c : cases) {
        PlayLooped(0, sample, 4, 100, 64);
        SetVoiceRate(mixer, 0, c.rate);
        EXPECT_EQ(mixer->mixerVoices[0].rate, c.stored) << c.rate;
        EXPECT_EQ(mixer->mixerVoices[0].playing, c.playing) << c.rate;
    }
}

TEST_F(SetVoiceVolumeTest, LimitsToZeroTo64)
{
    Init();
    struct Case {
        int volume;
        int stored;
    };
    const Case cases[] = {{-5, 0},  {INT_MIN, 0}, {0, 0},    {1, 1},       {33, 33},
                          {64, 64}, {65, 64},     {200, 64}, {INT_MAX, 64}};
    for (const Case& c : cases) {
        SetVoiceVolume(mixer, 3, c.volume);
        EXPECT_EQ(mixer->mixerVoices[3].volume, c.stored) << c.volume;
    }
}

TEST_F(SetVoiceSampleTest, IgnoresNullAndOnlyLatches)
{
    Init();
    static const int8_t sample[4] = {};
    SetVoiceSample(mixer, 0, sample);
    EXPECT_EQ(mixer->mixerVoices[0].latchedStart, sample);
    EXPECT_EQ(mixer->mixerVoices[0].currentStart, mixer->idleSample);
    SetVoiceSample(mixer, 0, nullptr);
    EXPECT_EQ(mixer->mixerVoices[0].latchedStart, sample);
}

TEST_F(SetVoiceLengthTest, ZeroStopsAndKeepsTheLatchedLength)
{
    Init();
    static const int8_t sample[8] = {};
    SetVoiceSample(mixer, 0, sample);
    SetVoiceLength(mixer, 0, 4);
    EXPECT_EQ(mixer->mixerVoices[0].latchedLength, 8u);
    StartVoice(mixer, 0);
    ASSERT_EQ(mixer->mixerVoices[0].playing, 1);
    SetVoiceLength(mixer, 0, 0);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 0);
    EXPECT_EQ(mixer->mixerVoices[0].latchedLength, 8u);
    StartVoice(mixer, 0);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
    EXPECT_EQ(mixer->mixerVoices[0].currentLength, 8u);
    SetVoiceLength(mixer, 0, 65535);
    EXPECT_EQ(mixer->mixerVoices[0].latchedLength, 131070u);
}

TEST_F(StartVoiceTest, WithLatchedLengthZeroStaysIdle)
{
    Init();
    StartVoice(mixer, 0);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 0);
    EXPECT_EQ(mixer->mixerVoices[0].currentStart, mixer->idleSample);
}

TEST_F(StartVoiceTest, TakesOverTheLatchedSampleAndRestarts)
{
    Init();
    static const int8_t sample[16] = {};
    PlayLooped(0, sample, 8, OneBytePerSample, 64);
    Mix(5);
    ASSERT_EQ(mixer->mixerVoices[0].position, 5u * 4096u);
    SetVoiceSample(mixer, 0, sample + 2);
    SetVoiceLength(mixer, 0, 3);
    StartVoice(mixer, 0);
    EXPECT_EQ(mixer->mixerVoices[0].currentStart, sample + 2);
    EXPECT_EQ(mixer->mixerVoices[0].currentLength, 6u);
    EXPECT_EQ(mixer->mixerVoices[0].position, 0u);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
    EXPECT_EQ(mixer->mixerVoices[0].rate, 44100);
    EXPECT_EQ(mixer->mixerVoices[0].volume, 64);
    StopVoice(mixer, 0);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 0);
    EXPECT_EQ(mixer->mixerVoices[0].currentStart, sample + 2);
    EXPECT_EQ(mixer->mixerVoices[0].latchedLength, 6u);
}

TEST_F(VoiceOperationsTest, IgnoreBadIndices)
{
    Init();
    static const int8_t sample[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const int8_t other[8] = {};
    for (int i = 0; i < 4; ++i) PlayLooped(i, sample, 4, 1000u + unsigned(i), 10 + i);
    MixerVoice before[4];
    std::memcpy(before, mixer->mixerVoices, sizeof(before));
    for (int bad : {-1, 4, 5, 100, INT_MIN, INT_MAX}) {
        SetVoicePeriod(mixer, bad, 0);
        SetVoicePeriod(mixer, bad, 428);
        SetVoiceRate(mixer, bad, 0);
        SetVoiceVolume(mixer, bad, 0);
        SetVoiceSample(mixer, bad, other);
        SetVoiceLength(mixer, bad, 0);
        SetVoiceLength(mixer, bad, 2);
        StartVoice(mixer, bad);
        StopVoice(mixer, bad);
    }
    EXPECT_EQ(std::memcmp(before, mixer->mixerVoices, sizeof(before)), 0);
}

TEST_F(VoiceOperationsTest, BeforeMixerInitDoNothing)
{
    static const int8_t sample[8] = {};
    SetVoicePeriod(mixer, 0, 428);
    SetVoiceRate(mixer, 0, 1000);
    SetVoiceVolume(mixer, 0, 10);
    SetVoiceSample(mixer, 0, sample);
    SetVoiceLength(mixer, 0, 4);
    StartVoice(mixer, 0);
    StopVoice(mixer, 0);
    EXPECT_EQ(mixer->mixerVoices, nullptr);
    EXPECT_EQ(mixer->mixerReady, 0);
}

// -------------------------------------------------------------- mixing ---

TEST_F(MixSamplesTest, SilenceWhenNoVoicePlays)
{
    Init();
    std::vector<int16_t> out = Mix(2000);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(MixSamplesTest, KnownStepOverAKnownSample)
{
    // Half a byte per sample at volume 3: every byte twice, times 3, looping.
    Init();
    static const int8_t sample[4] = {10, -20, 30, -40};
    PlayLooped(0, sample, 2, HalfBytePerSample, 3);
    ForEachSpanMode([] {
        StartVoice(mixer, 0);
        std::vector<int16_t> out = Mix(40);
        for (int i = 0; i < 40; ++i) {
            const int expected[4] = {30, -60, 90, -120};
            ASSERT_EQ(out[size_t(i)], expected[(i / 2) % 4]) << i;
        }
        // 40 half bytes are 5 whole passes of 4 bytes; the fifth end of pass is
        // taken at the next sample mixed.
        EXPECT_EQ(mixer->mixerVoices[0].position, 4u * 4096u);
    });
}

TEST_F(MixSamplesTest, PitchOfPeriod428)
{
    // Rate 8287, step 769: after k samples the position is k * 769, and each
    // sample is the byte at (k * 769) >> 12.
    Init();
    static int8_t ramp[128];
    for (int i = 0; i < 128; ++i) ramp[i] = int8_t(i);
    ForEachSpanMode([] {
        PlayLooped(0, ramp, 64, 1000, 1);
        SetVoicePeriod(mixer, 0, 428);
        std::vector<int16_t> out = Mix(100);
        // 16 * 769 = 12304 -> byte 3; 99 * 769 = 76131 -> byte 18.
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[5], 0);   // 3845 -> byte 0
        EXPECT_EQ(out[6], 1);   // 4614 -> byte 1
        EXPECT_EQ(out[16], 3);  // 12304 -> byte 3
        EXPECT_EQ(out[99], 18);
        EXPECT_EQ(mixer->mixerVoices[0].position, 100u * 769u);
    });
}

TEST_F(MixSamplesTest, FourVoicesAtFullVolumeReachTheEndsOfTheRange)
{
    Init();
    static int8_t low[64];
    static int8_t high[64];
    std::memset(low, -128, sizeof(low));
    std::memset(high, 127, sizeof(high));
    struct Case {
        const int8_t* sample;
        int16_t value;
    };
    const Case cases[] = {{low, -32768}, {high, 32512}};
    for (const Case& c : cases) {
        ForEachSpanMode([&] {
            for (int i = 0; i < 4; ++i)
                PlayLooped(i, c.sample, 32, OneBytePerSample - 1000u * unsigned(i), 64);
            std::vector<int16_t> out = Mix(3000);
            for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], c.value) << k;
        });
    }
}

TEST_F(MixSamplesTest, HighBytesCountTheSameInGroupsAndRemainder)
{
    // All bytes 0xFF (-1) at volume 10 add -10 to every sample, whatever
    // the span length and wherever the sample falls in it.
    Init();
    static int8_t minusOne[256];
    std::memset(minusOne, 0xFF, sizeof(minusOne));
    ForEachSpanMode([] {
        for (int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 47, 101, 881, 882, 883}) {
            PlayLooped(0, minusOne, 128, OneBytePerSample, 10);
            std::vector<int16_t> out = Mix(count);
            for (int k = 0; k < count; ++k) ASSERT_EQ(out[size_t(k)], -10) << count << "/" << k;
        }
        // A pass of 6 bytes: spans of 6 samples, one group and a remainder of 2.
        PlayLooped(1, minusOne, 3, OneBytePerSample, 10);
        StopVoice(mixer, 0);
        std::vector<int16_t> out = Mix(50);
        for (int k = 0; k < 50; ++k) ASSERT_EQ(out[size_t(k)], -10) << k;
        StopVoice(mixer, 1);
    });
}

TEST_F(MixSpanTest, AddsTableEntriesAtEachStepAndReturnsTheNewPosition)
{
    Init();
    static int8_t ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = int8_t(i);
    struct Case {
        uint32_t position;
        uint32_t step;
        uint32_t n;
        int table;
        std::vector<int16_t> expected;
    };
    const std::vector<Case> cases = {
        {0, 4096, 5, 1, {0, 1, 2, 3, 4}},
        {0, 2048, 7, 2, {0, 0, 2, 2, 4, 4, 6}},
        {4095, 1, 3, 1, {0, 1, 1}},
        {3 * 4096 + 100, 8192, 6, 1, {3, 5, 7, 9, 11, 13}},
        {200 * 4096, 4096, 4, 3, {-168, -165, -162, -159}},  // bytes 200..203 are -56..-53
        {127 * 4096, 4096, 3, 64, {8128, -8192, -8128}},
        {0, 1000, 0, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> out(c.expected.size() + 1, 7);
        const uint32_t end =
            MixSpan(ramp, out.data(), c.position, c.step, c.n, mixer->VolumeTables[c.table]);
        EXPECT_EQ(end, c.position + c.n * c.step);
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(out[k], int16_t(c.expected[k] + 7)) << c.position << "/" << k;
        }
        EXPECT_EQ(out.back(), 7) << "wrote past the span";
    }
}

TEST_F(MixSamplesTest, OneWordSampleIsPlayingButSilent)
{
    Init();
    static const int8_t sample[2] = {100, 100};
    PlayLooped(0, sample, 1, OneBytePerSample, 64);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
    std::vector<int16_t> out = Mix(100);
    for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
    EXPECT_EQ(mixer->mixerVoices[0].position, 0u);
}

TEST_F(MixSamplesTest, RateBelow16IsPlayingButSilent)
{
    Init();
    static const int8_t sample[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    PlayLooped(0, sample, 4, 15, 64);
    std::vector<int16_t> out = Mix(100);
    for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
    EXPECT_EQ(mixer->mixerVoices[0].position, 0u);
    // At rate 16 the step is 1 (16 * 4096 / 44100 = 1.49): it sounds.
    SetVoiceRate(mixer, 0, 16);
    out = Mix(10);
    EXPECT_EQ(out[0], 320);
    EXPECT_EQ(mixer->mixerVoices[0].position, 10u);
}

TEST_F(MixSamplesTest, VolumeZeroAdvancesWithoutAdding)
{
    // 20 samples of one byte each over a pass of 8 bytes: 20 - 16 = 4 bytes in.
    Init();
    static const int8_t sample[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    static const int8_t next[8] = {};
    PlayLooped(0, sample, 4, OneBytePerSample, 0);
    SetVoiceSample(mixer, 0, next);
    std::vector<int16_t> out = Mix(20);
    for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(mixer->mixerVoices[0].position, 4u * 4096u);
    EXPECT_EQ(mixer->mixerVoices[0].currentStart, next);
    EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
}

TEST_F(MixSamplesTest, RepeatOfOneWordStopsAfterTheFirstPass)
{
    Init();
    static const int8_t once[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const int8_t repeat[2] = {50, 50};
    ForEachSpanMode([] {
        SetVoiceSample(mixer, 0, once);
        SetVoiceLength(mixer, 0, 4);
        StartVoice(mixer, 0);
        SetVoiceSample(mixer, 0, repeat);
        SetVoiceLength(mixer, 0, 1);
        SetVoiceRate(mixer, 0, OneBytePerSample);
        SetVoiceVolume(mixer, 0, 1);
        std::vector<int16_t> out = Mix(20);
        const int16_t expected[20] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (int k = 0; k < 20; ++k) ASSERT_EQ(out[size_t(k)], expected[k]) << k;
        EXPECT_EQ(mixer->mixerVoices[0].playing, 0);
        EXPECT_EQ(mixer->mixerVoices[0].currentStart, repeat);
    });
}

TEST_F(MixSamplesTest, LoopOvershootCarriesIntoTheNextPass)
{
    // Rate 33075 gives a step of exactly 3072 (0.75 bytes). Over a pass of 8
    // bytes holding 1..8 the positions are 0, 0.75, 1.5, ... 7.5, then 8.25
    // ends the pass and carries on at 0.25, 1.0, 1.75, 2.5, 3.25.
    const int16_t expected[16] = {1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 1, 2, 2, 3, 4};
    static const int8_t sample[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Init();
    const std::vector<std::vector<int>> splits = {{16},    {7, 9},  {11, 5},
                                                  {12, 4}, {1, 15}, {4, 4, 4, 4}};
    ForEachSpanMode([&] {
        for (const std::vector<int>& split : splits) {
            PlayLooped(0, sample, 4, 33075, 1);
            std::vector<int16_t> out;
            for (int part : split) {
                std::vector<int16_t> piece = Mix(part);
                out.insert(out.end(), piece.begin(), piece.end());
            }
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(out[size_t(k)], expected[k]) << split[0] << "/" << k;
            EXPECT_EQ(mixer->mixerVoices[0].position, 4u * 4096u);  // 12 bytes in, 4 into the second pass
        }
    });
}

TEST_F(MixSamplesTest, NewSampleTakesEffectAtTheEndOfThePass)
{
    Init();
    static const int8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const int8_t second[4] = {-1, -2, -3, -4};
    PlayLooped(0, first, 4, OneBytePerSample, 1);
    std::vector<int16_t> out = Mix(3);
    SetVoiceSample(mixer, 0, second);
    SetVoiceLength(mixer, 0, 2);
    std::vector<int16_t> rest = Mix(13);
    out.insert(out.end(), rest.begin(), rest.end());
    const int16_t expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, -1, -2, -3, -4, -1, -2, -3, -4};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out[size_t(k)], expected[k]) << k;
    EXPECT_EQ(mixer->mixerVoices[0].currentStart, second);
    EXPECT_EQ(mixer->mixerVoices[0].currentLength, 4u);
}

// Voices 0..3 at volumes 1, 2, 3, 4 over constants 100, -50, 7, -1: they add
// 100, -100, 21 and -4 to every sample they reach.
void StartFourConstantVoices()
{
    static int8_t a[16], b[16], c[16], d[16];
    std::memset(a, 100, 16);
    std::memset(b, -50, 16);
    std::memset(c, 7, 16);
    std::memset(d, -1, 16);
    PlayLooped(0, a, 8, OneBytePerSample, 1);
    PlayLooped(1, b, 8, HalfBytePerSample, 2);
    PlayLooped(2, c, 8, 12345, 3);
    PlayLooped(3, d, 8, 54321, 4);
}

TEST_F(MixSamplesTest, VoicesAddUpWithoutClipping)
{
    // 100 - 100 + 21 - 4.
    Init();
    StartFourConstantVoices();
    std::vector<int16_t> out = Mix(500);
    for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], 17) << k;
}

// Per-sample model of one voice, straight from the rules: take over the
// latched sample while the position is at or past the end of the pass, stop
// on a pass of one word or less, add volume * byte, advance by the step.
struct ModelVoice {
    const int8_t* start;
    uint32_t length;  // bytes
    const int8_t* loopStart;
    uint32_t loopLength;
    unsigned rate;
    int volume;
    bool playing;
};

std::vector<int16_t> ModelSamples(ModelVoice& m, int count)
{
    const uint32_t step = m.rate * 4096u / 44100u;
    uint32_t position = 0;
    std::vector<int16_t> expected(size_t(count), 0);
    for (int k = 0; k < count; ++k) {
        if (m.length < 4) break;  // playing, but silent and standing still
        while (position >= m.length * 4096u) {
            position -= m.length * 4096u;
            m.start = m.loopStart;
            m.length = m.loopLength;
        }
        if (m.length < 3) {
            m.playing = false;
            break;
        }
        expected[size_t(k)] = int16_t(m.volume * m.start[position >> 12]);
        position += step;
    }
    return expected;
}

void StartLikeThePlayer(const ModelVoice& m)
{
    SetVoiceSample(mixer, 0, m.start);
    SetVoiceLength(mixer, 0, uint16_t(m.length / 2));
    StartVoice(mixer, 0);
    SetVoiceSample(mixer, 0, m.loopStart);
    SetVoiceLength(mixer, 0, uint16_t(m.loopLength / 2));
    SetVoiceRate(mixer, 0, m.rate);
    SetVoiceVolume(mixer, 0, m.volume);
}

TEST_F(MixSamplesTest, MatchesThePerSampleRuleOverManySettings)
{
    Init();
    static int8_t data[4096];
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    for (int8_t& byte : data) byte = int8_t(next());
    ForEachSpanMode([&] {
        for (int round = 0; round < 300; ++round) {
            const uint32_t onceWords = 1 + next() % 600;
            const uint32_t loopWords = 1 + next() % (round % 3 == 0 ? 12 : 900);
            const uint32_t onceAt = next() % (4096 - 2 * onceWords + 1);
            const uint32_t loopAt = next() % (4096 - 2 * loopWords + 1);
            ModelVoice m = {data + onceAt,       2 * onceWords,    data + loopAt, 2 * loopWords,
                            16 + next() % 65520, int(next() % 65), true};
            StartLikeThePlayer(m);
            const int count = int(1 + next() % 3000);
            const std::vector<int16_t> expected = ModelSamples(m, count);
            const std::vector<int16_t> out = Mix(count);
            for (int k = 0; k < count; ++k) {
                ASSERT_EQ(out[size_t(k)], expected[size_t(k)])
                    << "round " << round << " sample " << k << " rate " << m.rate << " volume "
                    << m.volume;
            }
            ASSERT_EQ(mixer->mixerVoices[0].playing, m.playing ? 1 : 0) << round;
        }
    });
}

TEST_F(MixSamplesTest, ReadsNothingPastThePass)
{
    // Each pass sits in a heap block of exactly its own length, so that a
    // read past its end shows under the address sanitizer; the samples
    // must follow the rule at every pitch and length.
    Init();
    ForEachSpanMode([] {
        for (uint32_t length : {4u, 6u, 8u, 10u, 14u, 16u, 18u, 30u, 32u, 34u, 48u, 64u, 128u, 250u,
                                254u, 256u, 258u}) {
            for (unsigned rate :
                 {16u, 1035u, 8287u, 22050u, 31388u, 44100u, 48000u, 55420u, 65535u}) {
                std::vector<int8_t> once(length + 10);
                std::vector<int8_t> loop(length);
                for (size_t i = 0; i < once.size(); ++i) once[i] = int8_t(i * 37 + 1);
                for (size_t i = 0; i < length; ++i) loop[i] = int8_t(200 - i * 11);
                ModelVoice m = {once.data(), uint32_t(once.size()), loop.data(), length, rate, 64,
                                true};
                StartLikeThePlayer(m);
                const std::vector<int16_t> expected = ModelSamples(m, 2000);
                const std::vector<int16_t> out = Mix(2000);
                for (int k = 0; k < 2000; ++k) {
                    ASSERT_EQ(out[size_t(k)], expected[size_t(k)])
                        << length << " " << rate << " " << k;
                }
                StopVoice(mixer, 0);
            }
        }
    });
}

// A voice looping one short pass goes on across many ends of pass within a
// call. Sample k lies at position p0 + k * step in the endless repetition of
// the loop, that is at byte ((p0 + k * step) >> 12) modulo the loop's length;
// the call leaves the position of its last sample within the pass, plus one
// step.
TEST_F(MixSamplesTest, ShortLoopsAcrossManyPasses)
{
    Init();
    struct Case {
        std::vector<int8_t> loop;
        unsigned rate;
        int volume;
        int count;
        std::vector<int16_t> expected;
        uint32_t position;
    };
    const std::vector<Case> cases = {
        // 1.25 bytes a sample (rate 55125, step 5120) over 6 bytes: positions
        // 0, 1.25, 2.5, 3.75, 5, 0.25, 1.5, 2.75, 4, 5.25, 0.5, 1.75; then 3.
        {{10, 20, 30, 40, 50, 60},
         55125,
         1,
         12,
         {10, 20, 30, 40, 60, 10, 20, 30, 50, 60, 10, 20},
         3 * 4096},
        // A byte a sample over 4 bytes at volume 3, 10 samples: two and a half
        // passes; the last sample is byte 1, so the position is 2 bytes.
        {{-1, 2, -3, 4}, 44100, 3, 10, {-3, 6, -9, 12, -3, 6, -9, 12, -3, 6}, 2 * 4096},
        // Ending on the last byte of a pass: the position is the pass's end.
        {{5, 6, 7, 8}, 44100, 1, 12, {5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8}, 4 * 4096},
    };
    ForEachSpanMode([&] {
        for (const Case& c : cases) {
            PlayLooped(0, c.loop.data(), uint16_t(c.loop.size() / 2), c.rate, c.volume);
            std::vector<int16_t> out = Mix(c.count);
            for (int k = 0; k < c.count; ++k)
                ASSERT_EQ(out[size_t(k)], c.expected[size_t(k)]) << c.loop.size() << "/" << k;
            EXPECT_EQ(mixer->mixerVoices[0].position, c.position) << c.loop.size();
            EXPECT_EQ(mixer->mixerVoices[0].playing, 1);
        }
        StopVoice(mixer, 0);
    });
}

TEST_F(MixSamplesTest, WaveformLoopsOverLongCalls)
{
    // Loops of 16, 32, 48 and 64 bytes holding distinct bytes, over 3000
    // samples (calls of 882 and parts of calls) at quarter, half, whole and
    // 1.25 bytes a sample: sample k is byte ((k * step) >> 12) mod length.
    Init();
    static int8_t wave[64];
    for (int i = 0; i < 64; ++i) wave[i] = int8_t(i * 9 - 128);
    struct Rate {
        unsigned rate;
        uint32_t step;
    };
    const Rate rates[] = {{11025, 1024}, {22050, 2048}, {44100, 4096}, {55125, 5120}};
    ForEachSpanMode([&] {
        for (uint32_t length : {16u, 32u, 48u, 64u}) {
            for (const Rate& r : rates) {
                PlayLooped(0, wave, uint16_t(length / 2), r.rate, 7);
                std::vector<int16_t> out = Mix(3000);
                for (uint32_t k = 0; k < 3000; ++k) {
                    const int byte = wave[((k * r.step) >> 12) % length];
                    ASSERT_EQ(out[k], 7 * byte) << length << " " << r.rate << " " << k;
                }
                const uint32_t last = (2999 * r.step) % (length * 4096);
                EXPECT_EQ(mixer->mixerVoices[0].position, last + r.step) << length << " " << r.rate;
            }
        }
        StopVoice(mixer, 0);
    });
}

TEST_F(MixSamplesTest, VolumeZeroLoopKeepsTime)
{
    // A byte a sample over a pass of 10 bytes that repeats, at volume 0: the
    // position moves on as if the samples were mixed, and nothing is added.
    Init();
    static const int8_t loop[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        int count;
        uint32_t position;
    };
    // 25 samples: the last is byte 4, so 5 bytes; 30: the last is byte 9, so
    // the pass's end; 1: byte 0, so 1 byte.
    const Case cases[] = {
        {25, 5 * 4096}, {30, 10 * 4096}, {1, 4096}, {9, 9 * 4096}, {11, 1 * 4096}};
    for (const Case& c : cases) {
        PlayLooped(0, loop, 5, OneBytePerSample, 0);
        std::vector<int16_t> out = Mix(c.count);
        for (int k = 0; k < c.count; ++k) ASSERT_EQ(out[size_t(k)], 0) << c.count << "/" << k;
        EXPECT_EQ(mixer->mixerVoices[0].position, c.position) << c.count;
    }
}

TEST_F(MixSamplesTest, BlocksAtTheLongestStepsTheyTake)
{
    // The byte-shuffle blocks of 32, 24 and 16 samples are used up to steps
    // of 1981, 2671 and 4096: their last sample then lies within 16 bytes of
    // the block's first byte even from the end of a byte (fraction 4095). At
    // those steps and one above, from fractions at the end of a byte, every
    // sample must be the byte at its position: ((p0 + k * step) >> 12) modulo
    // the loop's length, for loops that fit one register (16 bytes), that
    // are laid out to a ring (48, 250) and that are mixed pass by pass (300).
    Init();
    static int8_t wave[300];
    for (int i = 0; i < 300; ++i) wave[i] = int8_t(i * 37 + 11);
    const uint32_t steps[] = {1981, 1982, 2671, 2672, 4095, 4096, 4097, 6086};
    ForEachSpanMode([&] {
        for (uint32_t step : steps) {
            const unsigned rate = (step * 44100u + 4095u) / 4096u;
            ASSERT_EQ(rate * 4096u / 44100u, step) << rate;
            for (uint32_t length : {16u, 48u, 250u, 300u}) {
                for (uint32_t start : {4095u, 4094u, 7u * 4096u + 4095u, 4096u * length - 1u}) {
                    PlayLooped(0, wave, uint16_t(length / 2), rate, 64);
                    mixer->mixerVoices[0].position = start;
                    std::vector<int16_t> out = Mix(700);
                    for (uint32_t k = 0; k < 700; ++k) {
                        const int byte = wave[((start + k * step) >> 12) % length];
                        ASSERT_EQ(out[k], 64 * byte)
                            << step << " " << length << " " << start << " " << k;
                    }
                }
            }
        }
        StopVoice(mixer, 0);
    });
}

// --------------------------------------------------------------- ticks ---

namespace {

int TickRaisingVolume(void*)
{
    // Each tick raises voice 0's volume by one, so every output sample shows
    // how many ticks came before it.
    ++tickCalls;
    SetVoiceVolume(mixer, 0, tickCalls);
    return 0;
}

int CountingTick(void*)
{
    ++tickCalls;
    return 1;
}

}  // namespace

TEST_F(MixSamplesTest, TicksTwelveThenThirteenTimesPerBufferAtTheRightSamples)
{
    MixerInit(mixer, TickRaisingVolume, nullptr, 50, &WaveOutputMaker);
    static int8_t ones[256];
    std::memset(ones, 1, sizeof(ones));
    SetVoiceSample(mixer, 0, ones);
    SetVoiceLength(mixer, 0, 128);
    StartVoice(mixer, 0);
    SetVoiceRate(mixer, 0, OneBytePerSample);

    std::vector<int16_t> first = Mix(11025);
    EXPECT_EQ(tickCalls, 12);
    EXPECT_EQ(mixer->tickCounter, 441);
    // Ticks before samples 0, 882, ... 9702.
    for (int i = 0; i < 11025; ++i) {
        const int ticks = i / 882 + 1 < 12 ? i / 882 + 1 : 12;
        ASSERT_EQ(first[size_t(i)], ticks) << i;
    }

    std::vector<int16_t> second = Mix(11025);
    EXPECT_EQ(tickCalls, 25);
    EXPECT_EQ(mixer->tickCounter, 0);
    // Ticks before samples 0, 441, 1323, ... 10143.
    for (int i = 0; i < 11025; ++i) {
        const int ticks = i < 441 ? 13 : 14 + (i - 441) / 882;
        ASSERT_EQ(second[size_t(i)], ticks) << i;
    }
}

TEST_F(MixSamplesTest, TickCountFollowsTheSamplesAcrossOddCalls)
{
    // The tick comes with the slice that makes the counter reach 882.
    MixerInit(mixer, CountingTick, nullptr, 50, &WaveOutputMaker);
    struct Step {
        int count;
        int ticks;
        int counter;
    };
    const Step steps[] = {
        {1, 0, 1},                         // one sample of 882: no period completes
        {880, 0, 881},    {1, 1, 0},       // sample 881 completes the first period
        {882, 2, 0},      {1763, 3, 881},  // 882 + 881
        {44100, 53, 881},                  // 1 completes a period, then 49 more, 881 left over
    };
    static int16_t buffer[44100];
    for (const Step& step : steps) {
        MixSamples(mixer, buffer, step.count);
        EXPECT_EQ(tickCalls, step.ticks) << step.count;
        EXPECT_EQ(mixer->tickCounter, step.counter) << step.count;
    }
}

TEST_F(MixSamplesTest, GuardsLeaveTheBufferAloneAndCallNoTick)
{
    int16_t buffer[16];
    for (int16_t& s : buffer) s = 0x1234;
    // Before MixerInit.
    MixSamples(mixer, buffer, 16);
    for (int16_t s : buffer) EXPECT_EQ(s, 0x1234);

    MixerInit(mixer, CountingTick, nullptr, 50, &WaveOutputMaker);
    for (int count : {0, -1, -882, INT_MIN}) MixSamples(mixer, buffer, count);
    MixSamples(mixer, nullptr, 882);
    for (int16_t s : buffer) EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(tickCalls, 0);
    EXPECT_EQ(mixer->tickCounter, 0);
    FillSoundBuffer(mixer, buffer, 0);
    FillSoundBuffer(mixer, buffer, 1);
    for (int16_t s : buffer) EXPECT_EQ(s, 0x1234);
}

TEST_F(FillSoundBufferTest, MixesHalfTheSizeInSamples)
{
    MixerInit(mixer, CountingTick, nullptr, 50, &WaveOutputMaker);
    int16_t buffer[8];
    for (int16_t& s : buffer) s = 0x1234;
    FillSoundBuffer(mixer, buffer, 9);  // 4 whole samples
    for (int k = 0; k < 4; ++k) EXPECT_EQ(buffer[k], 0) << k;
    for (int k = 4; k < 8; ++k) EXPECT_EQ(buffer[k], 0x1234) << k;
    EXPECT_EQ(tickCalls, 0);  // 4 of 882 samples complete no tick period
    EXPECT_EQ(mixer->tickCounter, 4);
}

TEST_F(StartSoundOutputTest, ReportsWhatTheOutputReports)
{
    // The test platform has no wave device.
    EXPECT_EQ(StartSoundOutput(mixer), 0);
    MixerInit(mixer, CountingTick, nullptr, 50, &WaveOutputMaker);
    EXPECT_EQ(StartSoundOutput(mixer), 0);
    EXPECT_EQ(mixer->mixerOutput->isOpen, 0);
    EXPECT_EQ(tickCalls, 0);
    MixerEnd(mixer);
    MixerInitWithoutOutput(mixer, CountingTick, nullptr, 50);
    EXPECT_EQ(mixer->mixerOutput, nullptr);
    EXPECT_EQ(StartSoundOutput(mixer), 0);
    EXPECT_EQ(tickCalls, 0);
}

// ------------------------------------------------------------ routing ---

namespace {

const uint8_t First = MixerRouteFirst, Second = MixerRouteSecond, Nowhere = MixerRouteNone;

}  // namespace

TEST_F(MixSamplesRoutedTest, EachOutputGetsTheSumOfItsVoices)
{
    Init();
    StartFourConstantVoices();
    const struct {
        uint8_t routes[4];
        int first, second;
    } cases[] = {
        {{First, Second, Second, First}, 100 - 4, -100 + 21},  // the Amiga's left and right
        {{First, First, First, First}, 17, 0},
        {{Second, Second, Second, Second}, 0, 17},
        {{Nowhere, First, Nowhere, Second}, -100, -4},
        {{Nowhere, Nowhere, Nowhere, Nowhere}, 0, 0},
        {{First, 7, 200, First}, 96, 0},  // values above 2 route nowhere
    };
    for (const auto& c : cases) {
        std::vector<int16_t> first(300, 0x5555), second(300, 0x5555);
        MixSamplesRouted(mixer, first.data(), second.data(), c.routes, 300);
        for (size_t k = 0; k < first.size(); ++k) {
            ASSERT_EQ(first[k], c.first) << k;
            ASSERT_EQ(second[k], c.second) << k;
        }
    }
}

TEST_F(MixSamplesRoutedTest, AVoiceRoutedToAMissingSecondOutputIsNotHeard)
{
    Init();
    StartFourConstantVoices();
    const uint8_t routes[4] = {Second, First, Second, First};
    std::vector<int16_t> first(100, 0x5555);
    MixSamplesRouted(mixer, first.data(), nullptr, routes, 100);
    for (size_t k = 0; k < first.size(); ++k) ASSERT_EQ(first[k], -100 - 4) << k;
}

TEST_F(MixSamplesRoutedTest, AnUnheardVoiceMovesOnAsIfHeard)
{
    // One byte per sample over a looping ramp of 32 bytes (0, 1, ..., 31) at
    // volume 1: sample k of the voice is k mod 32. Unheard for 100 samples, it
    // goes on at 100 mod 32 = 4; after 50 more unheard ones at 150 mod 32 = 22.
    Init();
    static int8_t ramp[32];
    for (int i = 0; i < 32; ++i) ramp[i] = int8_t(i);
    PlayLooped(1, ramp, 16, OneBytePerSample, 1);
    const uint8_t unheard[4] = {First, Nowhere, First, First};
    const uint8_t heard[4] = {First, First, First, First};
    std::vector<int16_t> out(100, 0x5555);
    MixSamplesRouted(mixer, out.data(), nullptr, unheard, 100);
    for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(mixer->mixerVoices[1].volume, 1);
    MixSamplesRouted(mixer, out.data(), nullptr, heard, 10);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(out[size_t(k)], 4 + k) << k;
    MixSamplesRouted(mixer, out.data(), nullptr, unheard, 40);
    MixSamplesRouted(mixer, out.data(), nullptr, heard, 3);
    EXPECT_EQ(out[0], 22);
    EXPECT_EQ(out[1], 23);
    EXPECT_EQ(out[2], 24);
}

TEST_F(MixSamplesRoutedTest, AnUnheardVoiceTakesOverItsLatchedSampleAndStopsAsIfHeard)
{
    // A once-part of 8 bytes, then a repeating part of one word: heard or not,
    // the voice stops after 8 samples at one byte per sample.
    for (const uint8_t route : {First, Nowhere}) {
        if (route == Nowhere) MixerEnd(mixer);
        Init();
        static int8_t once[8], loop[2];
        std::memset(once, 9, sizeof once);
        SetVoiceSample(mixer, 2, once);
        SetVoiceLength(mixer, 2, 4);
        StartVoice(mixer, 2);
        SetVoiceSample(mixer, 2, loop);
        SetVoiceLength(mixer, 2, 1);
        SetVoiceRate(mixer, 2, OneBytePerSample);
        SetVoiceVolume(mixer, 2, 2);
        const uint8_t routes[4] = {First, First, route, First};
        std::vector<int16_t> out(20, 0x5555);
        MixSamplesRouted(mixer, out.data(), nullptr, routes, 20);
        for (int k = 0; k < 20; ++k) {
            ASSERT_EQ(out[size_t(k)], route == First && k < 8 ? 18 : 0) << k;
        }
        EXPECT_EQ(mixer->mixerVoices[2].playing, 0);
        EXPECT_EQ(mixer->mixerVoices[2].currentStart, loop);
        EXPECT_EQ(mixer->mixerVoices[2].currentLength, 2u);
    }
}

TEST_F(MixSamplesRoutedTest, TicksAsMixSamplesDoes)
{
    tickCalls = 0;
    MixerInit(mixer, CountingTick, nullptr, 50, &WaveOutputMaker);
    const uint8_t routes[4] = {Nowhere, Second, First, Nowhere};
    static int16_t first[11025], second[11025];
    MixSamplesRouted(mixer, first, second, routes, 11025);
    EXPECT_EQ(tickCalls, 12);
    EXPECT_EQ(mixer->tickCounter, 441);
    MixSamplesRouted(mixer, first, second, routes, 11025);
    EXPECT_EQ(tickCalls, 25);
    EXPECT_EQ(mixer->tickCounter, 0);
}

TEST_F(MixSamplesRoutedTest, GuardsLeaveTheBuffersAlone)
{
    tickCalls = 0;
    int16_t first[16], second[16];
    for (int16_t& s : first) s = 0x1234;
    for (int16_t& s : second) s = 0x1234;
    const uint8_t routes[4] = {First, Second, First, Second};
    mixer->mixerReady = 0;  // as before MixerInit
    MixSamplesRouted(mixer, first, second, routes, 16);
    MixerInit(mixer, CountingTick, nullptr, 50, &WaveOutputMaker);
    MixSamplesRouted(mixer, nullptr, second, routes, 16);
    MixSamplesRouted(mixer, first, second, nullptr, 16);
    MixSamplesRouted(mixer, first, second, routes, 0);
    MixSamplesRouted(mixer, first, second, routes, -5);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(first[k], 0x1234) << k;
        EXPECT_EQ(second[k], 0x1234) << k;
    }
    EXPECT_EQ(tickCalls, 0);
}
