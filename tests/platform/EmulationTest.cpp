// The emulation shared by the layers without Windows, over a layer written
// here: the message loop's peek, get, wait and dispatch, the default
// handling of close and paint, and the wave device's headers, queue order,
// notifications and return codes, also with a writer and a player on two
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulation/Emulation.h"

namespace {

// The emulation of the case that runs: a fresh one for every case.
Emulation* current = nullptr;

// Every case runs on an emulation of its own, which the Platform functions
// of the library find through LayerEmulation.
class EmulationCase : public ::testing::Test {
protected:
    // Makes this case's emulation the one LayerEmulation hands out. A fixture with its own SetUp
    // hides this one, so it has to call it before it touches `current`.
    void SetUp() override { current = own.get(); }
    // The fixture object, and `own` with it, is destroyed after TearDown, so clearing the pointer
    // here keeps it from outliving the emulation.
    void TearDown() override { current = nullptr; }

    // gtest builds a new fixture object for each case, so no window, queue or device state carries
    // over from one case to the next.
    std::unique_ptr<Emulation> own = std::make_unique<Emulation>();
};

}  // namespace

// Defined outside the unnamed namespace because it needs external linkage for the library to call
// it. It returns null between cases.
Emulation* LayerEmulation() { return current; }

namespace {

std::vector<std::string> calls;  // what the layer and the procedure saw, in order
int userData;                    // the window's user data

// Logs the message number and wParam in decimal and leaves out the window and lParam. The result
// 0x77 is unlike the 0 that undelivered messages and the default handling give, so a case can tell
// that the procedure really answered.
intptr_t RecordingProc(PlatformWindow, uint32_t message, uintptr_t wParam, intptr_t)
{
    calls.push_back("proc " + std::to_string(message) + " " + std::to_string(wParam));
    return 0x77;
}

// A layer whose events are a script: each wait posts the next batch.
class ScriptedWindowLayer : public WindowLayer {
public:
    std::vector<std::vector<uint32_t>> waits;  // messages posted by each wait, in turn
    size_t nextWait = 0;
    bool eventsEnd = false;  // once the script is used up, no event can come
    PlatformWindow window = nullptr;

    void PollEvents() override { calls.push_back("poll"); }
    // An empty batch still returns true, meaning that events may yet come, so the caller has to
    // look at its queue again and not take the return as a message.
    bool WaitEvents() override
    {
        calls.push_back("wait");
        // With the script used up and eventsEnd false this keeps returning true and posts nothing,
        // so a get on an empty queue would go on waiting. A case that gets more messages than it
        // supplies has to set eventsEnd.
        if (nextWait == waits.size()) return !eventsEnd;
        for (uint32_t m : waits[nextWait]) PlatformPostMessage(window, m, 0, 0);
        ++nextWait;
        return true;
    }
    void DestroyWindow() override { calls.push_back("destroy window"); }
    void PaintBackground() override { calls.push_back("paint background"); }
};

int windowObject;
// Only the address matters: it serves as a handle that differs from null and from &calls, which
// the cases pass as a window that is not theirs.
PlatformWindow const TheWindow = &windowObject;

class WindowEmulationTest : public EmulationCase {
protected:
    void SetUp() override
    {
        EmulationCase::SetUp();
        // `calls` is a global and still holds what the case before it logged.
        calls.clear();
        layer.window = TheWindow;
    }

    // Registers the class before the window, since MayCreateWindow refuses without one. The
    // creation message lands in `calls`, so the log is emptied at the end and a case sees only
    // what it causes itself.
    void MakeWindow()
    {
        current->window.RegisterWindowClass(RecordingProc, &layer);
        ASSERT_TRUE(current->window.MayCreateWindow());
        current->window.WindowCreated(TheWindow, &userData);
        calls.clear();
    }

