// The shell's window procedure, start-up order and frame loop: the real
// intro (effects, pictures, player, mixer) over a platform layer of the
// test's own, which scripts the message queue and the clock and records
// every call. What the start-up does between two platform calls is seen in
// the state of the Intro at each call.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "shell/Shell.h"

namespace {

std::vector<std::string> calls;          // every recorded call, in order
std::deque<PlatformMessage> queue;       // pending messages
std::deque<uint32_t> clockScript;        // values PlatformTickCount hands out
std::deque<PlatformMessage> wakeScript;  // what each PlatformWaitMessage brings
bool windowCreationFails = false;
bool activateOnShow = false;
int screenWidth = 1024;
int screenHeight = 768;
int fakeWindowObject;
PlatformWindow const fakeWindow = &fakeWindowObject;
void* windowUserData = nullptr;  // what PlatformCreateWindow was given
PlatformWindowProc windowProc;   // what PlatformRegisterWindowClass was given
Intro* intro = nullptr;          // the case's own, fresh for every case
uint16_t framePixels[PlatformFramePixels];

// The state of the intro at the first presentation and when the sound
// device is opened (the last step of the start-up before its pause).
struct Snapshot {
    bool taken = false;
    bool frameBuffer = false;      // the frame buffer has been made
    int32_t sine64 = 0;            // SineTable[64]
    int32_t starCount = 0;         // TheStarfield.count
    Star firstStar = {};           // TheStarfield.stars[0]
    int fontLit = 0, logoLit = 0;  // non-zero pixels of the two pictures
    int32_t entries = -1;          // sequence entries of the loaded module
};
Snapshot atFirstPresent, atWaveOpen;

Snapshot Take()
{
    Snapshot s;
    s.taken = true;
    const Scene& scene = intro->scene;
    s.frameBuffer = scene.frame.FrameBuffer != nullptr;
    s.sine64 = scene.frame.SineTable[64];
    s.starCount = scene.TheStarfield.count;
    s.firstStar = scene.TheStarfield.stars[0];
    for (Rgb565 p : scene.frame.FontImage) s.fontLit += p != 0;
    for (Rgb565 p : scene.frame.LogoImage) s.logoLit += p != 0;
    s.entries = PlayerEntryCount(&intro->player);
    return s;
}

std::string Hex(uintptr_t v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(v));
    return text;
}

void Log(const std::string& text) { calls.push_back(text); }

PlatformMessage Msg(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
{
    return PlatformMessage{fakeWindow, message, wParam, lParam};
}

void PushQuit(int code)
{
    queue.push_back(PlatformMessage{nullptr, PlatformMsgQuit, static_cast<uintptr_t>(code), 0});
}

size_t CountCalls(const std::string& name)
{
    size_t n = 0;
    for (const std::string& c : calls) n += (c == name);
    return n;
}

size_t CountCallsStarting(const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Index of the first call that starts with `prefix`, or calls.size().
size_t FirstCall(const std::string& prefix)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
    }
    return calls.size();
}

// Frames drawn so far: RenderFrame moves LogoPhase on by one each frame.
int FramesDrawn() { return intro->scene.LogoPhase; }

// The sequence entries of a module, from its header: the sequence's length
// in bytes (big-endian at offset 4) over 13 bytes an entry.
int32_t EntriesOf(const uint8_t* module)
{
    const uint32_t bytes = uint32_t(module[4]) << 24 | uint32_t(module[5]) << 16 |
                           uint32_t(module[6]) << 8 | uint32_t(module[7]);
    return static_cast<int32_t>(bytes / 13);
}

}  // namespace

// ------------------------------------------------ the test's platform ---

