// The offline platform: its clock moves only when told, its window activates
// on showing and goes through close and destroy, and its wave device records
// every written buffer and finishes them in order only when its owner says.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/offline/OfflinePlatform.h"

namespace {

// Kept at file scope because the window procedure is a plain function with no test object to write
// to. SetUp empties it, or one case would see the messages of another.
std::vector<uint32_t> procMessages;

intptr_t RecordingProc(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t)
{
    procMessages.push_back(message);
    // An activation adds two entries, the message and then its wParam, so the expected lists hold
    // PlatformActivateActive as an element of its own.
    if (message == PlatformMsgActivate) procMessages.push_back(static_cast<uint32_t>(wParam));
    // The close goes on to the default procedure, which leads to the destroy message the close
    // test expects. The close is recorded before this call, so it stands first in the list even if
    // the destroy arrives during it.
    if (message == PlatformMsgClose) return PlatformDefWindowProc(window, message, 0, 0);
    return 0;
}

// One call of the wave callback. The header is kept as a pointer, so a test can check that it got
// back the very header it wrote and not a copy.
struct Notice {
    PlatformWaveDevice device;
    uint32_t message;
    uintptr_t instance;
    WaveHeader* header;
};
std::vector<Notice> notices;

void RecordNotice(PlatformWaveDevice device, uint32_t message, uintptr_t instance, uintptr_t param1,
                  uintptr_t)
{
    notices.push_back(Notice{device, message, instance, reinterpret_cast<WaveHeader*>(param1)});
}

WaveHeader MakeHeader(char* data, uint32_t length)
{
    // Zeroing the header leaves no flag set, so it starts out neither prepared nor queued. It only
    // points at the caller's data, which must live as long as the header is used.
    WaveHeader h{};
    h.data = data;
    h.bufferLength = length;
    return h;
}

// Every case makes a platform of its own, in its start state, with nothing
// recorded.
class OfflineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        procMessages.clear();
        notices.clear();
    }

    // Held by pointer so that a case can destroy its platform and make another halfway through.
    std::unique_ptr<OfflinePlatform> platform = std::make_unique<OfflinePlatform>();
};
using OfflineClockTest = OfflineTest;
using OfflineWindowTest = OfflineTest;
using OfflineFrameTest = OfflineTest;
using OfflineWaveTest = OfflineTest;
using OfflineThreadsTest = OfflineTest;

}  // namespace

TEST_F(OfflineClockTest, MovesOnlyBySleepsAndTheOwner)
{
    EXPECT_EQ(PlatformTickCount(), 0u);
    PlatformSleep(150);
    EXPECT_EQ(PlatformTickCount(), 150u);
    PlatformSleep(0);  // a yield, no time
    EXPECT_EQ(PlatformTickCount(), 150u);
    platform->AdvanceClock(11);
    EXPECT_EQ(PlatformTickCount(), 161u);
    platform->SetClock(4294967290u);
    PlatformSleep(11);
    // 4294967290 + 11 = 4294967301, less 2^32 is 5.
    EXPECT_EQ(PlatformTickCount(), 5u);  // wraps like a 32-bit millisecond clock
}