    ScriptedWindowLayer layer;
};

TEST_F(WindowEmulationTest, OneWindowAfterTheClassWhichIsToldOfItsCreation)
{
    EXPECT_FALSE(current->window.MayCreateWindow()) << "no class registered";
    current->window.RegisterWindowClass(RecordingProc, &layer);
    EXPECT_FALSE(current->window.WindowAlive(TheWindow));
    current->window.WindowCreated(TheWindow, &userData);
    // The creation message, number 1 with wParam 0, has reached the procedure by the time
    // WindowCreated returns, with no get or dispatch in between.
    EXPECT_EQ(calls, std::vector<std::string>{"proc 1 0"});
    EXPECT_TRUE(current->window.WindowAlive(TheWindow));
    EXPECT_FALSE(current->window.WindowAlive(nullptr));
    EXPECT_FALSE(current->window.MayCreateWindow()) << "only one window";
}

TEST_F(WindowEmulationTest, TheWindowKeepsItsUserDataFromItsCreation)
{
    // Static because the procedure is a plain function pointer: a lambda that captured a local
    // could not be converted to one.
    static void* seenAtCreate;
    // Starts as an address that is neither null nor &userData, so the check below fails if the
    // procedure never runs as well as if it sees no user data.
    seenAtCreate = &calls;
    current->window.RegisterWindowClass(
        [](PlatformWindow w, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
            if (message == PlatformMsgCreate) seenAtCreate = PlatformWindowUserData(w);
            return 0;
        },
        &layer);
    EXPECT_EQ(PlatformWindowUserData(TheWindow), nullptr) << "no window yet";
    current->window.WindowCreated(TheWindow, &userData);
    EXPECT_EQ(seenAtCreate, &userData) << "already there for the creation message";
    EXPECT_EQ(PlatformWindowUserData(TheWindow), &userData);
    EXPECT_EQ(PlatformWindowUserData(&calls), nullptr) << "not our window";
}

TEST_F(WindowEmulationTest, TwoEmulationsShareNothing)
{
    MakeWindow();
    // Leaves one message in the first emulation's queue, so that a queue shared by the two would
    // show up as pending in the other.
    PlatformPostMessage(TheWindow, PlatformMsgPaint, 0, 0);
    Emulation other;
    EXPECT_FALSE(other.window.MayCreateWindow()) << "no class registered there";
    EXPECT_FALSE(other.window.WindowAlive(TheWindow));
    EXPECT_FALSE(other.window.MessagePending());
    EXPECT_FALSE(other.wave.IsOpen());
    EXPECT_TRUE(current->window.MessagePending());
}

TEST_F(WindowEmulationTest, WithoutAnEmulationNothingIsPendingAndGetQuits)
{
    // Takes away what LayerEmulation returns while `own` lives on, so the Platform functions have
    // to cope with null.
    current = nullptr;
    EXPECT_EQ(PlatformPeekMessage(), 0);
    PlatformPostMessage(TheWindow, PlatformMsgPaint, 0, 0);
    // Filled with a paint message beforehand, so that the check for quit shows that get writes the
    // message even with no emulation there.
    PlatformMessage m{TheWindow, PlatformMsgPaint, 1, 1};
    EXPECT_EQ(PlatformGetMessage(&m), 0);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgQuit));
    EXPECT_EQ(PlatformDispatchMessage(&m), 0);
    char a[3] = "a";
    WaveHeader h{};
    h.data = a;
    EXPECT_EQ(PlatformWaveWrite(&h, &h), uint32_t(WaveResultInvalidHandle));
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowEmulationTest, MessagesComeOutInTheOrderPostedAndQuitEndsTheLoop)
{
    MakeWindow();
    PlatformPostMessage(TheWindow, PlatformMsgKeyDown, PlatformKeyEscape, 5);
    // Quit takes its turn in the queue like any other message: the gets below return 1 for the
    // key, 0 for the quit and 1 again for the activation posted after it.
    PlatformPostQuitMessage(3);
    PlatformPostMessage(TheWindow, PlatformMsgActivate, PlatformActivateActive, 0);
    EXPECT_TRUE(PlatformPeekMessage());
    EXPECT_TRUE(PlatformPeekMessage()) << "peeking removes nothing";

    PlatformMessage m;
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    EXPECT_EQ(m.window, TheWindow);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgKeyDown));
    EXPECT_EQ(m.wParam, uintptr_t(PlatformKeyEscape));
    EXPECT_EQ(m.lParam, 5);
    // The return value 0 marks the quit. It belongs to no window, and its wParam carries the code
    // given to PlatformPostQuitMessage.
    ASSERT_EQ(PlatformGetMessage(&m), 0) << "the quit message";
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgActivate));
    EXPECT_FALSE(PlatformPeekMessage());
    // Every peek gave the layer its turn to bring events in; no get waited.
    EXPECT_EQ(calls, (std::vector<std::string>{"poll", "poll", "poll"}));
}