int PlatformRegisterWindowClass(const char* className, PlatformWindowProc proc)
{
    Log(std::string("RegisterWindowClass ") + className +
        (proc == MainWindowProc ? " MainWindowProc" : " other"));
    windowProc = proc;
    return 1;
}
int PlatformScreenWidth()
{
    Log("ScreenWidth");
    return screenWidth;
}
int PlatformScreenHeight()
{
    Log("ScreenHeight");
    return screenHeight;
}
PlatformWindow PlatformCreateWindow(const char* className, const char* title, int x, int y,
                                    int outerWidth, int outerHeight, void* userData)
{
    Log(std::string("CreateWindow ") + className + " '" + title + "' " + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(outerWidth) + "x" + std::to_string(outerHeight) +
        (userData == intro ? " intro" : " other"));
    if (windowCreationFails) return nullptr;
    // As on Windows: the creation message comes before the user data is set.
    windowUserData = nullptr;
    windowProc(fakeWindow, PlatformMsgCreate, 0, 0);
    windowUserData = userData;
    return fakeWindow;
}
void* PlatformWindowUserData(PlatformWindow window)
{
    return window == fakeWindow ? windowUserData : nullptr;
}
void PlatformShowWindow(PlatformWindow window)
{
    Log(window == fakeWindow ? "ShowWindow" : "ShowWindow other");
    if (activateOnShow) windowProc(window, PlatformMsgActivate, PlatformActivateActive, 0);
}
void PlatformUpdateWindow(PlatformWindow window)
{
    Log(window == fakeWindow ? "UpdateWindow" : "UpdateWindow other");
}
int PlatformPeekMessage()
{
    Log("Peek");
    return queue.empty() ? 0 : 1;
}
int PlatformGetMessage(PlatformMessage* msg)
{
    if (queue.empty()) {
        ADD_FAILURE() << "GetMessage with nothing pending would block";
        PushQuit(99);
    }
    *msg = queue.front();
    queue.pop_front();
    Log("Get " + Hex(msg->message));
    return msg->message == PlatformMsgQuit ? 0 : 1;
}
void PlatformTranslateMessage(const PlatformMessage* msg) { Log("Translate " + Hex(msg->message)); }
intptr_t PlatformDispatchMessage(const PlatformMessage* msg)
{
    Log("Dispatch " + Hex(msg->message));
    return MainWindowProc(msg->window, msg->message, msg->wParam, msg->lParam);
}
void PlatformWaitMessage()
{
    Log("Wait");
    if (wakeScript.empty()) {
        PushQuit(0);
    } else {
        queue.push_back(wakeScript.front());
        wakeScript.pop_front();
    }
}
void PlatformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Log("Post " + Hex(message) + " " + Hex(wParam) + " " + Hex(static_cast<uintptr_t>(lParam)) +
        (window == fakeWindow ? "" : " other window"));
    queue.push_back(PlatformMessage{window, message, wParam, lParam});
}
void PlatformPostQuitMessage(int exitCode)
{
    Log("PostQuit " + std::to_string(exitCode));
    PushQuit(exitCode);
}
intptr_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uintptr_t, intptr_t)
{
    Log("Default " + Hex(message));
    if (message == PlatformMsgClose) MainWindowProc(window, PlatformMsgDestroy, 0, 0);
    return 0x55;  // a value of the default handling's own
}
uint32_t PlatformTickCount()
{
    Log("Tick");
    if (clockScript.empty()) {
        ADD_FAILURE() << "the clock was read more often than scripted";
        PushQuit(98);
        return 0;
    }
    uint32_t now = clockScript.front();
    clockScript.pop_front();
    if (clockScript.empty()) PushQuit(0);  // the script is over: end the loop
    return now;
}
void PlatformSleep(uint32_t ms)
{
    // The mixer yields (a sleep of 0) between slices of its work.
    if (ms != 0) Log("Sleep " + std::to_string(ms));
}
void PlatformIdleUntil(uint32_t dueTick) { Log("IdleUntil " + std::to_string(dueTick)); }
uint16_t* PlatformCreateFrameBuffer()
{
    Log("CreateFrameBuffer");
    return framePixels;
}
void PlatformPresentFrame(PlatformWindow window)
{
    // Each presentation tells how many frames had been drawn by then.
    Log(std::string(window == fakeWindow ? "PresentFrame" : "PresentFrame other") + " after " +
        std::to_string(FramesDrawn()));
    if (!atFirstPresent.taken) atFirstPresent = Take();
}
// No sound device: the start-up goes on without sound, as it does on a
// machine that has none.
uint32_t PlatformWaveOpen(PlatformWaveDevice*, WaveDeviceCallback, uintptr_t)
{
    Log("WaveOpen");
    atWaveOpen = Take();
    return WaveResultBadDevice;
}
uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader*)
{
    Log("WavePrepare");
    return WaveResultInvalidHandle;
}
uint32_t PlatformWaveWrite(PlatformWaveDevice, WaveHeader*)
{
    Log("WaveWrite");
    return WaveResultInvalidHandle;
}
uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader*)
{
    Log("WaveUnprepare");
    return WaveResultInvalidHandle;
}
uint32_t PlatformWaveReset(PlatformWaveDevice)
{
    Log("WaveReset");
    return WaveResultInvalidHandle;
}
uint32_t PlatformWaveClose(PlatformWaveDevice)
{
    Log("WaveClose");
    return WaveResultInvalidHandle;
}
PlatformSemaphore PlatformCreateSemaphore()
{
    Log("CreateSemaphore");
    return nullptr;
}
void PlatformSemaphoreRelease(PlatformSemaphore) { Log("SemaphoreRelease"); }
void PlatformSemaphoreWait(PlatformSemaphore) { Log("SemaphoreWait"); }
void PlatformDestroySemaphore(PlatformSemaphore) { Log("DestroySemaphore"); }
PlatformThread PlatformStartThread(void (*)(void*), void*)
{
    Log("StartThread");
    return nullptr;
}
void PlatformJoinThread(PlatformThread) { Log("JoinThread"); }