TEST_F(OfflineWindowTest, ShowActivatesAndCloseDestroys)
{
    PlatformRegisterWindowClass("SoundWindow", RecordingProc);
    PlatformWindow w = PlatformCreateWindow("SoundWindow", "t", 0, 0, 240, 320, nullptr);
    ASSERT_NE(w, nullptr);
    PlatformShowWindow(w);
    // The create message comes from PlatformCreateWindow, before the window is shown; showing it
    // adds the activation and its wParam.
    EXPECT_EQ(procMessages, (std::vector<uint32_t>{PlatformMsgCreate, PlatformMsgActivate,
                                                   PlatformActivateActive}));
    procMessages.clear();
    PlatformPostMessage(w, PlatformMsgClose, 0, 0);
    // A posted message only waits in the queue; the procedure sees it at the dispatch below.
    ASSERT_TRUE(PlatformPeekMessage());
    PlatformMessage m;
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    PlatformDispatchMessage(&m);
    EXPECT_EQ(procMessages, (std::vector<uint32_t>{PlatformMsgClose, PlatformMsgDestroy}));
    EXPECT_FALSE(PlatformPeekMessage());
    // Messages to the destroyed window no longer reach the procedure.
    PlatformPostMessage(w, 0x0200, 0, 0);
    // The message is still queued and fetched although its window is gone; it is the dispatch that
    // drops it.
    ASSERT_EQ(PlatformGetMessage(&m), 1);
    procMessages.clear();
    PlatformDispatchMessage(&m);
    EXPECT_TRUE(procMessages.empty());
    PlatformPostQuitMessage(3);
    // A return of 0 marks the quit message, which lets a message loop end; the exit code travels
    // in wParam.
    ASSERT_EQ(PlatformGetMessage(&m), 0);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(OfflineWindowTest, TheWindowCarriesItsUserData)
{
    PlatformRegisterWindowClass("SoundWindow", RecordingProc);
    int owner = 0;
    PlatformWindow w = PlatformCreateWindow("SoundWindow", "t", 0, 0, 240, 320, &owner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlatformWindowUserData(w), &owner);
    EXPECT_EQ(PlatformWindowUserData(&owner), nullptr) << "not a window";
}

TEST_F(OfflineWindowTest, OnlyOnePlatformAtATime)
{
    // The fixture's platform is the first one. The death test runs the statement in a child
    // process, so that platform lives on in this one.
    EXPECT_DEATH(OfflinePlatform second, "a second OfflinePlatform");
}

TEST_F(OfflineClockTest, AFreshPlatformStartsAfresh)
{
    PlatformRegisterWindowClass("SoundWindow", RecordingProc);
    PlatformCreateWindow("SoundWindow", "t", 0, 0, 240, 320, nullptr);
    PlatformCreateFrameBuffer();
    platform->SetClock(500);
    PlatformPostQuitMessage(4);
    // The old platform must go before the new one is made. A plain assignment would construct the
    // second while the first still exists, which ends the process.
    platform.reset();
    platform = std::make_unique<OfflinePlatform>();
    EXPECT_EQ(PlatformTickCount(), 0u);
    EXPECT_EQ(platform->FrameMemory(), nullptr);
    EXPECT_EQ(PlatformPeekMessage(), 0) << "the old queue is gone";
    EXPECT_FALSE(platform->WaveIsOpen());
}

TEST_F(OfflineWindowTest, CreationFailureAndNoActivation)
{
    PlatformRegisterWindowClass("SoundWindow", RecordingProc);
    platform->SetWindowCreationFails(true);
    EXPECT_EQ(PlatformCreateWindow("SoundWindow", "t", 0, 0, 240, 320, nullptr), nullptr);
    platform->SetWindowCreationFails(false);
    platform->SetActivateOnShow(false);
    PlatformWindow w = PlatformCreateWindow("SoundWindow", "t", 0, 0, 240, 320, nullptr);
    PlatformShowWindow(w);
    // A single create message for two creation calls: the failed one never reached the procedure,
    // and showing the second window sent no activation.
    EXPECT_EQ(procMessages, std::vector<uint32_t>{PlatformMsgCreate});
}

TEST_F(OfflineFrameTest, PresentationsReachTheHookWithTheFrame)
{
    PlatformRegisterWindowClass("SoundWindow", RecordingProc);
    PlatformWindow w = PlatformCreateWindow("SoundWindow", "t", 0, 0, 240, 320, nullptr);
    uint16_t* frame = PlatformCreateFrameBuffer();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PlatformCreateFrameBuffer(), frame) << "made once";
    for (int i = 0; i < 240 * 320; ++i) ASSERT_EQ(frame[i], 0) << "not black at " << i;
    // The first and the last of the 76800 pixels are marked, so the hook must be given the frame
    // from end to end.
    frame[0] = 0xF800;
    frame[240 * 320 - 1] = 0x001F;
    static std::vector<uint16_t> seen;  // reached from the hook, which captures nothing
    seen.clear();
    platform->SetPresentHook(
        [](const uint16_t* f, void*) {
            seen.push_back(f[0]);
            seen.push_back(f[240 * 320 - 1]);
        },
        nullptr);
    PlatformPresentFrame(w);
    EXPECT_EQ(seen, (std::vector<uint16_t>{0xF800, 0x001F}));
    EXPECT_EQ(platform->PresentCount(), 1u);
    EXPECT_EQ(platform->FrameMemory(), frame);
}

