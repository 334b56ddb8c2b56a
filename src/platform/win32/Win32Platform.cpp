// The platform interface over the real Windows calls: USER32 for the window
// and its messages, GDI32 for the frame's DIB section, KERNEL32 for the clock,
// sleeping, threads and semaphores, WINMM for the wave device.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <climits>
#include <cstddef>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/win32/Win32Platform.h"

// Our message vocabulary is the Windows one; check the numbers once here.
static_assert(PlatformMsgCreate == WM_CREATE, "WM_CREATE");
static_assert(PlatformMsgDestroy == WM_DESTROY, "WM_DESTROY");
static_assert(PlatformMsgActivate == WM_ACTIVATE, "WM_ACTIVATE");
static_assert(PlatformMsgPaint == WM_PAINT, "WM_PAINT");
static_assert(PlatformMsgClose == WM_CLOSE, "WM_CLOSE");
static_assert(PlatformMsgQuit == WM_QUIT, "WM_QUIT");
static_assert(PlatformMsgKeyDown == WM_KEYDOWN, "WM_KEYDOWN");
static_assert(PlatformMsgMouseMove == WM_MOUSEMOVE, "WM_MOUSEMOVE");
static_assert(PlatformActivateActive == WA_ACTIVE && PlatformActivateClick == WA_CLICKACTIVE,
              "WA_*");
static_assert(PlatformKeyEscape == VK_ESCAPE, "VK_ESCAPE");
static_assert(WaveMessageDone == WOM_DONE && WaveMessageOpen == WOM_OPEN &&
                  WaveMessageClose == WOM_CLOSE,
              "WOM_*");
static_assert(WaveHeaderPrepared == WHDR_PREPARED && WaveHeaderDone == WHDR_DONE &&
                  WaveHeaderInQueue == WHDR_INQUEUE,
              "WHDR_*");
static_assert(WaveResultNoError == MMSYSERR_NOERROR &&
                  WaveResultBadDevice == MMSYSERR_BADDEVICEID &&
                  WaveResultAllocated == MMSYSERR_ALLOCATED &&
                  WaveResultInvalidHandle == MMSYSERR_INVALHANDLE &&
                  WaveResultStillPlaying == WAVERR_STILLPLAYING &&
                  WaveResultUnprepared == WAVERR_UNPREPARED,
              "MMSYSERR_*, WAVERR_*");

// WaveHeader is handed to WINMM as a WAVEHDR: the layouts must agree.
static_assert(sizeof(WaveHeader) == sizeof(WAVEHDR), "WaveHeader size");
static_assert(offsetof(WaveHeader, data) == offsetof(WAVEHDR, lpData), "lpData");
static_assert(offsetof(WaveHeader, bufferLength) == offsetof(WAVEHDR, dwBufferLength),
              "dwBufferLength");
static_assert(offsetof(WaveHeader, bytesRecorded) == offsetof(WAVEHDR, dwBytesRecorded),
              "dwBytesRecorded");
static_assert(offsetof(WaveHeader, user) == offsetof(WAVEHDR, dwUser), "dwUser");
static_assert(offsetof(WaveHeader, flags) == offsetof(WAVEHDR, dwFlags), "dwFlags");
static_assert(offsetof(WaveHeader, loops) == offsetof(WAVEHDR, dwLoops), "dwLoops");
static_assert(offsetof(WaveHeader, next) == offsetof(WAVEHDR, lpNext), "lpNext");
static_assert(offsetof(WaveHeader, reserved) == offsetof(WAVEHDR, reserved), "reserved");

// PlatformMessage fields and window procedure arguments pass between the two vocabularies without
// conversion, so a narrower type on either side would cut off pointers carried in wParam or
// lParam.
static_assert(sizeof(WPARAM) == sizeof(uintptr_t) && sizeof(LPARAM) == sizeof(intptr_t) &&
                  sizeof(LRESULT) == sizeof(intptr_t),
              "message parameter widths");