// -------------------------------------------------------------- tests ---

namespace {

// Every case starts with an Intro of its own, nothing recorded, nothing
// queued or scripted and the fake screen and window as they begin.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intro = ownIntro.get();
        calls.clear();
        queue.clear();
        clockScript.clear();
        wakeScript.clear();
        windowCreationFails = false;
        activateOnShow = false;
        screenWidth = 1024;
        screenHeight = 768;
        windowUserData = intro;  // for the cases that call the procedure directly
        windowProc = MainWindowProc;
        atFirstPresent = Snapshot();
        atWaveOpen = Snapshot();
    }
    void TearDown() override
    {
        intro = nullptr;
        // The intro's player gives back what it took.
        PlayerEnd(&ownIntro->player);
    }

    std::unique_ptr<Intro> ownIntro = std::make_unique<Intro>();
};
using StartUpTest = ShellTest;
using WindowProcTest = ShellTest;
using FrameLoopTest = ShellTest;

TEST_F(StartUpTest, RunsEveryStepInOrderAndEndsWithTheQuitCode)
{
    activateOnShow = true;
    clockScript = {1000};  // one idle pass draws the first frame, then the script ends
    int code = IntroMain(intro, nullptr);
    EXPECT_EQ(code, 0);
    const std::vector<std::string> expected = {
        "RegisterWindowClass SoundWindow MainWindowProc",
        "ScreenHeight",
        "ScreenWidth",
        "CreateWindow SoundWindow 'Ornavel 2oo1' 392 224 240x320 intro",
        "ShowWindow",
        "UpdateWindow",
        "CreateFrameBuffer",
        "PresentFrame after 0",
        // sine table, starfield, pictures, player and module: no platform
        // calls; then PlayerStart opens the sound device
        "WaveOpen",
        "Sleep 150",
        // the frame loop: nothing pending, active, 1000 - 0 > 10: a frame
        "Peek",
        "Tick",
        "PresentFrame after 1",
        "Peek",
        "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(intro->MainWindow, fakeWindow);
    EXPECT_EQ(intro->WindowActive, 1);
    EXPECT_EQ(intro->LastFrameTime, 1000u);
}

TEST_F(StartUpTest, EachStepHasRunBeforeTheNextPlatformCall)
{
    clockScript = {};
    IntroMain(intro, nullptr);

    // The first presentation shows the new frame buffer before anything is
    // drawn with or into it.
    ASSERT_TRUE(atFirstPresent.taken);
    EXPECT_TRUE(atFirstPresent.frameBuffer);
    EXPECT_EQ(atFirstPresent.sine64, 0);
    EXPECT_EQ(atFirstPresent.starCount, 0);
    EXPECT_EQ(atFirstPresent.fontLit, 0);
    EXPECT_EQ(atFirstPresent.logoLit, 0);
    EXPECT_EQ(atFirstPresent.entries, 0) << "no module before the player is set up";

    // By the time PlayerStart opens the device everything else is in place:
    // entry 64 of the table is 79; 400 stars, the first from the
    // generator's first results 41, 18467, 6334 (41 % 238 - 119,
    // 18467 % 300 - 150, 6334 % 255); both pictures; the built-in module.
    ASSERT_TRUE(atWaveOpen.taken);
    EXPECT_EQ(atWaveOpen.sine64, 79);
    EXPECT_EQ(atWaveOpen.starCount, 400);
    EXPECT_EQ(atWaveOpen.firstStar.x, -78);
    EXPECT_EQ(atWaveOpen.firstStar.y, 17);
    EXPECT_EQ(atWaveOpen.firstStar.z, 214);
    EXPECT_GT(atWaveOpen.fontLit, 0);
    EXPECT_GT(atWaveOpen.logoLit, 0);
    EXPECT_EQ(atWaveOpen.entries, EntriesOf(ModuleImage));
}

TEST_F(StartUpTest, LoadsAChosenModuleInPlaceOfTheBuiltInOne)
{
    std::ifstream in(ORNAVEL_SOURCE_DIR "/fuzz/corpus/module/small13.fc", std::ios::binary);
    const std::vector<uint8_t> chosen((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    ASSERT_GT(chosen.size(), 8u);
    ASSERT_NE(EntriesOf(chosen.data()), EntriesOf(ModuleImage)) << "the two must differ";
    SetIntroModule(intro, chosen.data(), chosen.size());
    clockScript = {};
    IntroMain(intro, nullptr);
    EXPECT_EQ(atWaveOpen.entries, EntriesOf(chosen.data()));

    // Null puts the built-in module back.
    Intro other{};
    intro = &other;
    windowUserData = nullptr;
    SetIntroModule(&other, chosen.data(), chosen.size());
    SetIntroModule(&other, nullptr, 0);
    atWaveOpen = Snapshot();
    IntroMain(&other, nullptr);
    EXPECT_EQ(atWaveOpen.entries, EntriesOf(ModuleImage));
    PlayerEnd(&other.player);
    intro = ownIntro.get();
}

TEST_F(StartUpTest, WindowFailureReturnsOneAndSetsNothingUp)
{
    windowCreationFails = true;
    int code = IntroMain(intro, nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().compare(0, 12, "CreateWindow"), 0) << calls.back();
    EXPECT_EQ(FirstCall("ShowWindow"), calls.size());
    EXPECT_EQ(FirstCall("CreateFrameBuffer"), calls.size());
    EXPECT_EQ(FirstCall("WaveOpen"), calls.size());
    EXPECT_EQ(intro->MainWindow, nullptr);
    EXPECT_EQ(intro->scene.TheStarfield.count, 0);
}

TEST_F(StartUpTest, WindowIsCentredWithTruncatingDivision)
{
    struct Case {
        int width, height;
        const char* expected;
    };
    // x = (width - 240) / 2, y = (height - 320) / 2, truncated toward zero.
    const Case cases[] = {
        {1024, 768, "CreateWindow SoundWindow 'Ornavel 2oo1' 392 224 240x320 intro"},
        {641, 481, "CreateWindow SoundWindow 'Ornavel 2oo1' 200 80 240x320 intro"},
        {240, 320, "CreateWindow SoundWindow 'Ornavel 2oo1' 0 0 240x320 intro"},
        {101, 199, "CreateWindow SoundWindow 'Ornavel 2oo1' -69 -60 240x320 intro"},
    };
    for (const Case& c : cases) {
        calls.clear();
        screenWidth = c.width;
        screenHeight = c.height;
        ASSERT_EQ(CreateMainWindow(intro, nullptr), fakeWindow);
        EXPECT_EQ(calls.at(FirstCall("CreateWindow")), c.expected);
    }
}

TEST_F(StartUpTest, ActivationDuringShowCountsBeforeTheStartUpRuns)
{
    activateOnShow = true;
    CreateMainWindow(intro, nullptr);
    EXPECT_EQ(intro->WindowActive, 1);
    EXPECT_EQ(intro->MainWindow, fakeWindow);
    EXPECT_EQ(CountCalls("CreateFrameBuffer"), 0u);
}

TEST_F(WindowProcTest, ActivationCodesLookOnlyAtTheLowWord)
{
    struct Case {
        uintptr_t wParam;
        int32_t before;
        int32_t after;
    };
    const Case cases[] = {
        {0, 1, 0},          {1, 0, 1},          {2, 0, 1},
        {0x00010001, 0, 1},                                          // active though minimised
        {0x00010002, 0, 1}, {0xFFFF0002, 0, 1}, {0x00010000, 1, 0},  // inactive and minimised
        {3, 1, 0},  // anything else counts as inactive
        {0x10001, 1, 1},
    };
    for (const Case& c : cases) {
        calls.clear();
        intro->WindowActive = c.before;
        EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgActivate, c.wParam, 0), 0);
        EXPECT_EQ(intro->WindowActive, c.after) << "wParam " << Hex(c.wParam);
        EXPECT_TRUE(calls.empty()) << "activation is not passed on";
    }
}

TEST_F(WindowProcTest, ActivationReachesTheIntroOfTheWindowOnly)
{
    Intro other{};
    windowUserData = &other;
    EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgActivate, PlatformActivateActive, 0), 0);
    EXPECT_EQ(other.WindowActive, 1);
    EXPECT_EQ(intro->WindowActive, 0);

    // A window without an Intro (still being created) only answers.
    windowUserData = nullptr;
    EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgActivate, PlatformActivateActive, 0), 0);
    EXPECT_EQ(intro->WindowActive, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(WindowProcTest, EscapePostsCloseOtherKeysDoNothing)
{
    struct Case {
        uintptr_t key;
        bool closes;
    };
    const Case cases[] = {
        {0x1B, true}, {0x0D, false}, {0x20, false}, {0x51, false}, {0x11B, false}, {0x1A, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        queue.clear();
        EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgKeyDown, c.key, 0x10001), 0);
        if (c.closes) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], "Post 0x10 0 0");
        } else {
            EXPECT_TRUE(calls.empty()) << "key " << Hex(c.key);
        }
    }
}

