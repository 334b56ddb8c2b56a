// The double-buffered wave output over a fake wave device defined here. The
// device records every call; the test lets it "finish" buffers by calling the
// notification from a thread of its own, the way a real device does.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "sound/WaveOutput.h"

namespace {

enum class Call { Open, Prepare, Write, Unprepare, Fill, ThreadStart, Reset, Close, Join, Sleep };

struct Event {
    Call call;
    const void* buffer;  // header data, or the buffer handed to the fill function
    const WaveHeader* header;
    uint32_t size;
    std::thread::id thread;
};

// Everything the fake device and the fill function share across threads.
struct FakeWorld {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Event> events;
    std::deque<WaveHeader*> queue;  // written, not yet finished
    int fills = 0;
    int releases = 0;  // of the signal from inside a played buffer's notification
    uint32_t openResult = 0;
    bool semaphoreFails = false;
    bool threadFails = false;
    WaveDeviceCallback callback = nullptr;
    uintptr_t instance = 0;
};

// Left to the end of the process, like the refill thread that may use it.
FakeWorld& world = *new FakeWorld;
int deviceToken;

// Set while the device's notification runs: no wave call and no fill may
// happen inside it.
thread_local bool insideNotification = false;

void Record(Call call, const void* buffer, const WaveHeader* header, uint32_t size)
{
    std::lock_guard<std::mutex> hold(world.lock);
    world.events.push_back({call, buffer, header, size, std::this_thread::get_id()});
    if (call == Call::Fill) ++world.fills;
    world.changed.notify_all();
}

struct FakeSemaphore {
    std::mutex lock;
    std::condition_variable raised;
    int count = 0;
};

void Fill(void*, void* buffer, unsigned size)
{
    EXPECT_FALSE(insideNotification);
    Record(Call::Fill, buffer, nullptr, size);
}

// Wait until the fill function has run `count` times, or until `count`
// calls have been recorded; they give up after a long while so that a fault
// shows as a failure, not as a hang.
bool WaitForFills(int count)
{
    std::unique_lock<std::mutex> hold(world.lock);
    return world.changed.wait_for(hold, std::chrono::seconds(20),
                                  [count] { return world.fills >= count; });
}

bool WaitForEvents(size_t count)
{
    std::unique_lock<std::mutex> hold(world.lock);
    return world.changed.wait_for(hold, std::chrono::seconds(20),
                                  [count] { return world.events.size() >= count; });
}

// Plays the oldest written buffer to its end.
void FinishOneBuffer()
{
    WaveHeader* header;
    WaveDeviceCallback callback;
    uintptr_t instance;
    {
        std::unique_lock<std::mutex> hold(world.lock);
        world.changed.wait(hold, [] { return !world.queue.empty(); });
        header = world.queue.front();
        world.queue.pop_front();
        callback = world.callback;
        instance = world.instance;
    }
    insideNotification = true;
    callback(&deviceToken, WaveMessageDone, instance, reinterpret_cast<uintptr_t>(header), 0);
    insideNotification = false;
}

std::vector<Event> Events()
{
    std::lock_guard<std::mutex> hold(world.lock);
    return world.events;
}

std::vector<Event> FillsOf(const std::vector<Event>& events)
{
    std::vector<Event> fills;
    for (const Event& e : events) {
        if (e.call == Call::Fill) fills.push_back(e);
    }
    return fills;
}

}  // namespace

// ------------------------------------------------------ fake platform ---

uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    Record(Call::Open, nullptr, nullptr, 0);
    std::lock_guard<std::mutex> hold(world.lock);
    if (world.openResult != 0) return world.openResult;
    *device = &deviceToken;
    world.callback = callback;
    world.instance = instance;
    return 0;
}

uint32_t PlatformWavePrepare(PlatformWaveDevice device, WaveHeader* header)
{
    EXPECT_FALSE(insideNotification);
    EXPECT_EQ(device, &deviceToken);
    header->flags |= WaveHeaderPrepared;
    Record(Call::Prepare, header->data, header, header->bufferLength);
    return 0;
}

