// The narrow interface between the intro and the machine it runs on.
//
// Everything above this header (shell, effects, frame, image, player, sound)
// is platform-free code. A program links exactly one layer, which implements
// every function declared here:
//
//   win32/      the real Windows calls (USER32, GDI32, KERNEL32, WINMM): the
//               Windows program, cross-built with mingw-w64
//   sdl/        SDL2: the Linux program and fctool play
//   web/        a web page: canvas, Web Audio and the page's events, for the
//               intro built to WebAssembly
//   offline/    no machine at all: a virtual clock, a frame sink and a wave
//               device in memory, driven by their owner (ornavel-capture,
//               tests)
//   null/       nothing: no window, no sound device, a clock that stands
//               still (tests and benchmarks of code that may call the
//               platform)
//
// sdl/, web/ and offline/ share emulation/, the Windows behaviour every layer
// without Windows needs alike: the message queue of the one main window and
// the wave device's header bookkeeping. Tests of the shell link a recording
// layer of their own (tests/shell).
//
// The message vocabulary uses the same numbers as the Windows messages it
// stands for, so the Windows layer passes messages through unchanged and the
// other layers translate their events into it.
//
// The fixed numbers of the contract (the frame's size and pixel layout, the
// sound format, the wave results and the message numbers)
// are named here once; everything else, the tools included, uses the names.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- window ---

typedef void* PlatformWindow;  // opaque handle of a top-level window, null = none

enum : uint32_t {
    PlatformMsgCreate = 0x0001,     // the window is being created
    PlatformMsgDestroy = 0x0002,    // the window has been destroyed
    PlatformMsgActivate = 0x0006,   // wParam low word: 0 inactive, 1 active, 2 click-active;
                                    // high word: non-zero while minimised
    PlatformMsgPaint = 0x000F,      // part of the client area needs repainting
    PlatformMsgClose = 0x0010,      // close requested (close box, Escape through the shell)
    PlatformMsgQuit = 0x0012,       // ends the message loop; wParam is the exit code
    PlatformMsgKeyDown = 0x0100,    // wParam: virtual key code (0x1B = Escape)
    PlatformMsgMouseMove = 0x0200,  // lParam: x in the low word, y in the high word
};

enum : uint32_t {
    PlatformActivateInactive = 0,
    PlatformActivateActive = 1,
    PlatformActivateClick = 2,
};

enum : uintptr_t { PlatformKeyEscape = 0x1B };

struct PlatformMessage {
    PlatformWindow window;  // target window, null for a thread message (quit)
    uint32_t message;       // one of PlatformMsg*, or any other platform number
    uintptr_t wParam;
    intptr_t lParam;
};

// Window procedure: every message of the main window goes through it.
typedef intptr_t (*PlatformWindowProc)(PlatformWindow window, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam);

// Registers the window class `className` with the given window procedure.
// Returns non-zero on success.
int PlatformRegisterWindowClass(const char* className, PlatformWindowProc proc);

// Screen size in pixels.
int PlatformScreenWidth();
int PlatformScreenHeight();

// Creates a top-level window of the registered class with a caption and a
// close box, not resizable, at (x, y) with the given outer size (frame and
// caption included), and keeps `userData` with it for the window procedure
// (on Windows as the window's GWLP_USERDATA). The window procedure receives
// PlatformMsgCreate before this returns; the user data may not be set yet
// then, but is from the moment this returns. Returns null on failure.
PlatformWindow PlatformCreateWindow(const char* className, const char* title, int x, int y,
                                    int outerWidth, int outerHeight, void* userData);

// The user data given to PlatformCreateWindow for `window` (null while the
// window is still being created).
void* PlatformWindowUserData(PlatformWindow window);

// Makes the window visible (an activation notice may be dispatched from
// inside) and has its client area painted once.
void PlatformShowWindow(PlatformWindow window);
void PlatformUpdateWindow(PlatformWindow window);

// Non-zero when a message for this thread is pending; removes nothing.
int PlatformPeekMessage();
// Removes the next message, blocking until there is one. Returns 0 for the
// quit message (then msg->wParam holds its exit code), non-zero otherwise.
int PlatformGetMessage(PlatformMessage* msg);
void PlatformTranslateMessage(const PlatformMessage* msg);
// Delivers the message to its window's procedure; returns the procedure's result.
intptr_t PlatformDispatchMessage(const PlatformMessage* msg);
// Blocks until a new message arrives.
void PlatformWaitMessage();
// Queues a message to the window.
void PlatformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);
// Queues the quit message with the given exit code.
void PlatformPostQuitMessage(int exitCode);
// The platform's default handling: a close request destroys the window (which
// comes back as PlatformMsgDestroy), a paint request fills the invalid area
// with the system window colour; everything else is ignored with result 0.
intptr_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);

// ----------------------------------------------------------------- clock ---

// Milliseconds since an arbitrary start, unsigned 32-bit, wrapping.
uint32_t PlatformTickCount();
// Blocks the calling thread for `ms` milliseconds; 0 yields the rest of the
// thread's time slice.
void PlatformSleep(uint32_t ms);
// The frame loop has nothing to do until the tick count reaches `dueTick`
// (PlatformTickCount's value, wrapping): returns once it has, or earlier when
// a message may have come in; at once when it is already there. A layer may
// return at once in any case: the loop then looks again, as it would without
// the call (the Windows program does so, polling with the processor busy).
void PlatformIdleUntil(uint32_t dueTick);

// ----------------------------------------------------------------- frame ---

