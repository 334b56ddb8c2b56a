// The shell's window procedure, start-up order and frame loop, over a fake
// platform (scripted message queue and clock, every call recorded) and fake
// subsystems that only record that they were called.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "effects/Effects.h"
#include "effects/Starfield.h"
#include "frame/FrameBuffer.h"
#include "frame/Images.h"
#include "frame/SineTable.h"
#include "image/GifDecoder.h"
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
std::vector<uint32_t> lastFrameTimeAtRender;  // LastFrameTime seen by each RenderFrame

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

// Index of the first call that starts with `prefix`, or calls.size().
size_t FirstCall(const std::string& prefix)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
    }
    return calls.size();
}

}  // namespace

// ------------------------------------------------------ fake platform ---

int PlatformRegisterWindowClass(const char* className, PlatformWindowProc proc)
{
    Log(std::string("RegisterWindowClass ") + className +
        (proc == MainWindowProc ? " MainWindowProc" : " other"));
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
                                    int outerWidth, int outerHeight)
{
    Log(std::string("CreateWindow ") + className + " '" + title + "' " + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(outerWidth) + "x" + std::to_string(outerHeight));
    if (windowCreationFails) return nullptr;
    MainWindowProc(fakeWindow, PlatformMsgCreate, 0, 0);
    return fakeWindow;
}
void PlatformShowWindow(PlatformWindow window)
{
    Log(window == fakeWindow ? "ShowWindow" : "ShowWindow other");
    if (activateOnShow) MainWindowProc(window, PlatformMsgActivate, PlatformActivateActive, 0);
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
void PlatformSleep(uint32_t ms) { Log("Sleep " + std::to_string(ms)); }
void PlatformIdleUntil(uint32_t dueTick) { Log("IdleUntil " + std::to_string(dueTick)); }
uint16_t* PlatformCreateFrameBuffer() { return nullptr; }
void PlatformPresentFrame(PlatformWindow) {}
uint32_t PlatformWaveOpen(PlatformWaveDevice*, WaveDeviceCallback, uintptr_t) { return 2; }
uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveWrite(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader*) { return 0; }
PlatformSemaphore PlatformCreateSemaphore() { return nullptr; }
void PlatformSemaphoreRelease(PlatformSemaphore) {}
void PlatformSemaphoreWait(PlatformSemaphore) {}
int PlatformStartThread(void (*)(void*), void*) { return 0; }

// ---------------------------------------------------- fake subsystems ---

const uint8_t ModuleImage[] = {'S', 'M', 'O', 'D'};
const size_t ModuleImageSize = 24480;
const uint8_t FontPicture[] = {'G', 'I', 'F', '8', '7', 'a', 'f'};
const size_t FontPictureSize = sizeof FontPicture;
const uint8_t LogoPicture[] = {'G', 'I', 'F', '8', '7', 'a', 'l'};
const size_t LogoPictureSize = sizeof LogoPicture;
const char FontCharset[] = " ";
const char ScrollText[] = " |";

Rgb565* FrameBuffer = nullptr;
Rgb565 FontImage[FontImageWidth * FontImageHeight];
Rgb565 LogoImage[LogoImageWidth * LogoImageHeight];
int32_t SineTable[256];
Starfield TheStarfield;

void CreateFrameBuffer() { Log("CreateFrameBuffer"); }
void ClearFrame(Rgb565) { Log("ClearFrame"); }
void PresentFrame(PlatformWindow window)
{
    Log(window == fakeWindow ? "PresentFrame" : "PresentFrame other");
}
void FillSineTable() { Log("FillSineTable"); }
void Starfield::StarfieldInit(int width, int height)
{
    Log("StarfieldInit " + std::to_string(width) + " " + std::to_string(height) +
        (this == &TheStarfield ? "" : " other"));
}
void Starfield::StarfieldDraw(Rgb565*, int) { Log("StarfieldDraw"); }
GifDecoder::GifDecoder() {}
GifDecoder::~GifDecoder() {}
int GifDecoder::Decode(const uint8_t* gif, Rgb565* output)
{
    std::string what = gif == FontPicture ? "font" : gif == LogoPicture ? "logo" : "other";
    std::string into = output == FontImage   ? "FontImage"
                       : output == LogoImage ? "LogoImage"
                                             : "other";
    Log("Decode " + what + " " + into);
    return 1;
}
void PlayerInit() { Log("PlayerInit"); }
int PlayerLoadModule(const uint8_t*)
{
    Log("PlayerLoadModule");
    return 0;
}
int CheckModuleImage(const uint8_t*, size_t, ModuleProblem*) { return 0; }
int PlayerLoadModuleChecked(const uint8_t* module, size_t size, ModuleProblem*)
{
    Log(std::string("PlayerLoadModuleChecked ") +
        (module == ModuleImage ? "ModuleImage " : "other ") + std::to_string(size));
    return 0;
}
void PlayerStart() { Log("PlayerStart"); }
int PlayerTick() { return 1; }
void RenderFrame()
{
    Log("RenderFrame");
    lastFrameTimeAtRender.push_back(LastFrameTime);
}

// -------------------------------------------------------------- tests ---

namespace {

// Every case starts from the shell's start state, with nothing recorded,
// nothing queued or scripted and the fake screen and window as they begin.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellResetForTests();
        calls.clear();
        queue.clear();
        clockScript.clear();
        wakeScript.clear();
        windowCreationFails = false;
        activateOnShow = false;
        screenWidth = 1024;
        screenHeight = 768;
        lastFrameTimeAtRender.clear();
    }
};
using StartUpTest = ShellTest;
using WindowProcTest = ShellTest;
using FrameLoopTest = ShellTest;

}  // namespace

