// The mixer's memory: everything is taken in MixerInit and in opening the
// output, nothing while mixing or ticking; and what happens when the heap
// has nothing to give. The global operator new is replaced here to count and
// to fail on demand; the platform is a silent wave device defined here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/Platform.h"
#include "sound/Mixer.h"
#include "sound/MixerState.h"
#include "sound/WaveOutput.h"

namespace {

int allocations;    // every operator new since the start
int failFrom = -1;  // allocation number from which every new fails, -1 for none
int failOnly = -1;  // the one allocation number that fails, -1 for none

__attribute__((noinline)) void* Allocate(std::size_t size)
{
    const int number = allocations++;
    if ((failFrom >= 0 && number >= failFrom) || number == failOnly) return nullptr;
    return std::malloc(size ? size : 1);
}

__attribute__((noinline)) void Release(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t size)
{
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

// ------------------------------------------------------ silent device ---

namespace {
int deviceToken;
int semaphoreToken;
int writes;
int threadsStarted;
int threadsJoined;
int resets;
int closes;
int semaphoresDestroyed;
int releases;
}  // namespace

void PlatformSleep(uint32_t) {}
uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback, uintptr_t)
{
    *device = &deviceToken;
    return 0;
}
uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader* header)
{
    header->flags |= WaveHeaderPrepared;
    return 0;
}
uint32_t PlatformWaveWrite(PlatformWaveDevice, WaveHeader*)
{
    ++writes;
    return 0;
}
uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader* header)
{
    header->flags &= ~uint32_t(WaveHeaderPrepared);
    return 0;
}
uint32_t PlatformWaveReset(PlatformWaveDevice)
{
    ++resets;
    return 0;
}
uint32_t PlatformWaveClose(PlatformWaveDevice)
{
    ++closes;
    return 0;
}
PlatformSemaphore PlatformCreateSemaphore() { return &semaphoreToken; }
void PlatformDestroySemaphore(PlatformSemaphore) { ++semaphoresDestroyed; }
void PlatformSemaphoreRelease(PlatformSemaphore) { ++releases; }
void PlatformSemaphoreWait(PlatformSemaphore) {}
PlatformThread PlatformStartThread(void (*)(void*), void*)
{
    ++threadsStarted;  // the thread itself is not needed here
    return &threadsStarted;
}
void PlatformJoinThread(PlatformThread) { ++threadsJoined; }

// --------------------------------------------------------------- tests ---

namespace {

int8_t sampleMemory[8192];
int ticks;

// The mixer of the case being run: each case makes a fresh one.
Mixer* mixer = nullptr;

// Per tick what the player does: period and volume on every voice, and now
// and then a new note with its once-part and its repeating part.
int BusyTick(void*)
{
    ++ticks;
    for (int v = 0; v < 4; ++v) {
        SetVoicePeriod(mixer, v, 113 + (ticks * 37 + v * 301) % 3300);
        SetVoiceVolume(mixer, v, (ticks + v * 16) % 65);
        if ((ticks + v) % 6 == 0) {
            SetVoiceSample(mixer, v, sampleMemory + 512 * v);
            SetVoiceLength(mixer, v, uint16_t(100 + 50 * v));
            StartVoice(mixer, v);
            SetVoiceSample(mixer, v, sampleMemory + 4096 + 256 * v);
            SetVoiceLength(mixer, v, uint16_t(v == 3 ? 1 : 16 + 200 * v));
        }
    }
    return 0;
}

// Every case starts from the mixer as the program has it before MixerInit,
// with the device's counts and the allocation failures cleared, and gives
// back what it made. The count of allocations runs on: cases look only at
// its changes.
class MixerMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clear();
        owned.reset(new Mixer());
        mixer = owned.get();
    }
    void TearDown() override
    {
        Clear();
        MixerEnd(mixer);
        mixer = nullptr;
        owned.reset();
    }

    static void Clear()
    {
        failFrom = -1;
        failOnly = -1;
        writes = 0;
        threadsStarted = 0;
        threadsJoined = 0;
        resets = 0;
        closes = 0;
        semaphoresDestroyed = 0;
        releases = 0;
        ticks = 0;
    }
    std::unique_ptr<Mixer> owned;
};

}  // namespace

TEST_F(MixerMemoryTest, NothingIsAllocatedWhileMixingOrTicking)
{
    for (size_t i = 0; i < sizeof(sampleMemory); ++i) sampleMemory[i] = int8_t(i * 7);
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    ASSERT_EQ(mixer->mixerReady, 1);
    std::vector<int16_t> buffer(11025);

    const int before = allocations;
    for (int i = 0; i < 8; ++i) MixSamples(mixer, buffer.data(), 11025);
    FillSoundBuffer(mixer, buffer.data(), 22050);
    const int after = allocations;

    EXPECT_EQ(after, before);
    EXPECT_EQ(ticks, 5 * 12 + 4 * 13);  // 12 on odd buffers, 13 on even ones
}

TEST_F(MixerMemoryTest, StartSoundOutputFillsBothBuffersThroughTheMixer)
{
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    ASSERT_NE(mixer->mixerOutput, nullptr);
    EXPECT_EQ(StartSoundOutput(mixer), 1);
    EXPECT_EQ(mixer->mixerOutput->isOpen, 1);
    EXPECT_EQ(mixer->mixerOutput->bufferSize, 22050);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(threadsStarted, 1);
    EXPECT_EQ(ticks, 25);  // 12 + 13 ticks over the two buffers of 11025 samples
    EXPECT_EQ(mixer->tickCounter, 0);

    // Refills take no memory either.
    const int before = allocations;
    mixer->mixerOutput->QueueNextBuffer();
    mixer->mixerOutput->QueueNextBuffer();
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(ticks, 50);
    EXPECT_EQ(writes, 4);
}

