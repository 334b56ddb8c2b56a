// The mixer against a reference mixer that follows the rules one output
// sample at a time: for each sample of each voice, take over the latched
// sample while the position is at or past the end of the pass, stop on a pass
// of one word or less, add volume * byte, move on by one step. The reference
// knows no spans, blocks or rings. Both get the same random voice operations
// between calls of MixSamples of random lengths, with many short loops
// (waveforms of 2 to 64 bytes and a few longer ones), periods over the whole
// range, all volumes, and latched samples and lengths that change while a
// pass plays, so that passes end at every place inside a block. Every output
// sample and every voice's state after each call must agree, with every
// level of spans the processor has.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/Mixer.h"
#include "sound/MixerState.h"

namespace {

struct ReferenceVoice {
    bool playing = false;
    uint32_t latchedLength = 0;  // bytes
    uint32_t currentLength = 0;
    const int8_t* latchedStart = nullptr;
    const int8_t* currentStart = nullptr;
    uint32_t position = 0;  // 20.12
    uint32_t rate = 0;
    int volume = 0;
};

struct ReferenceMixer {
    ReferenceVoice voices[4];
    int tickCounter = 0;
    // What the rounds covered: samples added by a voice at a volume above 0
    // from a pass shorter than 65 bytes, and ends of pass taken inside a
    // call, in all and onto another sample.
    long shortLoop = 0, passEnds = 0, changes = 0;

    void Reset(const int8_t* idle)
    {
        for (ReferenceVoice& v : voices) {
            v = ReferenceVoice{};
            v.latchedStart = v.currentStart = idle;
        }
        tickCounter = 0;
    }

    void SetPeriod(int i, int period)
    {
        if (period == 0) {
            voices[i].playing = false;
            return;
        }
        if (period < 64) {
            SetRate(i, 55420);
            return;
        }
        if (period > 27392) period = 27392;
        SetRate(i, 3546895u / unsigned(period));
    }
    void SetRate(int i, unsigned rate)
    {
        voices[i].rate = rate & 0xFFFF;
        if (voices[i].rate < 2) {
            voices[i].rate = 0;
            voices[i].playing = false;
        }
    }
    void SetVolume(int i, int volume)
    {
        voices[i].volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
    }
    void SetSample(int i, const int8_t* start)
    {
        if (start) voices[i].latchedStart = start;
    }
    void SetLength(int i, uint16_t words)
    {
        if (words == 0) {
            voices[i].playing = false;
            return;
        }
        voices[i].latchedLength = 2u * words;
    }
    void Start(int i)
    {
        ReferenceVoice& v = voices[i];
        v.currentStart = v.latchedStart;
        v.currentLength = v.latchedLength;
        v.position = 0;
        v.playing = v.currentLength != 0;
    }
    void Stop(int i) { voices[i].playing = false; }

    // One voice over `count` samples, one sample at a time.
    void MixVoice(ReferenceVoice& v, int16_t* out, int count)
    {
        if (!v.playing || v.currentLength < 4 || v.rate < 16) return;
        const uint32_t step = v.rate * 4096u / 44100u;
        for (int k = 0; k < count; ++k) {
            while (v.position >= v.currentLength * 4096u) {
                v.position -= v.currentLength * 4096u;
                if (k > 0) ++passEnds;
                if (k > 0 &&
                    (v.currentStart != v.latchedStart || v.currentLength != v.latchedLength))
                    ++changes;
                v.currentStart = v.latchedStart;
                v.currentLength = v.latchedLength;
            }
            if (v.currentLength < 3) {
                v.playing = false;
                return;
            }
            if (v.volume > 0 && v.currentLength <= 64) ++shortLoop;
            const int s = v.currentStart[v.position >> 12];
            out[k] = int16_t(out[k] + v.volume * s);
            v.position += step;
        }
    }