TEST_F(WindowEmulationTest, GetWaitsForEventsAndEndsWhenNoneCanCome)
{
    MakeWindow();
    // The first wait brings nothing and the second brings two messages. The first get therefore
    // waits twice, the second get waits not at all, and the third makes one more wait, which
    // returns false and becomes a quit with code 0.
    layer.waits = {{}, {PlatformMsgPaint, PlatformMsgClose}};
    layer.eventsEnd = true;
    PlatformMessage m;
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgPaint));
    EXPECT_EQ(calls, (std::vector<std::string>{"wait", "wait"})) << "waited until one came";
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgClose));
    calls.clear();
    ASSERT_EQ(PlatformGetMessage(&m), 0) << "a quit in place of a hang";
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(calls, std::vector<std::string>{"wait"});
}

TEST_F(WindowEmulationTest, GetWithoutALayerEndsAtOnce)
{
    // No class was registered, so the emulation has no layer it could ask for events.
    PlatformMessage m;
    ASSERT_EQ(PlatformGetMessage(&m), 0);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgQuit));
    EXPECT_FALSE(PlatformPeekMessage());
    PlatformWaitMessage();  // returns: nothing to wait with
}

TEST_F(WindowEmulationTest, WaitAsksTheLayerOnlyWhenTheQueueIsEmpty)
{
    MakeWindow();
    PlatformPostMessage(TheWindow, PlatformMsgPaint, 0, 0);
    PlatformWaitMessage();
    EXPECT_TRUE(calls.empty());
    PlatformMessage m;
    // Empties the queue, so that the next wait has to turn to the layer.
    PlatformGetMessage(&m);
    layer.waits = {{PlatformMsgKeyDown}};
    PlatformWaitMessage();
    EXPECT_EQ(calls, std::vector<std::string>{"wait"});
    EXPECT_TRUE(current->window.MessagePending());
}

TEST_F(WindowEmulationTest, DispatchReachesTheProcedureOnlyWhileTheWindowStands)
{
    MakeWindow();
    // Shows up in the log as "proc 256 65": the key-down message is number 256 and 0x41 is 65.
    PlatformMessage m{TheWindow, PlatformMsgKeyDown, 0x41, 0};
    EXPECT_EQ(PlatformDispatchMessage(&m), 0x77);
    PlatformMessage other{&calls, PlatformMsgKeyDown, 0x42, 0};
    EXPECT_EQ(PlatformDispatchMessage(&other), 0) << "not our window";
    PlatformTranslateMessage(&m);  // nothing to translate
    EXPECT_EQ(calls, std::vector<std::string>{"proc 256 65"});
}

TEST_F(WindowEmulationTest, CloseDestroysTheWindowThenSendsDestroy)
{
    MakeWindow();
    EXPECT_EQ(PlatformDefWindowProc(TheWindow, PlatformMsgClose, 0, 0), 0);
    // The order matters: the layer takes its window down first, and only then does the procedure
    // hear the destroy message, number 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy window", "proc 2 0"}));
    EXPECT_FALSE(current->window.WindowAlive(TheWindow));
    calls.clear();
    PlatformMessage m{TheWindow, PlatformMsgKeyDown, 0x41, 0};
    EXPECT_EQ(PlatformDispatchMessage(&m), 0);
    EXPECT_EQ(PlatformDefWindowProc(TheWindow, PlatformMsgClose, 0, 0), 0);
    // Dispatch, default handling and direct sending are each tried on the destroyed window, as
    // each of them must check for itself that it still stands.
    EXPECT_EQ(current->window.SendMessage(TheWindow, PlatformMsgActivate, 1, 0), 0);
    EXPECT_TRUE(calls.empty()) << "a destroyed window hears nothing and is not destroyed twice";
}

TEST_F(WindowEmulationTest, DefaultHandlingPaintsAndIgnoresTheRest)
{
    MakeWindow();
    EXPECT_EQ(PlatformDefWindowProc(TheWindow, PlatformMsgPaint, 0, 0), 0);
    EXPECT_EQ(PlatformDefWindowProc(TheWindow, PlatformMsgActivate, 1, 0), 0);
    EXPECT_EQ(PlatformDefWindowProc(TheWindow, PlatformMsgMouseMove, 0, 0), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"paint background"});
    EXPECT_TRUE(current->window.WindowAlive(TheWindow));
}