TEST_F(StartUpTest, RunsEveryStepInOrderAndEndsWithTheQuitCode)
{
    activateOnShow = true;
    clockScript = {1000};  // one idle pass draws the first frame, then the script ends
    int code = IntroMain(nullptr);
    EXPECT_EQ(code, 0);
    const std::vector<std::string> expected = {
        "RegisterWindowClass SoundWindow MainWindowProc",
        "ScreenHeight",
        "ScreenWidth",
        "CreateWindow SoundWindow 'Ornavel 2oo1' 392 224 240x320",
        "ShowWindow",
        "UpdateWindow",
        "CreateFrameBuffer",
        "PresentFrame",
        "FillSineTable",
        "StarfieldInit 238 300",
        "Decode font FontImage",
        "Decode logo LogoImage",
        "PlayerInit",
        "PlayerLoadModuleChecked ModuleImage 24480",
        "PlayerStart",
        "Sleep 150",
        // the frame loop: nothing pending, active, 1000 - 0 > 10: a frame
        "Peek",
        "Tick",
        "RenderFrame",
        "PresentFrame",
        "Peek",
        "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(MainWindow, fakeWindow);
    EXPECT_EQ(WindowActive, 1);
    EXPECT_EQ(LastFrameTime, 1000u);
}

TEST_F(StartUpTest, LoadsAChosenModuleInPlaceOfTheBuiltInOneAtTheSameStep)
{
    const uint8_t chosen[7] = {'S', 'M', 'O', 'D', 0, 0, 0};
    SetIntroModule(chosen, sizeof chosen);
    clockScript = {};
    IntroMain(nullptr);
    SetIntroModule(nullptr, 0);
    // Only the module changes: the same step, between PlayerInit and PlayerStart.
    size_t load = FirstCall("PlayerLoadModuleChecked");
    ASSERT_LT(load, calls.size());
    EXPECT_EQ(calls[load], "PlayerLoadModuleChecked other 7");
    EXPECT_EQ(calls.at(load - 1), "PlayerInit");
    EXPECT_EQ(calls.at(load + 1), "PlayerStart");
    EXPECT_EQ(CountCalls("PlayerLoadModuleChecked other 7"), 1u);

    // Null puts the built-in module back.
    calls.clear();
    IntroMain(nullptr);
    EXPECT_EQ(calls.at(FirstCall("PlayerLoadModuleChecked")),
              "PlayerLoadModuleChecked ModuleImage 24480");
}

TEST_F(StartUpTest, WindowFailureReturnsOneAndSetsNothingUp)
{
    windowCreationFails = true;
    int code = IntroMain(nullptr);
    EXPECT_EQ(code, 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().compare(0, 12, "CreateWindow"), 0) << calls.back();
    EXPECT_EQ(FirstCall("ShowWindow"), calls.size());
    EXPECT_EQ(FirstCall("CreateFrameBuffer"), calls.size());
    EXPECT_EQ(FirstCall("PlayerInit"), calls.size());
    EXPECT_EQ(MainWindow, nullptr);
}

TEST_F(StartUpTest, WindowIsCentredWithTruncatingDivision)
{
    struct Case {
        int width, height;
        const char* expected;
    };
    // x = (width - 240) / 2, y = (height - 320) / 2, truncated toward zero.
    const Case cases[] = {
        {1024, 768, "CreateWindow SoundWindow 'Ornavel 2oo1' 392 224 240x320"},
        {641, 481, "CreateWindow SoundWindow 'Ornavel 2oo1' 200 80 240x320"},
        {240, 320, "CreateWindow SoundWindow 'Ornavel 2oo1' 0 0 240x320"},
        {101, 199, "CreateWindow SoundWindow 'Ornavel 2oo1' -69 -60 240x320"},
    };
    for (const Case& c : cases) {
        calls.clear();
        screenWidth = c.width;
        screenHeight = c.height;
        ASSERT_EQ(CreateMainWindow(nullptr), fakeWindow);
        EXPECT_EQ(calls.at(FirstCall("CreateWindow")), c.expected);
    }
}

TEST_F(StartUpTest, ActivationDuringShowCountsBeforeTheStartUpRuns)
{
    activateOnShow = true;
    CreateMainWindow(nullptr);
    EXPECT_EQ(WindowActive, 1);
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
        WindowActive = c.before;
        EXPECT_EQ(MainWindowProc(fakeWindow, PlatformMsgActivate, c.wParam, 0), 0);
        EXPECT_EQ(WindowActive, c.after) << "wParam " << Hex(c.wParam);
        EXPECT_TRUE(calls.empty()) << "activation is not passed on";
    }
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

TEST_F(FrameLoopTest, DrawsOnlyWhenMoreThanTenMillisecondsHavePassed)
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
        lastFrameTimeAtRender.clear();
        WindowActive = 1;
        LastFrameTime = c.last;
        clockScript = {c.now};
        EXPECT_EQ(RunFrameLoop(fakeWindow), 0);
        EXPECT_EQ(CountCalls("RenderFrame"), c.draws ? 1u : 0u) << c.last << " -> " << c.now;
        EXPECT_EQ(CountCalls("PresentFrame"), c.draws ? 1u : 0u);
        EXPECT_EQ(LastFrameTime, c.draws ? c.now : c.last);
        if (c.draws) {
            // The frame's start time is recorded before drawing.
            ASSERT_EQ(lastFrameTimeAtRender.size(), 1u);
            EXPECT_EQ(lastFrameTimeAtRender[0], c.now);
            EXPECT_LT(FirstCall("RenderFrame"), FirstCall("PresentFrame"));
        }
    }
}