TEST_F(WindowProcTest, CreateAndDestroy)
{
    EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgCreate, 0, 0), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgDestroy, 0, 0), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"PostQuit 0"});
}

TEST_F(WindowProcTest, OtherMessagesGoToTheDefaultHandling)
{
    EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgPaint, 0, 0), 0x55);
    EXPECT_EQ(MainWindowProc(fakeWindow, 0x0200, 0, 0), 0x55);
    EXPECT_EQ(calls, (std::vector<std::string>{"Default 0xf", "Default 0x200"}));
}

// The frame loop's cases draw into a frame buffer of their own.
class FrameLoopCase : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        intro->scene.frame.FrameBuffer = framePixels;
    }
};
using FrameLoopPacingTest = FrameLoopCase;

TEST_F(FrameLoopPacingTest, DrawsOnlyWhenMoreThanTenMillisecondsHavePassed)
{
    struct Case {
        uint32_t last;
        uint32_t now;
        bool draws;
    };
    const Case cases[] = {
        {4294967290u, 5, true},   // the clock wrapped: 11 ms
        {4294967295u, 9, false},  // wrapped: exactly 10 ms
        {100, 110, false},        // exactly 10 ms
        {100, 111, true},         // 11 ms
        {0, 10, false},          {0, 11, true},
        {500, 500, false},       {500, 499, true},  // a clock that went back is 4294967295 ms ahead
    };
    for (const Case& c : cases) {
        calls.clear();
        queue.clear();
        intro->scene.LogoPhase = 0;
        intro->WindowActive = 1;
        intro->LastFrameTime = c.last;
        clockScript = {c.now};
        EXPECT_EQ(RunFrameLoop(intro, fakeWindow), 0);
        EXPECT_EQ(FramesDrawn(), c.draws ? 1 : 0) << c.last << " -> " << c.now;
        EXPECT_EQ(CountCallsStarting("PresentFrame"), c.draws ? 1u : 0u);
        EXPECT_EQ(intro->LastFrameTime, c.draws ? c.now : c.last);
        // The frame is drawn before it is presented.
        if (c.draws) {
            EXPECT_EQ(CountCalls("PresentFrame after 1"), 1u);
        }
    }
}