TEST_F(WindowEmulationTest, SendGoesPastTheQueue)
{
    MakeWindow();
    PlatformPostMessage(TheWindow, PlatformMsgPaint, 0, 0);
    EXPECT_EQ(current->window.SendMessage(TheWindow, PlatformMsgActivate, PlatformActivateClick, 0),
              0x77);
    // The log holds the activation (message 6, wParam 2) alone: the paint posted earlier neither
    // went first nor was dropped.
    EXPECT_EQ(calls, std::vector<std::string>{"proc 6 2"});
    PlatformMessage m;
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    EXPECT_EQ(m.message, uint32_t(PlatformMsgPaint)) << "the posted message still waits";
}

// ------------------------------------------------------------ wave device ---

struct Notice {
    PlatformWaveDevice device;
    uint32_t message;
    uintptr_t instance;
    WaveHeader* header;
};
std::vector<Notice> notices;

// param1 carries the header's address as an integer. `notices` has no lock, which is enough while
// FinishOldest runs on the test's own thread.
void RecordNotice(PlatformWaveDevice device, uint32_t message, uintptr_t instance, uintptr_t param1,
                  uintptr_t)
{
    notices.push_back(Notice{device, message, instance, reinterpret_cast<WaveHeader*>(param1)});
}

// Logs each buffer by its text, so header->data must end in a zero byte. Both buffer callbacks
// also ask for Oldest, so the emulation must be able to answer that from inside them.
class RecordingWaveLayer : public WaveDeviceLayer {
public:
    uint32_t openResult = WaveResultNoError;
    int opens = 0;
    uint32_t OpenDevice() override
    {
        ++opens;
        return openResult;
    }
    void BufferWriting(const WaveHeader* header) override
    {
        // Not in the queue yet.
        calls.push_back(std::string("writing ") + header->data +
                        (current->wave.Oldest() == nullptr ? " (queue empty)" : ""));
    }
    // Oldest is dereferenced without a check: the buffer just written is in the queue by now and
    // nothing finishes it meanwhile. With a player on another thread that would not hold.
    void BufferQueued(const WaveHeader* header) override
    {
        calls.push_back(std::string("queued ") + header->data + " (oldest " +
                        current->wave.Oldest()->data + ")");
    }
};

class WaveEmulationTest : public EmulationCase {
protected:
    void SetUp() override
    {
        EmulationCase::SetUp();
        calls.clear();
        notices.clear();
    }

    // Flags start at 0, so the header still has to be prepared before it can be written. The
    // length 2 counts one letter and its zero byte.
    static WaveHeader Header(char* data)
    {
        WaveHeader h{};
        h.data = data;
        h.bufferLength = 2;
        return h;
    }

    RecordingWaveLayer layer;
};

TEST_F(WaveEmulationTest, OneDevicePerProgram)
{
    PlatformWaveDevice device = nullptr;
    EXPECT_FALSE(current->wave.IsOpen());
    ASSERT_EQ(current->wave.Open(&layer, &device, RecordNotice, 9), 0u);
    EXPECT_NE(device, nullptr);
    EXPECT_TRUE(current->wave.IsOpen());
    PlatformWaveDevice second = nullptr;
    EXPECT_EQ(current->wave.Open(&layer, &second, RecordNotice, 9), uint32_t(WaveResultAllocated));
    // A refused open leaves the caller's handle as it was.
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(layer.opens, 1) << "the layer's device is not opened twice";
}

TEST_F(WaveEmulationTest, TheLayersRefusalIsPassedOn)
{
    layer.openResult = WaveResultBadDevice;
    PlatformWaveDevice device = nullptr;
    EXPECT_EQ(current->wave.Open(&layer, &device, RecordNotice, 9), 2u);
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(current->wave.IsOpen());
    layer.openResult = WaveResultNoError;
    EXPECT_EQ(current->wave.Open(&layer, &device, RecordNotice, 9), 0u) << "may be tried again";
}