uint32_t PlatformWaveWrite(PlatformWaveDevice device, WaveHeader* header)
{
    EXPECT_FALSE(insideNotification);
    EXPECT_EQ(device, &deviceToken);
    EXPECT_TRUE(header->flags & WaveHeaderPrepared);
    header->flags |= WaveHeaderInQueue;
    header->reserved = 0xD1CE;  // the device's own field: must be left alone
    // Recorded and queued at once: a case that has seen the write then also
    // finds the buffer in the queue.
    std::lock_guard<std::mutex> hold(world.lock);
    world.events.push_back(
        {Call::Write, header->data, header, header->bufferLength, std::this_thread::get_id()});
    world.queue.push_back(header);
    world.changed.notify_all();
    return 0;
}

uint32_t PlatformWaveUnprepare(PlatformWaveDevice device, WaveHeader* header)
{
    EXPECT_FALSE(insideNotification);
    EXPECT_EQ(device, &deviceToken);
    header->flags &= ~(WaveHeaderPrepared | WaveHeaderInQueue);
    Record(Call::Unprepare, header->data, header, header->bufferLength);
    return 0;
}

uint32_t PlatformWaveReset(PlatformWaveDevice device)
{
    EXPECT_EQ(device, &deviceToken);
    Record(Call::Reset, nullptr, nullptr, 0);
    // Every queued buffer comes back done, oldest first, as the device's
    // notification says.
    for (;;) {
        WaveHeader* header;
        WaveDeviceCallback callback;
        uintptr_t instance;
        {
            std::lock_guard<std::mutex> hold(world.lock);
            if (world.queue.empty()) break;
            header = world.queue.front();
            world.queue.pop_front();
            header->flags = (header->flags & ~WaveHeaderInQueue) | WaveHeaderDone;
            callback = world.callback;
            instance = world.instance;
        }
        callback(&deviceToken, WaveMessageDone, instance, reinterpret_cast<uintptr_t>(header), 0);
    }
    return 0;
}

uint32_t PlatformWaveClose(PlatformWaveDevice device)
{
    EXPECT_EQ(device, &deviceToken);
    {
        std::lock_guard<std::mutex> hold(world.lock);
        EXPECT_TRUE(world.queue.empty()) << "closed with buffers queued";
        world.callback = nullptr;
    }
    Record(Call::Close, nullptr, nullptr, 0);
    return 0;
}

void PlatformDestroySemaphore(PlatformSemaphore semaphore)
{
    delete static_cast<FakeSemaphore*>(semaphore);
}

PlatformSemaphore PlatformCreateSemaphore()
{
    if (world.semaphoreFails) return nullptr;
    return new FakeSemaphore;
}

void PlatformSemaphoreRelease(PlatformSemaphore semaphore)
{
    if (insideNotification) {
        // A buffer the device has played: each must be refilled. (Closing
        // the output wakes its refill thread to end, and gets the queued
        // buffers back done: those are no refills.)
        std::lock_guard<std::mutex> hold(world.lock);
        ++world.releases;
    }
    FakeSemaphore* s = static_cast<FakeSemaphore*>(semaphore);
    std::lock_guard<std::mutex> hold(s->lock);
    ++s->count;
    s->raised.notify_one();
}

void PlatformSemaphoreWait(PlatformSemaphore semaphore)
{
    FakeSemaphore* s = static_cast<FakeSemaphore*>(semaphore);
    std::unique_lock<std::mutex> hold(s->lock);
    s->raised.wait(hold, [s] { return s->count > 0; });
    --s->count;
}

PlatformThread PlatformStartThread(void (*entry)(void*), void* argument)
{
    if (world.threadFails) return nullptr;
    Record(Call::ThreadStart, nullptr, nullptr, 0);
    return new std::thread(entry, argument);
}

void PlatformSleep(uint32_t ms) { Record(Call::Sleep, nullptr, nullptr, ms); }

void PlatformJoinThread(PlatformThread thread)
{
    std::thread* t = static_cast<std::thread*>(thread);
    t->join();
    delete t;
    Record(Call::Join, nullptr, nullptr, 0);
}

// --------------------------------------------------------------- tests ---