TEST_F(FrameLoopTest, PacesFrameStartsWithoutCatchingUp)
{
    WindowActive = 1;
    // 11: frame; 21: only 10 since 11; 22: frame; 100: one frame, however
    // many were missed; 105: no; 111: frame; 121: no.
    clockScript = {11, 21, 22, 100, 105, 111, 121};
    RunFrameLoop(fakeWindow);
    EXPECT_EQ(lastFrameTimeAtRender, (std::vector<uint32_t>{11, 22, 100, 111}));
    EXPECT_EQ(CountCalls("Sleep 0"), 0u);
    EXPECT_EQ(FirstCall("Sleep"), calls.size()) << "the active loop never sleeps";
    EXPECT_EQ(FirstCall("Wait"), calls.size()) << "the active loop never blocks";
}

// A pass that finds no message and no frame due hands the platform the tick
// at which the next frame falls due: 11 ms after the last one's start, the
// first tick at which more than 10 ms have passed.
TEST_F(FrameLoopTest, WaitsForTheNextFrameWhenNothingIsToBeDone)
{
    WindowActive = 1;
    LastFrameTime = 4294967290u;
    // 4294967295 and 0 (the clock wrapped): 5 and 6 ms, not due; 5: frame
    // (11 ms); 6 and 15: not due; 16: frame; 17: not due (the script ends).
    clockScript = {4294967295u, 0, 5, 6, 15, 16, 17};
    RunFrameLoop(fakeWindow);
    EXPECT_EQ(lastFrameTimeAtRender, (std::vector<uint32_t>{5, 16}));
    std::vector<std::string> waits;
    for (const std::string& call : calls)
        if (call.rfind("IdleUntil", 0) == 0) waits.push_back(call);
    EXPECT_EQ(waits, (std::vector<std::string>{"IdleUntil 5", "IdleUntil 5", "IdleUntil 16",
                                               "IdleUntil 16", "IdleUntil 27"}));
    // Each wait follows the clock read that found the frame not yet due.
    const std::vector<std::string> firstPass = {"Peek", "Tick", "IdleUntil 5", "Peek", "Tick"};
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), firstPass);
}

