// A platform that has nothing: no window, no sound device, a clock that
// stands still. For tests that link code which may call the platform but
// must not depend on a machine, and for benchmarks, where the yield of
// PlatformSleep(0) must cost nothing.
#include "platform/Platform.h"

int PlatformRegisterWindowClass(const char*, PlatformWindowProc) { return 0; }
int PlatformScreenWidth() { return 0; }
int PlatformScreenHeight() { return 0; }
PlatformWindow PlatformCreateWindow(const char*, const char*, int, int, int, int, void*)
{
    return nullptr;
}
void* PlatformWindowUserData(PlatformWindow) { return nullptr; }
void PlatformShowWindow(PlatformWindow) {}
void PlatformUpdateWindow(PlatformWindow) {}
int PlatformPeekMessage() { return 0; }
int PlatformGetMessage(PlatformMessage* msg)
{
    msg->window = nullptr;
    msg->message = PlatformMsgQuit;
    msg->wParam = 0;
    msg->lParam = 0;
    return 0;
}
void PlatformTranslateMessage(const PlatformMessage*) {}
intptr_t PlatformDispatchMessage(const PlatformMessage*) { return 0; }
void PlatformWaitMessage() {}
void PlatformPostMessage(PlatformWindow, uint32_t, uintptr_t, intptr_t) {}
void PlatformPostQuitMessage(int) {}
intptr_t PlatformDefWindowProc(PlatformWindow, uint32_t, uintptr_t, intptr_t) { return 0; }
uint32_t PlatformTickCount() { return 0; }
void PlatformSleep(uint32_t) {}
void PlatformIdleUntil(uint32_t) {}
uint16_t* PlatformCreateFrameBuffer() { return nullptr; }
void PlatformPresentFrame(PlatformWindow) {}
uint32_t PlatformWaveOpen(PlatformWaveDevice*, WaveDeviceCallback, uintptr_t)
{
    return WaveResultBadDevice;
}
uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveWrite(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveReset(PlatformWaveDevice) { return 0; }
uint32_t PlatformWaveClose(PlatformWaveDevice) { return 0; }
PlatformSemaphore PlatformCreateSemaphore() { return nullptr; }
void PlatformSemaphoreRelease(PlatformSemaphore) {}
void PlatformSemaphoreWait(PlatformSemaphore) {}
void PlatformDestroySemaphore(PlatformSemaphore) {}
PlatformThread PlatformStartThread(void (*)(void*), void*) { return nullptr; }
void PlatformJoinThread(PlatformThread) {}