namespace {

HINSTANCE programInstance;  // the instance handle given to the entry point

// The intro's window procedure, reached through WindowProcThunk.
PlatformWindowProc windowProc;

// Gives Windows a procedure with its own calling convention and forwards to windowProc. That
// pointer must be set before a window is created, because CreateWindowExA already sends messages
// through here before it returns.
LRESULT CALLBACK WindowProcThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return windowProc(window, message, wParam, lParam);
}

// The message taken by the latest PlatformGetMessage, kept whole (with its
// time and cursor position) for TranslateMessage and DispatchMessageA.
MSG lastMessage;

// The frame: the DIB section's pixels, selected into FrameDC for the life of
// the process.
HBITMAP frameBitmap;
// Set up by PlatformCreateFrameBuffer and read by PlatformPresentFrame, so the buffer must be
// created before the first frame is presented.
HDC frameDC;

// CreateThread passes a single pointer, so the entry function and its argument travel together in
// a heap block. PlatformStartThread allocates it and the new thread frees it.
struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};

DWORD WINAPI ThreadMain(LPVOID parameter)
{
    // The copy must come before HeapFree, since the block is gone afterwards. Freeing it before
    // the entry runs means nothing is held for the thread's lifetime.
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    HeapFree(GetProcessHeap(), 0, parameter);
    start.entry(start.argument);
    return 0;
}

}  // namespace

// Call this before PlatformRegisterWindowClass and PlatformCreateWindow. Both read
// programInstance, and the class and its window must name the same instance.
void Win32SetInstance(void* instance) { programInstance = static_cast<HINSTANCE>(instance); }

int PlatformRegisterWindowClass(const char* className, PlatformWindowProc proc)
{
    // There is one procedure for the whole process: registering a second class would redirect the
    // windows of the first one too.
    windowProc = proc;
    WNDCLASSA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProcThunk;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = programInstance;
    wc.hIcon = nullptr;
    wc.hCursor = nullptr;
    // Windows accepts a system colour index plus one in place of a brush handle, so that index 0
    // is not mistaken for "no brush". COLOR_WINDOW is 5, so 6 is passed.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

int PlatformScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

int PlatformScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

PlatformWindow PlatformCreateWindow(const char* className, const char* title, int x, int y,
                                    int outerWidth, int outerHeight, void* userData)
{
    // The size includes caption and borders, so the client area is smaller. Without WS_VISIBLE the
    // window stays hidden until PlatformShowWindow. WM_CREATE is handled inside this call, when
    // the user data is not stored yet and PlatformWindowUserData still gives null.
    HWND window = CreateWindowExA(0, className, title, WS_CAPTION | WS_SYSMENU, x, y, outerWidth,
                                  outerHeight, nullptr, nullptr, programInstance, nullptr);
    // Kept by the window itself, before it is shown and can be activated.
    if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(userData));
    return window;
}

void* PlatformWindowUserData(PlatformWindow window)
{
    return reinterpret_cast<void*>(GetWindowLongPtrA(static_cast<HWND>(window), GWLP_USERDATA));
}

void PlatformShowWindow(PlatformWindow window)
{
    ShowWindow(static_cast<HWND>(window), SW_SHOWNORMAL);
}

// Sends WM_PAINT straight to the window procedure, past the queue, if some part of the window
// needs painting. The paint is therefore finished when this returns.
void PlatformUpdateWindow(PlatformWindow window) { UpdateWindow(static_cast<HWND>(window)); }