TEST_F(FrameLoopTest, EveryPendingMessageIsHandledBeforeAFrameOnePerPass)
{
    WindowActive = 1;
    queue = {Msg(0x0200), Msg(0x0200), Msg(0x0200)};
    clockScript = {50};
    RunFrameLoop(fakeWindow);
    const std::vector<std::string> expected = {
        "Peek",     "Get 0x200", "Translate 0x200", "Dispatch 0x200", "Default 0x200",
        "Peek",     "Get 0x200", "Translate 0x200", "Dispatch 0x200", "Default 0x200",
        "Peek",     "Get 0x200", "Translate 0x200", "Dispatch 0x200", "Default 0x200",
        "Peek",     "Tick",      "RenderFrame",     "PresentFrame",   "Peek",
        "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameLoopTest, InactiveWindowBlocksUntilActivated)
{
    WindowActive = 0;
    wakeScript = {Msg(0x0200), Msg(PlatformMsgActivate, 0x00010002)};
    clockScript = {700};
    RunFrameLoop(fakeWindow);
    const std::vector<std::string> expected = {
        "Peek",           "Wait",          "Peek",         "Get 0x200", "Translate 0x200",
        "Dispatch 0x200", "Default 0x200", "Peek",         "Wait",      "Peek",
        "Get 0x6",        "Translate 0x6", "Dispatch 0x6", "Peek",      "Tick",
        "RenderFrame",    "PresentFrame",  "Peek",         "Get 0x12",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(FrameLoopTest, DeactivationStopsFrames)
{
    WindowActive = 1;
    queue = {Msg(PlatformMsgActivate, 0)};
    // Inactive: no clock reads, no frames; the empty wake script ends the loop.
    RunFrameLoop(fakeWindow);
    EXPECT_EQ(WindowActive, 0);
    EXPECT_EQ(CountCalls("Tick"), 0u);
    EXPECT_EQ(CountCalls("RenderFrame"), 0u);
    EXPECT_EQ(CountCalls("Wait"), 1u);
}

TEST_F(FrameLoopTest, EscapeEndsTheLoopThroughCloseAndDestroy)
{
    WindowActive = 1;
    queue = {Msg(PlatformMsgKeyDown, 0x1B)};
    int code = RunFrameLoop(fakeWindow);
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
    EXPECT_EQ(RunFrameLoop(fakeWindow), 7);
}