TEST_F(MixerMemoryTest, WithoutHeapTheMixerStaysNotReady)
{
    failFrom = allocations;
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    failFrom = -1;
    EXPECT_EQ(mixer->mixerReady, 0);
    EXPECT_EQ(mixer->mixerVoices, nullptr);
    EXPECT_EQ(mixer->mixerOutput, nullptr);

    int16_t buffer[2000];
    for (int16_t& s : buffer) s = 0x2222;
    MixSamples(mixer, buffer, 2000);
    FillSoundBuffer(mixer, buffer, sizeof(buffer));
    for (int16_t s : buffer) ASSERT_EQ(s, 0x2222);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(StartSoundOutput(mixer), 0);
    SetVoicePeriod(mixer, 0, 428);  // ignored, no voices to set
    StartVoice(mixer, 0);
}

TEST_F(MixerMemoryTest, WithoutTheOutputObjectTheMixerStillMixes)
{
    failOnly = allocations + 1;  // the mixer block comes first, then the WaveOutput
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    failOnly = -1;
    EXPECT_EQ(mixer->mixerReady, 1);
    EXPECT_EQ(mixer->mixerOutput, nullptr);
    EXPECT_EQ(StartSoundOutput(mixer), 0);
    EXPECT_EQ(writes, 0);

    int16_t buffer[882];
    MixSamples(mixer, buffer, 882);
    EXPECT_EQ(ticks, 1);
}

TEST_F(MixerMemoryTest, WithoutOutputOnlyTheMixerBlockIsTaken)
{
    writes = 0;
    threadsStarted = 0;
    ticks = 0;
    static const MixerVoice* earlier;  // kept reachable, as in the case below
    earlier = mixer->mixerVoices;
    failFrom = allocations;
    MixerInitWithoutOutput(mixer, BusyTick, nullptr, 50);
    failFrom = -1;
    EXPECT_EQ(mixer->mixerReady, 0);
    EXPECT_EQ(mixer->mixerVoices, earlier);  // nothing else is set

    std::vector<int16_t> buffer(11025);
    const int before = allocations;
    MixerInitWithoutOutput(mixer, BusyTick, nullptr, 50);
    EXPECT_EQ(allocations, before + 1);
    EXPECT_EQ(mixer->mixerReady, 1);
    EXPECT_NE(mixer->mixerVoices, nullptr);
    EXPECT_EQ(mixer->mixerOutput, nullptr);
    EXPECT_EQ(StartSoundOutput(mixer), 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(threadsStarted, 0);
    EXPECT_EQ(ticks, 0);

    MixSamples(mixer, buffer.data(), 11025);
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(allocations, before + 1);
}

TEST_F(MixerMemoryTest, OutputWithoutBufferMemoryFailsWithNothingQueued)
{
    for (int which = 0; which < 2; ++which) {
        MixerEnd(mixer);
        MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
        ASSERT_NE(mixer->mixerOutput, nullptr);
        writes = 0;
        ticks = 0;
        failOnly = allocations + which;  // buffer 0, then buffer 1
        EXPECT_EQ(StartSoundOutput(mixer), 0) << which;
        failOnly = -1;
        EXPECT_EQ(mixer->mixerOutput->isOpen, 0);
        EXPECT_EQ(mixer->mixerOutput->buffers[0], nullptr);
        EXPECT_EQ(mixer->mixerOutput->buffers[1], nullptr);
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(threadsStarted, 0);
    }
}

TEST_F(MixerMemoryTest, InitOnASetUpMixerGivesBackWhatItHadFirst)
{
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    const int taken = allocations;
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    // The block and the output object again, and nothing more: the old ones
    // are given back (the allocator here would not tell a leak, but the
    // ASan run does).
    EXPECT_EQ(allocations, taken + 2);
    EXPECT_EQ(mixer->mixerReady, 1);
    EXPECT_EQ(closes, 0);  // an output never opened has no device to close
    MixerInitWithoutOutput(mixer, BusyTick, nullptr, 60);
    EXPECT_EQ(allocations, taken + 3);
    EXPECT_EQ(mixer->mixerOutput, nullptr);
    EXPECT_EQ(mixer->samplesPerTick, 735);
}

TEST_F(MixerMemoryTest, EndClosesAnOpenOutputAndLeavesTheMixerAsBeforeInit)
{
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    ASSERT_EQ(StartSoundOutput(mixer), 1);
    ASSERT_EQ(threadsStarted, 1);
    MixerEnd(mixer);
    // The refill thread is woken to see that it is to end, and waited for;
    // the device is stopped and closed, the semaphore given back.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(threadsJoined, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(semaphoresDestroyed, 1);
    EXPECT_EQ(mixer->mixerReady, 0);
    EXPECT_EQ(mixer->mixerVoices, nullptr);
    EXPECT_EQ(mixer->VolumeTables, nullptr);
    EXPECT_EQ(mixer->mixerOutput, nullptr);
    EXPECT_EQ(mixer->tickFunction, nullptr);
    EXPECT_EQ(mixer->speedLevel, 0);
    MixerEnd(mixer);  // a mixer not set up: nothing happens
    EXPECT_EQ(closes, 1);

    // Init over an open output ends it first in the same way.
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    ASSERT_EQ(StartSoundOutput(mixer), 1);
    MixerInit(mixer, BusyTick, nullptr, 50, &WaveOutputMaker);
    EXPECT_EQ(threadsJoined, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(mixer->mixerReady, 1);
    EXPECT_EQ(mixer->mixerOutput->isOpen, 0);
}