int PlatformPeekMessage()
{
    MSG m;
    // PM_NOREMOVE leaves the message in the queue for PlatformGetMessage to take. The local copy
    // is dropped, since just its existence matters here.
    return PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

int PlatformGetMessage(PlatformMessage* msg)
{
    // Blocks until a message arrives. The result is 0 for WM_QUIT, but the fields are still copied
    // below, so the caller finds the exit code in wParam after the loop ends.
    BOOL result = GetMessageA(&lastMessage, nullptr, 0, 0);
    msg->window = lastMessage.hwnd;
    msg->message = lastMessage.message;
    msg->wParam = lastMessage.wParam;
    msg->lParam = lastMessage.lParam;
    // -1 (an error) ends the loop as well: going round again would spin.
    return result > 0;
}

// The message as Windows knows it: the whole one from GetMessageA when the
// caller hands that back, else one made from the fields.
static const MSG* WindowsMessage(const PlatformMessage* msg, MSG* scratch)
{
    // A caller that changed one of the four fields gets a rebuilt message, with zero time and
    // cursor position, instead of the stored one. Since lastMessage is shared, getting,
    // translating and dispatching belong on one thread.
    if (msg->window == lastMessage.hwnd && msg->message == lastMessage.message &&
        msg->wParam == lastMessage.wParam && msg->lParam == lastMessage.lParam) {
        return &lastMessage;
    }
    *scratch = MSG();
    scratch->hwnd = static_cast<HWND>(msg->window);
    scratch->message = msg->message;
    scratch->wParam = msg->wParam;
    scratch->lParam = msg->lParam;
    // The result may point into the caller's scratch, so it is valid just as long as that local
    // variable. Both callers use it within the same expression.
    return scratch;
}

void PlatformTranslateMessage(const PlatformMessage* msg)
{
    MSG scratch;
    // For key presses that make a character this posts a further WM_CHAR and leaves the message
    // itself unchanged, so it belongs before the dispatch.
    TranslateMessage(WindowsMessage(msg, &scratch));
}

intptr_t PlatformDispatchMessage(const PlatformMessage* msg)
{
    MSG scratch;
    return DispatchMessageA(WindowsMessage(msg, &scratch));
}

// Waits for new input: a message that PlatformPeekMessage has already seen and left in the queue
// does not end the wait. Empty the queue before calling this.
void PlatformWaitMessage() { WaitMessage(); }

void PlatformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    PostMessageA(static_cast<HWND>(window), message, wParam, lParam);
}

void PlatformPostQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

intptr_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam)
{
    return DefWindowProcA(static_cast<HWND>(window), message, wParam, lParam);
}

// Wraps to 0 after about 49.7 days. Compare times by unsigned subtraction: from 0xFFFFFFF0 to 0x10
// gives 0x20, 32 ms, across the wrap.
uint32_t PlatformTickCount() { return GetTickCount(); }

void PlatformSleep(uint32_t ms) { Sleep(ms); }

// The Windows program polls without pausing while its window is active.
void PlatformIdleUntil(uint32_t) {}

// The returned pixels belong to frameBitmap, so the caller writes to them but must not free them.
// If the header allocation or the DIB section fails, the result is null.
uint16_t* PlatformCreateFrameBuffer()
{
    HDC temporary = CreateCompatibleDC(nullptr);

    // A BITMAPINFOHEADER followed by the three colour masks.
    const size_t infoSize = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
    BITMAPINFO* info = static_cast<BITMAPINFO*>(std::calloc(1, infoSize));
    void* bits = nullptr;
    if (info) {
        BITMAPINFOHEADER& h = info->bmiHeader;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = PlatformFrameWidth;
        h.biHeight = -PlatformFrameHeight;  // top-down: row 0 is the top row
        h.biPlanes = 1;
        h.biBitCount = PlatformFrameBitsPerPixel;
        // At BI_RGB a 16-bit DIB is read as 5-5-5. BI_BITFIELDS makes GDI take the channel layout
        // from the three masks that follow the header.
        h.biCompression = BI_BITFIELDS;
        h.biSizeImage = PlatformFrameBytes;
        h.biXPelsPerMeter = 0;
        h.biYPelsPerMeter = 0;
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        DWORD* masks =
            reinterpret_cast<DWORD*>(reinterpret_cast<char*>(info) + sizeof(BITMAPINFOHEADER));
        masks[0] = PlatformFrameRedMask;
        masks[1] = PlatformFrameGreenMask;
        masks[2] = PlatformFrameBlueMask;
        frameBitmap = CreateDIBSection(temporary, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::free(info);
    }
    frameDC = CreateCompatibleDC(nullptr);
    // From here on, what is written to the pixel memory is what a BitBlt from frameDC reads.
    SelectObject(frameDC, frameBitmap);
    DeleteDC(temporary);
    return frameBitmap ? static_cast<uint16_t*>(bits) : nullptr;
}

// Copies the frame unscaled to the client area's top left corner. It draws through GetDC, not
// BeginPaint, so it does not mark the window as painted; a WM_PAINT handler must do that
// separately or the message keeps coming.
void PlatformPresentFrame(PlatformWindow window)
{
    HWND hwnd = static_cast<HWND>(window);
    HDC dc = GetDC(hwnd);
    BitBlt(dc, 0, 0, PlatformFrameWidth, PlatformFrameHeight, frameDC, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
}

// WINMM calls the callback as a waveOutProc and hands instance back to it. The cast hides a
// mismatch, so the callback's signature and calling convention must agree with that type.
uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WaveChannels;
    format.nSamplesPerSec = WaveSamplesPerSecond;
    format.nAvgBytesPerSec = WaveBytesPerSecond;
    format.nBlockAlign = WaveBytesPerSample;
    format.wBitsPerSample = WaveBitsPerSample;
    format.cbSize = 0;
    HWAVEOUT handle = nullptr;
    MMRESULT result =
        waveOutOpen(&handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(callback), instance,
                    CALLBACK_FUNCTION);
    // On failure *device keeps its former value; the caller must go by the returned code.
    if (result == MMSYSERR_NOERROR) *device = handle;
    return result;
}

uint32_t PlatformWavePrepare(PlatformWaveDevice device, WaveHeader* header)
{
    return waveOutPrepareHeader(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header),
                                sizeof(WAVEHDR));
}