TEST_F(FrameLoopPacingTest, PacesFrameStartsWithoutCatchingUp)
{
    intro->WindowActive = 1;
    // 11: frame; 21: only 10 since 11; 22: frame; 100: one frame, however
    // many were missed; 105: no; 111: frame; 121: no.
    clockScript = {11, 21, 22, 100, 105, 111, 121};
    RunFrameLoop(intro, fakeWindow);
    EXPECT_EQ(FramesDrawn(), 4);
    EXPECT_EQ(intro->LastFrameTime, 111u);
    // A pass without a frame waits for the next one to fall due: 11 ms after
    // the last frame's start.
    const std::vector<std::string> expectedTail = {
        "Peek", "Tick",     "PresentFrame after 1",  // 11
        "Peek", "Tick",     "IdleUntil 22",          // 21
        "Peek", "Tick",     "PresentFrame after 2",  // 22
        "Peek", "Tick",     "PresentFrame after 3",  // 100
        "Peek", "Tick",     "IdleUntil 111",         // 105
        "Peek", "Tick",     "PresentFrame after 4",  // 111
        "Peek", "Tick",     "IdleUntil 122",         // 121
        "Peek", "Get 0x12",
    };
    EXPECT_EQ(calls, expectedTail);
    EXPECT_EQ(FirstCall("Sleep"), calls.size()) << "the active loop never sleeps";
    EXPECT_EQ(FirstCall("Wait"), calls.size()) << "the active loop never blocks";
}