namespace {

// Every case starts with a device that has seen nothing and fails nothing,
// and ends when each buffer it finished has been refilled and written again.
// Refill threads of earlier cases then stay blocked on their own signals:
// only a finished buffer of theirs, which no longer comes, would wake them.
class WaveOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(world.lock);
        world.events.clear();
        world.queue.clear();
        world.fills = 0;
        world.releases = 0;
        world.openResult = 0;
        world.semaphoreFails = false;
        world.threadFails = false;
        world.callback = nullptr;
        world.instance = 0;
    }

    void TearDown() override
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> hold(world.lock);
        const bool settled = world.changed.wait_for(hold, std::chrono::seconds(20), [self] {
            int refillWrites = 0;
            for (const Event& e : world.events) {
                refillWrites += e.call == Call::Write && e.thread != self;
            }
            return refillWrites >= world.releases;
        });
        EXPECT_TRUE(settled) << "a finished buffer was never written again";
    }
};

}  // namespace

TEST_F(WaveOutputTest, ConstructedClosedWithoutFillFunction)
{
    WaveOutput output;
    EXPECT_EQ(output.isOpen, 0);
    EXPECT_EQ(output.nextBuffer, 0);
    EXPECT_EQ(output.fillFunction, nullptr);
    EXPECT_TRUE(Events().empty());
}

TEST_F(WaveOutputTest, OpenFillsAndQueuesBothBuffersBeforeReturning)
{
    WaveOutput& output = *new WaveOutput;
    ASSERT_EQ(output.Open(Fill, nullptr, 500), 1);
    const std::vector<Event> events = Events();  // taken before any buffer finishes

    EXPECT_EQ(output.isOpen, 1);
    EXPECT_EQ(output.bufferSize, 22050);
    EXPECT_EQ(output.nextBuffer, 0);
    EXPECT_EQ(output.fillFunction, &Fill);
    ASSERT_NE(output.buffers[0], nullptr);
    ASSERT_NE(output.buffers[1], nullptr);
    EXPECT_NE(output.buffers[0], output.buffers[1]);

    const std::thread::id caller = std::this_thread::get_id();
    const Call order[] = {Call::Open, Call::Fill,    Call::Prepare, Call::Write,
                          Call::Fill, Call::Prepare, Call::Write,   Call::ThreadStart};
    ASSERT_EQ(events.size(), sizeof(order) / sizeof(order[0]));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].call, order[i]) << i;
        EXPECT_EQ(events[i].thread, caller) << i;
    }
    for (int b = 0; b < 2; ++b) {
        const Event& fill = events[1 + 3 * b];
        const Event& prepare = events[2 + 3 * b];
        const Event& write = events[3 + 3 * b];
        EXPECT_EQ(fill.buffer, output.buffers[b]);
        EXPECT_EQ(fill.size, 22050u);
        EXPECT_EQ(prepare.header, &output.headers[b]);
        EXPECT_EQ(prepare.buffer, output.buffers[b]);
        EXPECT_EQ(prepare.size, 22050u);
        EXPECT_EQ(write.header, &output.headers[b]);
        EXPECT_EQ(output.headers[b].data, output.buffers[b]);
        EXPECT_EQ(output.headers[b].bufferLength, 22050u);
    }
}