// Needs a prepared header and returns without waiting for playback. Header and samples must stay
// in place until the device marks the header done.
uint32_t PlatformWaveWrite(PlatformWaveDevice device, WaveHeader* header)
{
    return waveOutWrite(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header),
                        sizeof(WAVEHDR));
}

uint32_t PlatformWaveUnprepare(PlatformWaveDevice device, WaveHeader* header)
{
    return waveOutUnprepareHeader(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header),
                                  sizeof(WAVEHDR));
}

// Stops playback and hands back the queued buffers as done. At shutdown it comes first, then
// PlatformWaveUnprepare for each header, then PlatformWaveClose; unpreparing or closing with
// buffers still queued gives WAVERR_STILLPLAYING.
uint32_t PlatformWaveReset(PlatformWaveDevice device)
{
    return waveOutReset(static_cast<HWAVEOUT>(device));
}

uint32_t PlatformWaveClose(PlatformWaveDevice device)
{
    return waveOutClose(static_cast<HWAVEOUT>(device));
}

PlatformSemaphore PlatformCreateSemaphore()
{
    // Starts at 0, so a wait blocks until the first release. Releases are counted: three made
    // ahead of time let three waits pass at once.
    return CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
}

void PlatformSemaphoreRelease(PlatformSemaphore semaphore)
{
    ReleaseSemaphore(static_cast<HANDLE>(semaphore), 1, nullptr);
}

void PlatformSemaphoreWait(PlatformSemaphore semaphore)
{
    WaitForSingleObject(static_cast<HANDLE>(semaphore), INFINITE);
}

void PlatformDestroySemaphore(PlatformSemaphore semaphore)
{
    if (semaphore) CloseHandle(static_cast<HANDLE>(semaphore));
}

PlatformThread PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    ThreadStart* start =
        static_cast<ThreadStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart)));
    if (!start) return nullptr;
    start->entry = entry;
    start->argument = argument;
    HANDLE thread = CreateThread(nullptr, 0, ThreadMain, start, 0, nullptr);
    // ThreadMain owns the block once the thread exists. If creation failed, nobody else will free
    // it.
    if (!thread) HeapFree(GetProcessHeap(), 0, start);
    return thread;
}

// Waits for the entry function to finish, then closes the handle, so a thread may be joined just
// once. Null, as a failed PlatformStartThread returns it, is ignored.
void PlatformJoinThread(PlatformThread thread)
{
    if (!thread) return;
    WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
    CloseHandle(static_cast<HANDLE>(thread));
}