// The frame: 240 x 320 pixels of 16-bit 5-6-5 colour, top row first, rows
// without gaps.
enum : int {
    PlatformFrameWidth = 240,
    PlatformFrameHeight = 320,
    PlatformFramePixels = PlatformFrameWidth * PlatformFrameHeight,  // 76 800
    PlatformFrameBitsPerPixel = 16,
    PlatformFrameBytesPerRow = PlatformFrameWidth * 2,  // 480
    PlatformFrameBytes = PlatformFramePixels * 2,       // 153 600
};

// Where each colour channel lies in a pixel.
enum : uint32_t {
    PlatformFrameRedMask = 0xF800,    // bits 15-11
    PlatformFrameGreenMask = 0x07E0,  // bits 10-5
    PlatformFrameBlueMask = 0x001F,   // bits 4-0
};

// Pixel memory of a 240 x 320 bitmap of 16-bit 5-6-5 pixels (red in bits
// 15-11), top row first, 480 bytes per row, all 0 when made. Made once; null
// on failure. On Windows it is a DIB section's own memory.
uint16_t* PlatformCreateFrameBuffer();
// Copies the whole 240 x 320 frame made by PlatformCreateFrameBuffer to the
// window's client area, top-left to top-left, one to one, clipped by the
// client area.
void PlatformPresentFrame(PlatformWindow window);

// ---------------------------------------------------------- wave device ---

// The wave device plays one fixed format: PCM, 1 channel, 44 100 Hz, signed
// 16-bit little-endian samples. (How the sound is cut into buffers is the
// sound output's: sound/SoundOutput.h.)
enum : int {
    WaveSamplesPerSecond = 44100,
    WaveChannels = 1,
    WaveBitsPerSample = 16,
    WaveBytesPerSample = 2,                                          // the block alignment
    WaveBytesPerSecond = WaveSamplesPerSecond * WaveBytesPerSample,  // 88 200
};

typedef void* PlatformWaveDevice;

// A buffer header. The layout is that of the Windows WAVEHDR, so the Windows
// layer hands it to the system as it is. The caller sets `data` and
// `bufferLength`; the device keeps the rest and sets WaveHeaderPrepared in
// `flags` while the header is prepared.
struct WaveHeader {
    char* data;
    uint32_t bufferLength;
    uint32_t bytesRecorded;
    uintptr_t user;
    uint32_t flags;
    uint32_t loops;
    WaveHeader* next;
    uintptr_t reserved;
};

enum : uint32_t {
    WaveHeaderDone = 0x00000001,
    WaveHeaderPrepared = 0x00000002,
    WaveHeaderInQueue = 0x00000010,
};

enum : uint32_t {
    WaveMessageOpen = 0x3BB,   // WOM_OPEN
    WaveMessageClose = 0x3BC,  // WOM_CLOSE
    WaveMessageDone = 0x3BD,   // WOM_DONE (957): one written buffer has been played
};

// Results of the wave functions: the Windows multimedia codes.
enum : uint32_t {
    WaveResultNoError = 0,        // MMSYSERR_NOERROR
    WaveResultBadDevice = 2,      // MMSYSERR_BADDEVICEID: there is no device to open
    WaveResultAllocated = 4,      // MMSYSERR_ALLOCATED: the device is open already
    WaveResultInvalidHandle = 5,  // MMSYSERR_INVALHANDLE: not the handle of an open device
    WaveResultStillPlaying = 33,  // WAVERR_STILLPLAYING: the buffer is still queued
    WaveResultUnprepared = 34,    // WAVERR_UNPREPARED: the buffer has not been prepared
};

// Notification function of an open device. It is called with
// WaveMessageDone once for every written buffer that has been played
// completely, in the order the buffers were written, on a thread of the
// device's; `param1` is then the finished header. No wave function may be
// called from inside it.
typedef void (*WaveDeviceCallback)(PlatformWaveDevice device, uint32_t message, uintptr_t instance,
                                   uintptr_t param1, uintptr_t param2);

// Opens the default device in the fixed format. Returns 0 on success
// (and stores the handle in *device), any other value on failure.
uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance);
// Makes the buffer ready to be written; sets WaveHeaderPrepared.
uint32_t PlatformWavePrepare(PlatformWaveDevice device, WaveHeader* header);
// Appends a prepared buffer to the play queue; queued buffers play back to
// back without a gap.
uint32_t PlatformWaveWrite(PlatformWaveDevice device, WaveHeader* header);
// Undoes the preparation of a finished buffer; clears WaveHeaderPrepared.
uint32_t PlatformWaveUnprepare(PlatformWaveDevice device, WaveHeader* header);
// Stops the playback at once: every buffer still queued is marked done,
// and the notification function is called for each, in the order they were
// written, before this returns.
uint32_t PlatformWaveReset(PlatformWaveDevice device);
// Closes the device; no buffer may be queued any more (WaveResultStillPlaying
// while one is). No notification comes after it has returned.
uint32_t PlatformWaveClose(PlatformWaveDevice device);

// -------------------------------------------------- threads and signals ---

typedef void* PlatformSemaphore;

// A counting semaphore starting at 0; null on failure.
PlatformSemaphore PlatformCreateSemaphore();
// Adds one to the count (callable from a device notification).
void PlatformSemaphoreRelease(PlatformSemaphore semaphore);
// Waits until the count is above 0, then takes one.
void PlatformSemaphoreWait(PlatformSemaphore semaphore);

// Gives a semaphore back; no thread may be waiting on it or use it again.
void PlatformDestroySemaphore(PlatformSemaphore semaphore);

typedef void* PlatformThread;  // opaque handle of a started thread

// Starts a thread running entry(argument). Returns its handle, or null on
// failure. A thread whose handle is never given to PlatformJoinThread runs
// on until the process ends.
PlatformThread PlatformStartThread(void (*entry)(void* argument), void* argument);
// Waits until the thread has returned from its entry function, then gives
// its handle back.
void PlatformJoinThread(PlatformThread thread);