    void Mix(int16_t* buffer, int count)
    {
        for (int k = 0; k < count; ++k) buffer[k] = 0;
        while (count > 0) {
            int slice = 882 - tickCounter;
            if (slice > count) slice = count;
            tickCounter += slice;
            if (tickCounter >= 882) tickCounter -= 882;
            for (ReferenceVoice& v : voices) MixVoice(v, buffer, slice);
            buffer += slice;
            count -= slice;
        }
    }
};

// A small random number generator of its own, so that the cases are the
// same on every run.
struct Random {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Sample memory: random bytes, with the extremes -128 and 127 often.
int8_t memory[8192];

// A loop length in words: mostly those of waveforms and short loops (1 to
// 32 words, 2 to 64 bytes), sometimes up to 200 words.
uint16_t LoopWords(Random& r)
{
    const uint32_t pick = r.Below(10);
    if (pick < 6) return uint16_t(1 + r.Below(32));
    if (pick < 8) return uint16_t(8 << r.Below(3));  // 16, 32 or 64 bytes
    return uint16_t(33 + r.Below(168));
}

const int8_t* Place(Random& r, uint16_t words)
{
    return memory + r.Below(uint32_t(sizeof memory) - 2u * words + 1u);
}

// Periods over the whole range, with many of the short periods of high notes.
int Period(Random& r)
{
    switch (r.Below(4)) {
        case 0:
            return int(64 + r.Below(100));
        case 1:
            return int(113 + r.Below(400));
        case 2:
            return int(64 + r.Below(27392 - 64 + 1));
        default:
            return int(r.Below(3) == 0 ? 27392 + r.Below(5000) : 500 + r.Below(3000));
    }
}

void ExpectSameVoices(const Mixer* mixer, const ReferenceMixer& ref, const char* what, int round)
{
    for (int i = 0; i < 4; ++i) {
        const MixerVoice& v = mixer->mixerVoices[i];
        const ReferenceVoice& w = ref.voices[i];
        ASSERT_EQ(v.playing, w.playing ? 1 : 0) << what << " round " << round << " voice " << i;
        ASSERT_EQ(v.currentStart, w.currentStart) << what << " round " << round << " voice " << i;
        ASSERT_EQ(v.currentLength, w.currentLength) << what << " round " << round << " voice " << i;
        ASSERT_EQ(v.latchedStart, w.latchedStart) << what << " round " << round << " voice " << i;
        ASSERT_EQ(v.latchedLength, w.latchedLength) << what << " round " << round << " voice " << i;
        ASSERT_EQ(v.position, w.position) << what << " round " << round << " voice " << i;
        ASSERT_EQ(uint32_t(v.rate), w.rate) << what << " round " << round << " voice " << i;
        ASSERT_EQ(int(v.volume), w.volume) << what << " round " << round << " voice " << i;
    }
}

// Plays `rounds` rounds from `seed` on the mixer (set up, its voices idle)
// and the reference alike.
void PlayRandomRounds(Mixer* mixer, uint32_t seed, int rounds)
{
    Random r{seed};
    for (int8_t& b : memory) {
        const uint32_t pick = r.Below(8);
        b = pick == 0 ? int8_t(-128) : pick == 1 ? int8_t(127) : int8_t(r.Next());
    }
    ReferenceMixer ref;
    ref.Reset(mixer->idleSample);
    std::vector<int16_t> out, expected;

    for (int round = 0; round < rounds; ++round) {
        // A few operations on random voices, as a tick would make them.
        const int operations = int(r.Below(8));
        for (int op = 0; op < operations; ++op) {
            const int i = int(r.Below(4));
            const uint32_t what = r.Below(20);
            if (what < 4) {
                // A note as the player starts one: the part played once, then
                // the part that repeats (often the same).
                const uint16_t onceWords =
                    r.Below(3) == 0 ? uint16_t(1 + r.Below(300)) : LoopWords(r);
                const int8_t* once = Place(r, onceWords);
                const uint16_t loopWords = r.Below(2) == 0 ? onceWords : LoopWords(r);
                const int8_t* loop =
                    r.Below(2) == 0 && loopWords <= onceWords ? once : Place(r, loopWords);
                SetVoiceSample(mixer, i, once), ref.SetSample(i, once);
                SetVoiceLength(mixer, i, onceWords), ref.SetLength(i, onceWords);
                StartVoice(mixer, i), ref.Start(i);
                SetVoiceSample(mixer, i, loop), ref.SetSample(i, loop);
                SetVoiceLength(mixer, i, loopWords), ref.SetLength(i, loopWords);
            } else if (what < 10) {
                // A new sample latched while the pass plays on (a change of
                // waveform); now and then a repeat of one word, which ends the
                // sound, or only a new start or only a new length.
                // Whatever is latched stays inside the sample memory.
                uint16_t words = r.Below(16) == 0 ? uint16_t(1) : LoopWords(r);
                const uint32_t which = r.Below(4);
                const int8_t* latched = ref.voices[i].latchedStart;
                if (which == 1 && latched >= memory && latched < memory + sizeof memory) {
                    const uint32_t room = uint32_t(memory + sizeof memory - latched) / 2;
                    if (words > room) words = uint16_t(room);
                    if (words > 0) SetVoiceLength(mixer, i, words), ref.SetLength(i, words);
                } else if (which == 2) {
                    const int8_t* start = Place(r, uint16_t(ref.voices[i].latchedLength / 2));
                    SetVoiceSample(mixer, i, start), ref.SetSample(i, start);
                } else {
                    const int8_t* start = Place(r, words);
                    SetVoiceSample(mixer, i, start), ref.SetSample(i, start);
                    SetVoiceLength(mixer, i, words), ref.SetLength(i, words);
                }
            } else if (what < 14) {
                const int period = Period(r);
                SetVoicePeriod(mixer, i, period), ref.SetPeriod(i, period);
            } else if (what < 15) {
                // Rates beyond the periods' range, up to the largest step, and
                // rates too low to sound or to play at all.
                const unsigned rate =
                    r.Below(2) == 0 ? 55421 + r.Below(65535 - 55421 + 1) : r.Below(40);
                SetVoiceRate(mixer, i, rate), ref.SetRate(i, rate);
            } else if (what < 18) {
                const int volume = r.Below(5) == 0 ? 0 : int(r.Below(70)) - 2;
                SetVoiceVolume(mixer, i, volume), ref.SetVolume(i, volume);
            } else if (what < 19) {
                if (r.Below(3) == 0) StopVoice(mixer, i), ref.Stop(i);
            } else {
                if (r.Below(3) == 0) SetVoiceLength(mixer, i, 0), ref.SetLength(i, 0);
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSameVoices(mixer, ref, "before mixing", round));

        const int count = r.Below(4) == 0 ? int(1 + r.Below(40)) : int(1 + r.Below(2500));
        out.assign(size_t(count), int16_t(0x2222));
        expected.assign(size_t(count), int16_t(0x3333));
        MixSamples(mixer, out.data(), count);
        ref.Mix(expected.data(), count);
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(out[size_t(k)], expected[size_t(k)])
                << "round " << round << " sample " << k << " of " << count;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSameVoices(mixer, ref, "after mixing", round));
        ASSERT_EQ(mixer->tickCounter, ref.tickCounter) << round;
    }
    // The rounds reach what they are there for: short loops sounding, ends
    // of pass inside calls, and latched samples taken over inside calls.
    EXPECT_GT(ref.shortLoop, 1000000);
    EXPECT_GT(ref.passEnds, 20000);
    EXPECT_GT(ref.changes, 500);
}

}  // namespace

// Every level the processor has, each in a mixer of its own built at that
// level, against the reference: so every level gives the plain loop's bits.
TEST(MixerReferenceTest, RandomVoicesMatchSampleBySampleAtEverySpanLevel)
{
    const int detected = ProcessorSpeedLevel();
    for (int level = MixerSpeedPlain; level <= detected; ++level) {
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(testing::Message() << "spans " << level << " seed " << seed);
            std::unique_ptr<Mixer> mixer(new Mixer());
            MixerInit(mixer.get(), nullptr, nullptr, 50, nullptr);
            ASSERT_EQ(mixer->mixerReady, 1);
            ASSERT_EQ(MixerSetSpeedLevel(mixer.get(), level), level);
            PlayRandomRounds(mixer.get(), seed, 1500);
            MixerEnd(mixer.get());
            if (HasFatalFailure()) return;
        }
    }
}