TEST_F(WaveOutputTest, EachFinishedBufferIsRefilledInTurnOnTheRefillThread)
{
    WaveOutput& output = *new WaveOutput;
    ASSERT_EQ(output.Open(Fill, nullptr, 500), 1);

    const int finished = 9;
    std::thread device([finished] {
        // Two come back to back, before the refill thread can have caught up:
        // both must be counted.
        FinishOneBuffer();
        FinishOneBuffer();
        for (int i = 2; i < finished; ++i) FinishOneBuffer();
    });
    device.join();
    ASSERT_TRUE(WaitForFills(finished + 2));
    ASSERT_TRUE(WaitForEvents(8 + 4 * finished));  // the last refill's write included

    const std::vector<Event> events = Events();
    const std::vector<Event> fills = FillsOf(events);
    ASSERT_EQ(fills.size(), size_t(finished + 2));
    for (size_t i = 0; i < fills.size(); ++i) {
        EXPECT_EQ(fills[i].buffer, output.buffers[i % 2]) << i;
        EXPECT_EQ(fills[i].size, 22050u) << i;
        if (i >= 2) {
            EXPECT_NE(fills[i].thread, std::this_thread::get_id()) << i;
        }
    }

    // Every refill: unprepare, fill, prepare, write, all on the same buffer.
    size_t at = 8;  // after Open's own calls
    for (int i = 0; i < finished; ++i) {
        const int b = i % 2;
        ASSERT_LT(at + 3, events.size());
        EXPECT_EQ(events[at].call, Call::Unprepare) << i;
        EXPECT_EQ(events[at].header, &output.headers[b]) << i;
        EXPECT_EQ(events[at + 1].call, Call::Fill) << i;
        EXPECT_EQ(events[at + 2].call, Call::Prepare) << i;
        EXPECT_EQ(events[at + 2].header, &output.headers[b]) << i;
        EXPECT_EQ(events[at + 3].call, Call::Write) << i;
        EXPECT_EQ(events[at + 3].header, &output.headers[b]) << i;
        EXPECT_EQ(events[at + 3].buffer, output.buffers[b]) << i;
        at += 4;
    }
    EXPECT_EQ(at, events.size());
    // The device's own header fields are left as the device left them.
    EXPECT_EQ(output.headers[0].reserved, 0xD1CEu);
    EXPECT_EQ(output.headers[1].reserved, 0xD1CEu);
}

TEST_F(WaveOutputTest, OnlyFinishedBuffersWithAnInstanceCount)
{
    WaveOutput& output = *new WaveOutput;
    ASSERT_EQ(output.Open(Fill, nullptr, 500), 1);
    const uintptr_t self = reinterpret_cast<uintptr_t>(&output);
    std::thread device([self] {
        WaveOutput::OnDeviceMessage(&deviceToken, WaveMessageOpen, self, 0, 0);
        WaveOutput::OnDeviceMessage(&deviceToken, WaveMessageClose, self, 0, 0);
        WaveOutput::OnDeviceMessage(&deviceToken, WaveMessageDone + 1, self, 0, 0);
        WaveOutput::OnDeviceMessage(&deviceToken, 0, self, 0, 0);
        WaveOutput::OnDeviceMessage(&deviceToken, WaveMessageDone, 0, 0, 0);
    });
    device.join();
    {
        std::lock_guard<std::mutex> hold(world.lock);
        EXPECT_EQ(world.releases, 0);
        EXPECT_EQ(world.fills, 2);
    }
    std::thread finisher([] { FinishOneBuffer(); });
    finisher.join();
    ASSERT_TRUE(WaitForFills(3));
    std::lock_guard<std::mutex> hold(world.lock);
    EXPECT_EQ(world.releases, 1);
    EXPECT_EQ(world.fills, 3);
}

TEST_F(WaveOutputTest, DeviceThatRefusesGivesZeroWithoutBuffersOrFills)
{
    world.openResult = 2;
    WaveOutput output;
    EXPECT_EQ(output.Open(Fill, nullptr, 500), 0);
    EXPECT_EQ(output.isOpen, 0);
    EXPECT_EQ(output.buffers[0], nullptr);
    EXPECT_EQ(output.buffers[1], nullptr);
    EXPECT_EQ(output.fillFunction, &Fill);  // kept all the same
    EXPECT_EQ(output.bufferSize, 22050);
    const std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].call, Call::Open);
}

TEST_F(WaveOutputTest, BufferSizeIsLengthTimes44Point1)
{
    struct Case {
        int length;
        int bytes;
    };
    const Case cases[] = {{500, 22050}, {1000, 44100}, {1, 44}, {23, 1014}, {10, 441}};
    for (const Case& c : cases) {
        WaveOutput& output = *new WaveOutput;
        ASSERT_EQ(output.Open(nullptr, nullptr, c.length), 1) << c.length;
        EXPECT_EQ(output.bufferSize, c.bytes) << c.length;
        EXPECT_EQ(output.headers[0].bufferLength, uint32_t(c.bytes));
        EXPECT_EQ(output.headers[1].bufferLength, uint32_t(c.bytes));
    }
    EXPECT_EQ(FillsOf(Events()).size(), 0u);  // no fill function: buffers go out as they are
}