TEST_F(OfflineWaveTest, RecordsBuffersAndFinishesThemInOrderWhenTold)
{
    PlatformWaveDevice device = nullptr;
    // A start other than 0 shows that the open time is read from the clock and not just left at
    // its initial value.
    platform->SetClock(40);
    ASSERT_EQ(PlatformWaveOpen(&device, RecordNotice, 0x1234), 0u);
    EXPECT_TRUE(platform->WaveIsOpen());
    EXPECT_EQ(platform->WaveOpenTime(), 40u);
    char a[4] = {1, 2, 3, 4}, b[2] = {5, 6};
    WaveHeader ha = MakeHeader(a, 4), hb = MakeHeader(b, 2);
    PlatformWavePrepare(device, &ha);
    EXPECT_TRUE(ha.flags & WaveHeaderPrepared);
    EXPECT_EQ(PlatformWaveWrite(device, &ha), 0u);
    PlatformWavePrepare(device, &hb);
    EXPECT_EQ(PlatformWaveWrite(device, &hb), 0u);
    a[0] = 99;  // the device took its copy when the buffer was written
    EXPECT_EQ(platform->WaveWrittenCount(), 2u);
    EXPECT_EQ(platform->WaveWrittenBytes(0, 2), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Asking for more buffers than were written gives just those there are, here the two bytes of
    // the second.
    EXPECT_EQ(platform->WaveWrittenBytes(1, 5), (std::vector<uint8_t>{5, 6}));
    EXPECT_TRUE(notices.empty()) << "nothing finishes by itself";
    EXPECT_EQ(PlatformWaveUnprepare(device, &ha), 33u) << "still queued";

    // Each call finishes the oldest queued buffer, and its notice has been delivered by the time
    // the call returns, so the test can look at it without waiting.
    ASSERT_TRUE(platform->WaveFinishNext());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, WaveMessageDone);
    EXPECT_EQ(notices[0].instance, 0x1234u);
    EXPECT_EQ(notices[0].device, device);
    EXPECT_EQ(notices[0].header, &ha);
    EXPECT_TRUE(ha.flags & WaveHeaderDone);
    EXPECT_FALSE(ha.flags & WaveHeaderInQueue);
    EXPECT_EQ(PlatformWaveUnprepare(device, &ha), 0u);
    EXPECT_FALSE(ha.flags & WaveHeaderPrepared);

    ASSERT_TRUE(platform->WaveFinishNext());
    EXPECT_EQ(notices.at(1).header, &hb);
    // With the queue empty the call returns false and sends no notice, so the count below stays at
    // 2.
    EXPECT_FALSE(platform->WaveFinishNext()) << "nothing left to finish";
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(platform->WaveFinishedCount(), 2u);
    // The wait counts all buffers ever written, finished ones included: 2 is already reached, so
    // no time is needed, while a third never comes and the wait gives up.
    EXPECT_TRUE(platform->WaveWaitWritten(2, 0));
    EXPECT_FALSE(platform->WaveWaitWritten(3, 10));
}

TEST_F(OfflineWaveTest, UnpreparedBuffersAreRefused)
{
    PlatformWaveDevice device = nullptr;
    ASSERT_EQ(PlatformWaveOpen(&device, RecordNotice, 1), 0u);
    char a[2] = {0, 0};
    WaveHeader h = MakeHeader(a, 2);
    // The header was never prepared, so the write returns an error and the buffer is not recorded.
    EXPECT_EQ(PlatformWaveWrite(device, &h), 34u);
    EXPECT_EQ(platform->WaveWrittenCount(), 0u);
}

TEST_F(OfflineWaveTest, OpenCanBeMadeToFail)
{
    platform->SetWaveOpenResult(2);
    PlatformWaveDevice device = nullptr;
    EXPECT_EQ(PlatformWaveOpen(&device, RecordNotice, 1), 2u);
    EXPECT_FALSE(platform->WaveIsOpen());
    // A failed open leaves the caller's device pointer as it was.
    EXPECT_EQ(device, nullptr);
}

TEST_F(OfflineThreadsTest, SemaphoreCountsEveryRelease)
{
    PlatformSemaphore s = PlatformCreateSemaphore();
    ASSERT_NE(s, nullptr);
    PlatformSemaphoreRelease(s);
    PlatformSemaphoreRelease(s);
    // If the second release were lost because nobody was waiting yet, the second wait would never
    // return: a failure here shows as a hang.
    PlatformSemaphoreWait(s);
    PlatformSemaphoreWait(s);  // two releases, two waits that return
    // Static, because the thread's function is a lambda without captures and can reach only static
    // variables and its argument.
    static PlatformSemaphore done;
    done = PlatformCreateSemaphore();
    static int ran = 0;
    static int seven = 7;
    PlatformThread thread = PlatformStartThread(
        [](void* p) {
            ran = *static_cast<int*>(p);
            PlatformSemaphoreRelease(done);
        },
        &seven);
    ASSERT_NE(thread, nullptr);
    // The thread sets ran before it releases, so after this wait the value can be read without a
    // race.
    PlatformSemaphoreWait(done);
    EXPECT_EQ(ran, 7);
    // Joined, the thread has ended; its semaphores can go.
    PlatformJoinThread(thread);
    PlatformDestroySemaphore(done);
    PlatformDestroySemaphore(s);
}