TEST_F(WaveEmulationTest, HeadersArePreparedQueuedAndFinishedInTheOrderWritten)
{
    PlatformWaveDevice device = nullptr;
    ASSERT_EQ(current->wave.Open(&layer, &device, RecordNotice, 0x1234), 0u);
    char a[3] = "a", b[3] = "b";
    WaveHeader ha = Header(a), hb = Header(b);
    hb.flags = WaveHeaderDone;  // left over from an earlier round
    EXPECT_EQ(PlatformWavePrepare(device, &ha), 0u);
    // Preparing sets its flag and nothing else; the in-queue flag comes only with the write.
    EXPECT_EQ(ha.flags, uint32_t(WaveHeaderPrepared));
    EXPECT_EQ(PlatformWavePrepare(device, &hb), 0u);
    EXPECT_EQ(PlatformWaveWrite(device, &ha), 0u);
    EXPECT_EQ(PlatformWaveWrite(device, &hb), 0u);
    EXPECT_EQ(ha.flags, uint32_t(WaveHeaderPrepared | WaveHeaderInQueue));
    EXPECT_EQ(hb.flags, uint32_t(WaveHeaderPrepared | WaveHeaderInQueue)) << "done is cleared";
    EXPECT_EQ(calls, (std::vector<std::string>{"writing a (queue empty)", "queued a (oldest a)",
                                               "writing b", "queued b (oldest a)"}));
    EXPECT_EQ(current->wave.WrittenCount(), 2u);
    EXPECT_EQ(current->wave.Oldest(), &ha);
    EXPECT_TRUE(notices.empty()) << "nothing finishes by itself";
    // A queued header cannot be unprepared, and the refused call leaves its prepared flag set.
    EXPECT_EQ(PlatformWaveUnprepare(device, &ha), uint32_t(WaveResultStillPlaying));
    EXPECT_TRUE(ha.flags & WaveHeaderPrepared);

    ASSERT_TRUE(current->wave.FinishOldest());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].device, device);
    EXPECT_EQ(notices[0].message, uint32_t(WaveMessageDone));
    EXPECT_EQ(notices[0].instance, 0x1234u);
    EXPECT_EQ(notices[0].header, &ha);
    // Finishing swaps the in-queue flag for done and leaves the header prepared, so a buffer has
    // to be unprepared in a step of its own.
    EXPECT_EQ(ha.flags, uint32_t(WaveHeaderPrepared | WaveHeaderDone));
    EXPECT_EQ(current->wave.Oldest(), &hb);
    EXPECT_EQ(PlatformWaveUnprepare(device, &ha), 0u);
    // Unpreparing clears only the prepared flag. Done stays behind, which is how a reused header
    // comes to start like hb above.
    EXPECT_EQ(ha.flags, uint32_t(WaveHeaderDone));

    ASSERT_TRUE(current->wave.FinishOldest());
    EXPECT_EQ(notices.at(1).header, &hb);
    EXPECT_FALSE(current->wave.FinishOldest()) << "nothing left";
    EXPECT_EQ(current->wave.Oldest(), nullptr);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(current->wave.FinishedCount(), 2u);
}

