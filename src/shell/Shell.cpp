// The intro's spine: entry sequence, main window, window procedure, start-up
// and frame loop.
#include "shell/Shell.h"

#include "assets/Assets.h"
#include "effects/Effects.h"
#include "frame/SineTable.h"
#include "player/Player.h"
#include "sound/WaveOutput.h"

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

}  // namespace

PlatformWindow CreateMainWindow(Intro* intro, void* instance)
{
    (void)instance;  // the platform layer keeps its own instance handle
    PlatformRegisterWindowClass(WindowClassName, MainWindowProc);
    int screenHeight = PlatformScreenHeight();
    int screenWidth = PlatformScreenWidth();
    int x = (screenWidth - WindowOuterWidth) / 2;
    int y = (screenHeight - WindowOuterHeight) / 2;
    PlatformWindow window = PlatformCreateWindow(WindowClassName, WindowTitle, x, y,
                                                 WindowOuterWidth, WindowOuterHeight, intro);
    if (!window) return nullptr;
    PlatformShowWindow(window);
    PlatformUpdateWindow(window);
    intro->MainWindow = window;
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
            // The user data is set once the window is made, before it is
            // shown and can be activated.
            Intro* intro = static_cast<Intro*>(PlatformWindowUserData(window));
            if (intro) {
                intro->WindowActive =
                    (state == PlatformActivateActive || state == PlatformActivateClick) ? 1 : 0;
            }
            return 0;
        }
        case PlatformMsgKeyDown:
            if (wParam == PlatformKeyEscape) PlatformPostMessage(window, PlatformMsgClose, 0, 0);
            return 0;
        default:
            return PlatformDefWindowProc(window, message, wParam, lParam);
    }
}

void SetIntroModule(Intro* intro, const uint8_t* module, size_t size)
{
    intro->module = module;
    intro->moduleSize = size;
}

void StartIntro(Intro* intro)
{
    Scene& scene = intro->scene;
    Frame& frame = scene.frame;
    CreateFrameBuffer(&frame);
    PresentFrame(intro->MainWindow);
    FillSineTable(&frame);
    scene.TheStarfield.StarfieldInit(&scene.randomState, 238, 300);
    intro->decoder.Decode(FontPicture, frame.FontImage);
    intro->decoder.Decode(LogoPicture, frame.LogoImage);
    // The mixer makes its wave output through the one maker of the intro's.
    PlayerInit(&intro->player, &WaveOutputMaker);
    // The built-in module has a known size, so it goes through the checked
    // loader like every other module.
#if ORNAVEL_BUILT_IN_MODULE_ONLY
    PlayerLoadModuleChecked(&intro->player, ModuleImage, ModuleImageSize, nullptr);
#else
    if (intro->module) {
        PlayerLoadModuleChecked(&intro->player, intro->module, intro->moduleSize, nullptr);
    } else {
        PlayerLoadModuleChecked(&intro->player, ModuleImage, ModuleImageSize, nullptr);
    }
#endif
    PlayerStart(&intro->player);
    PlatformSleep(StartPauseMs);
}

int RunFrameLoop(Intro* intro, PlatformWindow window)
{
    PlatformMessage msg;
    for (;;) {
        if (PlatformPeekMessage()) {
            if (!PlatformGetMessage(&msg)) return static_cast<int>(msg.wParam);
            PlatformTranslateMessage(&msg);
            PlatformDispatchMessage(&msg);
            continue;
        }
        if (!intro->WindowActive) {
            PlatformWaitMessage();
            continue;
        }
        uint32_t now = PlatformTickCount();
        if (static_cast<uint32_t>(now - intro->LastFrameTime) <= FrameIntervalLimit) {
            PlatformIdleUntil(intro->LastFrameTime + FrameIntervalLimit + 1);
            continue;
        }
        intro->LastFrameTime = now;
        RenderFrame(&intro->scene);
        PresentFrame(window);
    }
}

int IntroMain(Intro* intro, void* instance)
{
    PlatformWindow window = CreateMainWindow(intro, instance);
    // Without a window nothing is set up, and the failure is reported as one.
    if (!window) return 1;
    StartIntro(intro);
    return RunFrameLoop(intro, window);
}