// The tick handed to the wait is the first at which more than 10 ms have
// passed since the last frame's start, across the clock's wrap too.
TEST_F(FrameLoopPacingTest, WaitsForTheTickAtWhichTheNextFrameFallsDue)
{
    intro->WindowActive = 1;
    intro->LastFrameTime = 4294967290u;
    // 4294967295 and 0 (the clock wrapped): 5 and 6 ms, not due; 5: frame
    // (11 ms); 6 and 15: not due; 16: frame; 17: not due (the script ends).
    clockScript = {4294967295u, 0, 5, 6, 15, 16, 17};
    RunFrameLoop(intro, fakeWindow);
    EXPECT_EQ(CountCallsStarting("PresentFrame"), 2u);
    EXPECT_EQ(intro->LastFrameTime, 16u);
    std::vector<std::string> waits;
    for (const std::string& call : calls)
        if (call.rfind("IdleUntil", 0) == 0) waits.push_back(call);
    EXPECT_EQ(waits, (std::vector<std::string>{"IdleUntil 5", "IdleUntil 5", "IdleUntil 16",
                                               "IdleUntil 16", "IdleUntil 27"}));
}

TEST_F(FrameLoopPacingTest, EveryPendingMessageIsHandledBeforeAFrameOnePerPass)
{
    intro->WindowActive = 1;
    queue = {Msg(0x0200), Msg(0x0200), Msg(0x0200)};
    clockScript = {50};
    RunFrameLoop(intro, fakeWindow);
    const std::vector<std::string> expected = {
        "Peek", "Get 0x200", "Translate 0x200",      "Dispatch 0x200", "Default 0x200",
        "Peek", "Get 0x200", "Translate 0x200",      "Dispatch 0x200", "Default 0x200",
        "Peek", "Get 0x200", "Translate 0x200",      "Dispatch 0x200", "Default 0x200",
        "Peek", "Tick",      "PresentFrame after 1", "Peek",           "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameLoopPacingTest, InactiveWindowBlocksUntilActivated)
{
    intro->WindowActive = 0;
    wakeScript = {Msg(0x0200), Msg(PlatformMsgActivate, 0x00010002)};
    clockScript = {700};
    RunFrameLoop(intro, fakeWindow);
    const std::vector<std::string> expected = {
        "Peek",
        "Wait",
        "Peek",
        "Get 0x200",
        "Translate 0x200",
        "Dispatch 0x200",
        "Default 0x200",
        "Peek",
        "Wait",
        "Peek",
        "Get 0x6",
        "Translate 0x6",
        "Dispatch 0x6",
        "Peek",
        "Tick",
        "PresentFrame after 1",
        "Peek",
        "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameLoopPacingTest, DeactivationStopsFrames)
{
    intro->WindowActive = 1;
    queue = {Msg(PlatformMsgActivate, 0)};
    // Inactive: no clock reads, no frames; the empty wake script ends the loop.
    RunFrameLoop(intro, fakeWindow);
    EXPECT_EQ(intro->WindowActive, 0);
    EXPECT_EQ(CountCalls("Tick"), 0u);
    EXPECT_EQ(FramesDrawn(), 0);
    EXPECT_EQ(CountCalls("Wait"), 1u);
}

TEST_F(FrameLoopPacingTest, EscapeEndsTheLoopThroughCloseAndDestroy)
{
    intro->WindowActive = 1;
    queue = {Msg(PlatformMsgKeyDown, 0x1B)};
    int code = RunFrameLoop(intro, fakeWindow);
    EXPECT_EQ(code, 0);
    const std::vector<std::string> expected = {
        "Peek",       "Get 0x100", "Translate 0x100", "Dispatch 0x100", "Post 0x10 0 0",
        "Peek",       "Get 0x10",  "Translate 0x10",  "Dispatch 0x10",  "Default 0x10",
        "PostQuit 0", "Peek",      "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameLoopTest, ReturnsTheQuitMessagesCode)
{
    PushQuit(7);
    EXPECT_EQ(RunFrameLoop(intro, fakeWindow), 7);
}

TEST_F(FrameLoopTest, WithoutAFrameBufferFramesArePresentedButNothingIsDrawn)
{
    intro->WindowActive = 1;
    clockScript = {20};
    RunFrameLoop(intro, fakeWindow);
    EXPECT_EQ(FramesDrawn(), 0);
    EXPECT_EQ(CountCalls("PresentFrame after 0"), 1u);
    EXPECT_EQ(intro->LastFrameTime, 20u);
}

}  // namespace
