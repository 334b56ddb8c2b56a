// The intro's spine: entry sequence, main window, window procedure, start-up
// and frame loop.
#include "shell/Shell.h"

#include <new>

#include "assets/Assets.h"
#include "effects/Effects.h"
#include "effects/Starfield.h"
#include "frame/FrameBuffer.h"
#include "frame/Images.h"
#include "frame/SineTable.h"
#include "image/GifDecoder.h"
#include "player/Player.h"

int32_t WindowActive = 0;             // 0 or 1
uint32_t LastFrameTime = 0;           // ms, wraps
PlatformWindow MainWindow = nullptr;  // null until CreateMainWindow

namespace {

const char* const WindowClassName = "SoundWindow";
const char* const WindowTitle = "Ornavel 2oo1";

enum : int {
    // The window is as large as the frame, frame and caption included, so
    // the client area clips the frame's right columns and bottom rows.
    WindowOuterWidth = PlatformFrameWidth,
    WindowOuterHeight = PlatformFrameHeight,
    FrameIntervalLimit = 10,  // a frame starts only when more than this many ms have passed
    StartPauseMs = 150,
};

// The one picture decoder; constructed before the entry point runs and
// destroyed after it returns.
GifDecoder IntroDecoder;

#if !ORNAVEL_BUILT_IN_MODULE_ONLY
// The module the start-up loads: null for the built-in ModuleImage.
const uint8_t* introModule = nullptr;
size_t introModuleSize = 0;
#endif

}  // namespace

PlatformWindow CreateMainWindow(void* instance)
{
    (void)instance;  // the platform layer keeps its own instance handle
    PlatformRegisterWindowClass(WindowClassName, MainWindowProc);
    int screenHeight = PlatformScreenHeight();
    int screenWidth = PlatformScreenWidth();
    int x = (screenWidth - WindowOuterWidth) / 2;
    int y = (screenHeight - WindowOuterHeight) / 2;
    PlatformWindow window = PlatformCreateWindow(WindowClassName, WindowTitle, x, y,
                                                 WindowOuterWidth, WindowOuterHeight);
    if (!window) return nullptr;
    PlatformShowWindow(window);
    PlatformUpdateWindow(window);
    MainWindow = window;
    return window;
}

intptr_t MainWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
        case PlatformMsgCreate:
            return 0;
        case PlatformMsgDestroy:
            PlatformPostQuitMessage(0);
            return 0;
        case PlatformMsgActivate: {
            uintptr_t state = wParam & 0xFFFF;  // the high word (minimised) is not looked at
            WindowActive =
                (state == PlatformActivateActive || state == PlatformActivateClick) ? 1 : 0;
            return 0;
        }
        case PlatformMsgKeyDown:
            if (wParam == PlatformKeyEscape) PlatformPostMessage(window, PlatformMsgClose, 0, 0);
            return 0;
        default:
            return PlatformDefWindowProc(window, message, wParam, lParam);
    }
}

#if !ORNAVEL_BUILT_IN_MODULE_ONLY
void SetIntroModule(const uint8_t* module, size_t size)
{
    introModule = module;
    introModuleSize = size;
}
#endif

void StartIntro()
{
    CreateFrameBuffer();
    PresentFrame(MainWindow);
    FillSineTable();
    TheStarfield.StarfieldInit(238, 300);
    IntroDecoder.Decode(FontPicture, FontImage);
    IntroDecoder.Decode(LogoPicture, LogoImage);
    PlayerInit();
    // The built-in module has a known size, so it goes through the checked
    // loader like every other module.
#if ORNAVEL_BUILT_IN_MODULE_ONLY
    PlayerLoadModuleChecked(ModuleImage, ModuleImageSize, nullptr);
#else
    if (introModule) {
        PlayerLoadModuleChecked(introModule, introModuleSize, nullptr);
    } else {
        PlayerLoadModuleChecked(ModuleImage, ModuleImageSize, nullptr);
    }
#endif
    PlayerStart();
    PlatformSleep(StartPauseMs);
}

int RunFrameLoop(PlatformWindow window)
{
    PlatformMessage msg;
    for (;;) {
        if (PlatformPeekMessage()) {
            if (!PlatformGetMessage(&msg)) return static_cast<int>(msg.wParam);
            PlatformTranslateMessage(&msg);
            PlatformDispatchMessage(&msg);
            continue;
        }
        if (!WindowActive) {
            PlatformWaitMessage();
            continue;
        }
        uint32_t now = PlatformTickCount();
        if (static_cast<uint32_t>(now - LastFrameTime) <= FrameIntervalLimit) {
            PlatformIdleUntil(LastFrameTime + FrameIntervalLimit + 1);
            continue;
        }
        LastFrameTime = now;
        RenderFrame();
        PresentFrame(window);
    }
}

int IntroMain(void* instance)
{
    PlatformWindow window = CreateMainWindow(instance);
    // Without a window nothing is set up, and the failure is reported as one.
    if (!window) return 1;
    StartIntro();
    return RunFrameLoop(window);
}

// ------------------------------------------------------ for tests only ---

void ShellResetForTests()
{
    WindowActive = 0;
    LastFrameTime = 0;
    MainWindow = nullptr;
#if !ORNAVEL_BUILT_IN_MODULE_ONLY
    introModule = nullptr;
    introModuleSize = 0;
#endif
    // A new decoder in place of the old one: its record and tables as made
    // before the entry point.
    IntroDecoder.~GifDecoder();
    new (&IntroDecoder) GifDecoder();
}