TEST_F(WaveEmulationTest, WritesThatCannotBeTakenAreRefusedWithTheirCodes)
{
    char a[3] = "a";
    WaveHeader h = Header(a);
    PlatformWavePrepare(nullptr, &h);
    EXPECT_EQ(PlatformWaveWrite(nullptr, &h), uint32_t(WaveResultInvalidHandle)) << "not open";
    PlatformWaveDevice device = nullptr;
    ASSERT_EQ(current->wave.Open(&layer, &device, RecordNotice, 1), 0u);
    EXPECT_EQ(PlatformWaveWrite(&h, &h), uint32_t(WaveResultInvalidHandle)) << "another handle";
    // The handle is right this time, so the missing preparation alone decides the code. The checks
    // after it show that a refused write changes no flag, reaches no layer callback and is not
    // counted.
    WaveHeader unprepared = Header(a);
    EXPECT_EQ(PlatformWaveWrite(device, &unprepared), uint32_t(WaveResultUnprepared));
    EXPECT_EQ(unprepared.flags, 0u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(current->wave.WrittenCount(), 0u);
    EXPECT_EQ(current->wave.Oldest(), nullptr);
}

// A notification may use the device: it is called without the lock held.
TEST_F(WaveEmulationTest, TheNotificationMayReachTheDevice)
{
    PlatformWaveDevice device = nullptr;
    static WaveHeader* oldestSeen;
    static uint32_t unprepareResult;
    ASSERT_EQ(current->wave.Open(
                  &layer, &device,
                  [](PlatformWaveDevice d, uint32_t, uintptr_t, uintptr_t h, uintptr_t) {
                      oldestSeen = current->wave.Oldest();
                      unprepareResult = PlatformWaveUnprepare(d, reinterpret_cast<WaveHeader*>(h));
                  },
                  1),
              0u);
    char a[3] = "a";
    WaveHeader h = Header(a);
    PlatformWavePrepare(device, &h);
    PlatformWaveWrite(device, &h);
    // Both start with values the notification has to replace, so the case also fails if it is
    // never called.
    oldestSeen = &h;
    unprepareResult = 99;
    ASSERT_TRUE(current->wave.FinishOldest());
    // The header has left the queue before the notification runs, which is why unpreparing it from
    // there succeeds.
    EXPECT_EQ(oldestSeen, nullptr);
    EXPECT_EQ(unprepareResult, 0u);
}

// A writer that refills each buffer as soon as it is done, as the wave
// output's refill thread does, against a player on another thread.
class QuietWaveLayer : public WaveDeviceLayer {
public:
    uint32_t OpenDevice() override { return WaveResultNoError; }
};

TEST_F(WaveEmulationTest, AWriterAndAPlayerOnTwoThreadsKeepTheOrder)
{
    QuietWaveLayer quiet;
    // These are static so that the notification, a lambda without captures, can reach what it
    // needs. Statics keep their values when the case is run again in one process, hence the resets
    // below.
    static WaveHeader headers[2];
    static char data[2][2] = {{'0', 0}, {'1', 0}};
    static std::atomic<int> doneCount;
    static std::atomic<int> refillsWanted;
    static std::vector<char> played;  // touched only by the player thread
    doneCount = 0;
    refillsWanted = 0;
    played.clear();
    PlatformWaveDevice device = nullptr;
    ASSERT_EQ(current->wave.Open(
                  &quiet, &device,
                  [](PlatformWaveDevice, uint32_t, uintptr_t, uintptr_t h, uintptr_t) {
                      played.push_back(reinterpret_cast<WaveHeader*>(h)->data[0]);
                      ++doneCount;
                      // Comes last on purpose: once this count rises the writer may unprepare and
                      // refill the header, so the notification must be done with it by then.
                      ++refillsWanted;
                  },
                  1),
              0u);
    const int Rounds = 2000;
    // Buffer n uses header n % 2. The flag is clear the first time a header is used, so only
    // refills unprepare, and that succeeds only if the player has really finished the header.
    auto queue = [device](int n) {
        WaveHeader* h = &headers[n % 2];
        if (h->flags & WaveHeaderPrepared) {
            ASSERT_EQ(PlatformWaveUnprepare(device, h), 0u);
        }
        h->data = data[n % 2];
        h->bufferLength = 2;
        PlatformWavePrepare(device, h);
        ASSERT_EQ(PlatformWaveWrite(device, h), 0u);
    };
    // Both headers are queued before the threads start. They finish in the order 0, 1, 0, 1, so
    // the first finish frees header 0 for n = 2, the second header 1 for n = 3, and so on.
    queue(0);
    queue(1);
    std::thread writer([&queue] {
        // Makes Rounds - 2 = 1998 refills, which with the two buffers above gives 2000 writes. The
        // last two finishes leave refillsWanted at 2, with nobody to use it.
        for (int n = 2; n < Rounds; ++n) {
            while (refillsWanted.load() == 0) std::this_thread::yield();
            // Only this thread lowers the count, so a value seen above zero cannot have gone
            // before it is taken.
            --refillsWanted;
            queue(n);
        }
    });
    std::thread player([] {
        while (doneCount.load() < Rounds) {
            // False means the queue is empty because the writer is behind, so the player gives way
            // and tries again until all rounds are done.
            if (!current->wave.FinishOldest()) std::this_thread::yield();
        }
    });
    writer.join();
    player.join();
    // `played` may be read without a lock only because both threads have been joined.
    ASSERT_EQ(played.size(), size_t(Rounds));
    for (int n = 0; n < Rounds; ++n) ASSERT_EQ(played[n], n % 2 ? '1' : '0') << "at " << n;
    EXPECT_EQ(current->wave.WrittenCount(), uint64_t(Rounds));
    EXPECT_EQ(current->wave.FinishedCount(), uint64_t(Rounds));
}

}  // namespace
