// Shows a known frame through the SDL layer and keeps it shown until closed,
// for present-e2e.sh to compare with a screenshot. Every pixel's 5-6-5 value
// is a hash of its position (PatternPixel), so a shift, a flip, a scaled copy
// or a wrong colour layout all show.
//
// usage: present_probe [SCALE [fullscreen]]  (the SDL layer's scale and
// whether it starts in full screen)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"

namespace {

int active = 0;

intptr_t ProbeProc(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
        case PlatformMsgActivate:
            active = (wParam & 0xFFFF) != 0;
            return 0;
        case PlatformMsgKeyDown:
            if (wParam == PlatformKeyEscape) PlatformPostMessage(window, PlatformMsgClose, 0, 0);
            return 0;
        case PlatformMsgDestroy:
            PlatformPostQuitMessage(0);
            return 0;
        default:
            return PlatformDefWindowProc(window, message, wParam, lParam);
    }
}

uint16_t PatternPixel(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(y * 240 + x) * 2654435761u;
    return static_cast<uint16_t>(h >> 16);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) SdlSetScale(std::atoi(argv[1]));
    if (argc > 2) SdlSetStartFullScreen(std::strcmp(argv[2], "fullscreen") == 0);
    PlatformRegisterWindowClass("SoundWindow", ProbeProc);
    int x = (PlatformScreenWidth() - 240) / 2, y = (PlatformScreenHeight() - 320) / 2;
    PlatformWindow window =
        PlatformCreateWindow("SoundWindow", "Present probe", x, y, 240, 320, nullptr);
    if (!window) {
        std::fprintf(stderr, "present-probe: no window\n");
        return 1;
    }
    PlatformShowWindow(window);
    uint16_t* frame = PlatformCreateFrameBuffer();
    if (!frame) return 1;
    for (int row = 0; row < 320; ++row)
        for (int col = 0; col < 240; ++col) frame[row * 240 + col] = PatternPixel(col, row);
    uint32_t last = 0;
    for (;;) {
        if (PlatformPeekMessage()) {
            PlatformMessage msg;
            if (!PlatformGetMessage(&msg)) return static_cast<int>(msg.wParam);
            PlatformDispatchMessage(&msg);
            continue;
        }
        uint32_t now = PlatformTickCount();
        if (now - last > 20) {
            last = now;
            PlatformPresentFrame(window);
        }
        PlatformSleep(1);
    }
}