TEST_F(WaveOutputTest, LengthWithoutAWholeByteFailsBeforeTheDevice)
{
    for (int length : {0, -1, -500, 48696 * 1000}) {
        WaveOutput output;
        EXPECT_EQ(output.Open(Fill, nullptr, length), 0) << length;
        EXPECT_EQ(output.isOpen, 0);
        EXPECT_EQ(output.buffers[0], nullptr);
    }
    EXPECT_TRUE(Events().empty());
}

TEST_F(WaveOutputTest, NoSignalMeansNoOpenOutput)
{
    world.semaphoreFails = true;
    WaveOutput output;
    EXPECT_EQ(output.Open(Fill, nullptr, 500), 0);
    EXPECT_EQ(output.isOpen, 0);
    EXPECT_EQ(FillsOf(Events()).size(), 0u);
}

TEST_F(WaveOutputTest, NoRefillThreadMeansNoOpenOutput)
{
    // Two buffers would play and then the sound would stop for good.
    world.threadFails = true;
    WaveOutput output;
    EXPECT_EQ(output.Open(Fill, nullptr, 500), 0);
    EXPECT_EQ(output.isOpen, 0);
    // Closing takes the two queued buffers back from the device.
    output.Close();
    std::lock_guard<std::mutex> hold(world.lock);
    EXPECT_TRUE(world.queue.empty());
    EXPECT_EQ(world.events.back().call, Call::Close);
}

TEST_F(WaveOutputTest, CloseStopsTheRefillThreadThenStopsAndClosesTheDevice)
{
    WaveOutput output;
    ASSERT_EQ(output.Open(Fill, nullptr, 500), 1);
    FinishOneBuffer();
    ASSERT_TRUE(WaitForFills(3));
    ASSERT_TRUE(WaitForEvents(12));  // the refill's write too
    const size_t before = Events().size();
    output.Close();

    // The refill thread ends first (it fills nothing more), then the
    // queued buffers come back done, are unprepared, and the device closes.
    const std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), before + 5);
    const Call order[] = {Call::Join, Call::Reset, Call::Unprepare, Call::Unprepare, Call::Close};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(events[before + i].call, order[i]) << i;
    EXPECT_EQ(world.fills, 3);
    EXPECT_EQ(output.isOpen, 0);
    EXPECT_EQ(output.buffers[0], nullptr);
    EXPECT_EQ(output.buffers[1], nullptr);
    EXPECT_EQ(output.finishedBuffers, nullptr);
    EXPECT_EQ(output.refillThread, nullptr);

    // Closed twice, or destroyed closed: nothing more happens.
    output.Close();
    EXPECT_EQ(Events().size(), before + 5);

    // And it opens again as new.
    ASSERT_EQ(output.Open(Fill, nullptr, 500), 1);
    EXPECT_EQ(world.fills, 5);
    output.Close();
    EXPECT_EQ(Events().back().call, Call::Close);
}

// The mixer's way to the output: each call of the maker is the output's own.
TEST_F(WaveOutputTest, MakerMakesOpensYieldsAndEndsTheOutput)
{
    WaveOutput* output = WaveOutputMaker.make();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->isOpen, 0);
    EXPECT_TRUE(Events().empty()) << "making the output touches no device";

    ASSERT_EQ(WaveOutputMaker.open(output, Fill, nullptr, 500), 1);
    EXPECT_EQ(output->isOpen, 1);
    EXPECT_EQ(output->bufferSize, 22050);
    EXPECT_EQ(world.fills, 2);

    // Yielding is a sleep of 0 ms, nothing else.
    const size_t before = Events().size();
    WaveOutputMaker.yield();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back().call, Call::Sleep);
    EXPECT_EQ(events.back().size, 0u);

    // Ending closes the device (and gives the object back).
    WaveOutputMaker.end(output);
    events = Events();
    EXPECT_EQ(events.back().call, Call::Close);
}

TEST_F(WaveOutputTest, MakerReportsADeviceThatDoesNotOpen)
{
    world.openResult = WaveResultBadDevice;
    WaveOutput* output = WaveOutputMaker.make();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(WaveOutputMaker.open(output, Fill, nullptr, 500), 0);
    EXPECT_EQ(world.fills, 0);
    WaveOutputMaker.end(output);
}
