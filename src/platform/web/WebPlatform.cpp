// The platform interface in a web page, over the page's script
// (page/ornavel.js): the window is the page's <canvas>, its events come in
// as calls from the page, a frame is handed over as RGBA pixels, and the wave
// device is an AudioWorklet fed through its port. The message queue and the
// wave headers' bookkeeping are the shared emulation's (emulation/).
//
// The page has one thread. The intro's blocking loop runs as a cooperative
// thread that gives the page its turn wherever it would block or poll: the
// program is built with Binaryen's asyncify, and the functions marked
// "pauses" below unwind the running thread to the page and are rewound into
// later. The wave output's refill thread is a second such thread with a
// stack of its own: it waits on its semaphore by pausing, and the page runs
// it as soon as a finished buffer has released that semaphore, inside the
// worklet's message handler, without a gap in the sound and whether or not
// the page is drawing.
#include "platform/web/WebPlatform.h"

#include <cstring>

#include "platform/Platform.h"
#include "platform/emulation/Emulation.h"
#include "platform/web/WebEventsCore.h"
#include "platform/web/WebFrameCore.h"

#define ORNAVEL_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))
#define ORNAVEL_EXPORT(name) __attribute__((export_name(#name)))

struct WebSemaphore;

// What the page provides (page/ornavel.js, the `env` object).
extern "C" {
// Pauses: gives the page its turn (events, drawing) and comes back at once.
ORNAVEL_IMPORT(WebYield) void WebYield();
// Pauses until the page has passed on an event.
ORNAVEL_IMPORT(WebWaitEvent) void WebWaitEvent();
// Pauses until the tick count (performance.now() in whole milliseconds, cut
// to 32 bits) reaches `dueTick`, or until the page has passed on an event.
ORNAVEL_IMPORT(WebIdleUntil) void WebIdleUntil(uint32_t dueTick);
// Pauses for `ms` milliseconds.
ORNAVEL_IMPORT(WebSleep) void WebSleep(uint32_t ms);
// Pauses the running thread until WebWake is called for `semaphore`.
ORNAVEL_IMPORT(WebBlock) void WebBlock(WebSemaphore* semaphore);
// Has the page resume a thread paused in WebBlock on `semaphore`, once
// nothing else runs.
ORNAVEL_IMPORT(WebWake) void WebWake(WebSemaphore* semaphore);
// Pauses until the page's sound output is ready; then 0, or the result for
// PlatformWaveOpen when the page has no sound.
ORNAVEL_IMPORT(WebWaveOpen) uint32_t WebWaveOpen();
// Hands `count` samples (null: silence) to the sound output, to be played
// after those handed before.
ORNAVEL_IMPORT(WebWaveWrite) void WebWaveWrite(const int16_t* samples, uint32_t count);
// Shows a frame of 240 x 320 RGBA pixels on the canvas.
ORNAVEL_IMPORT(WebPresent) void WebPresent(const uint32_t* rgba);
// performance.now(): milliseconds since the page was opened.
ORNAVEL_IMPORT(WebNow) double WebNow();
// The screen's width (0) or height (1) in CSS pixels.
ORNAVEL_IMPORT(WebScreenSize) int WebScreenSize(int which);
// A new thread: the page runs WebThreadMain(context) on the stack that ends
// at `stackTop` once nothing else runs.
ORNAVEL_IMPORT(WebThreadStart) void WebThreadStart(void* context, void* stackTop);
}

namespace {

// Where asyncify keeps a paused thread's state: the two words it reads
// (where the saved state goes next, where the area ends), then the area.
// The page sets `next` before each pause.
struct WebContext {
    uint32_t next;
    uint32_t end;
    alignas(8) uint8_t area[4096];
};

void InitContext(WebContext* c)
{
    c->next = uint32_t(reinterpret_cast<uintptr_t>(c->area));
    c->end = uint32_t(reinterpret_cast<uintptr_t>(c->area + sizeof c->area));
}

struct WebThread {
    WebContext context;  // first: the page knows a thread by its context
    void (*entry)(void*);
    void* argument;
    bool used;      // started and not yet joined
    bool finished;  // has returned from its entry
    alignas(16) uint8_t stack[32768];
};

enum : int { MaxThreads = 2, MaxSemaphores = 4 };

WebContext mainContext;
WebThread threads[MaxThreads];

}  // namespace

struct WebSemaphore {
    uint32_t count;
    bool used;  // handed out and not given back
};

namespace {

WebSemaphore semaphores[MaxSemaphores];

char textBuffer[WebTextSize];

// ------------------------------------------------------------- window ---

int theWindow;  // its address is the window's handle
WebPageState pageState;

// The intro has just come back from waiting in PlatformIdleUntil: the page
// has had its turn, and every event of it is posted.
bool justIdled = false;

class WebWindow final : public WindowLayer {
public:
    // The page's events arrive while the intro waits or yields: each one is
    // posted by the page's call (WebKeyDown, WebPage, WebMouseMove). Right
    // after a wait there is nothing to give the page, and the loop goes on
    // at once to see whether its frame has fallen due.
    void PollEvents() override
    {
        if (justIdled) {
            justIdled = false;
            return;
        }
        WebYield();
    }
    bool WaitEvents() override
    {
        WebWaitEvent();
        return true;
    }
    // The canvas keeps the last frame; nothing more is drawn on it.
    void DestroyWindow() override {}
};

WebWindow webWindow;

// The message queue and the wave device's bookkeeping of the page's program.
Emulation emulation;

void Post(const PlatformMessage& m)
{
    if (emulation.window.WindowAlive(m.window))
        emulation.window.PostMessage(m.window, m.message, m.wParam, m.lParam);
}

// -------------------------------------------------------------- frame ---

uint16_t framePixels[PlatformFramePixels];
uint32_t frameRgba[PlatformFramePixels];
uint32_t rgbaTable[WebRgbaTableSize];
bool tableBuilt = false;

// -------------------------------------------------------- wave device ---

class WebWave final : public WaveDeviceLayer {
public:
    uint32_t OpenDevice() override { return WebWaveOpen(); }
    void BufferQueued(const WaveHeader* header) override
    {
        WebWaveWrite(reinterpret_cast<const int16_t*>(header->data),
                     header->bufferLength / WaveBytesPerSample);
    }
};

WebWave webWave;

}  // namespace

char* WebTextBuffer() { return textBuffer; }

Emulation* LayerEmulation() { return &emulation; }

// ------------------------------------------------- calls from the page ---

extern "C" {

ORNAVEL_EXPORT(WebMainContext) void* WebMainContext()
{
    InitContext(&mainContext);
    return &mainContext;
}

ORNAVEL_EXPORT(WebThreadMain) void WebThreadMain(void* context)
{
    WebThread* t = static_cast<WebThread*>(context);
    t->entry(t->argument);
    t->finished = true;
}

ORNAVEL_EXPORT(WebText) char* WebText() { return textBuffer; }

// A key went down; its `key` value is in the text buffer, `length` bytes.
ORNAVEL_EXPORT(WebKeyDown) void WebKeyDown(uint32_t length)
{
    if (length > WebTextSize) length = WebTextSize;
    Post(PlatformMessage{&theWindow, PlatformMsgKeyDown, WebVirtualKey(textBuffer, length), 0});
}

// The page is shown (1) or hidden (0).
ORNAVEL_EXPORT(WebPage) void WebPage(int visible)
{
    PlatformMessage m;
    if (WebPageChanged(&pageState, visible != 0, &theWindow, &m)) Post(m);
}

// The mouse moved over the canvas, to (x, y) in canvas pixels.
ORNAVEL_EXPORT(WebMouseMove) void WebMouseMove(int x, int y)
{
    Post(WebMouseMoveMessage(&theWindow, x, y));
}

// The sound output has played the oldest buffer handed to it.
ORNAVEL_EXPORT(WebWaveDone) void WebWaveDone() { emulation.wave.FinishOldest(); }

}  // extern "C"

// ------------------------------------------------------------- window ---

int PlatformRegisterWindowClass(const char*, PlatformWindowProc proc)
{
    emulation.window.RegisterWindowClass(proc, &webWindow);
    return 1;
}

int PlatformScreenWidth() { return WebScreenSize(0); }

int PlatformScreenHeight() { return WebScreenSize(1); }

// The window is the page's canvas, whatever the title and the size asked:
// the page has the title, and the canvas is the 240 x 320 client area.
PlatformWindow PlatformCreateWindow(const char*, const char*, int, int, int, int, void* userData)
{
    if (!emulation.window.MayCreateWindow()) return nullptr;
    emulation.window.WindowCreated(&theWindow, userData);
    return &theWindow;
}

// As on Windows, a window shown on an active page is activated at once.
void PlatformShowWindow(PlatformWindow window)
{
    if (pageState.active) {
        emulation.window.SendMessage(window, PlatformMsgActivate, PlatformActivateActive, 0);
    }
}

// The canvas needs no painting of its own: it shows the page's black until
// the first frame, and each frame stays until the next.
void PlatformUpdateWindow(PlatformWindow) {}

// -------------------------------------------------------------- clock ---

uint32_t PlatformTickCount() { return uint32_t(uint64_t(WebNow())); }

// A sleep of 0 (the mixer's after every slice) gives nothing away: on the
// page's one thread the fill it comes from is one short piece of work.
void PlatformSleep(uint32_t ms)
{
    if (ms > 0) WebSleep(ms);
}

// The page's one thread is the intro's as much as the page's: rather than
// spin through the page's turns until the next frame falls due, the intro
// pauses until then, or until an event comes in.
void PlatformIdleUntil(uint32_t dueTick)
{
    if (emulation.window.MessagePending()) return;
    if (int32_t(dueTick - PlatformTickCount()) <= 0) return;
    WebIdleUntil(dueTick);
    justIdled = true;
}

// -------------------------------------------------------------- frame ---

uint16_t* PlatformCreateFrameBuffer()
{
    if (!tableBuilt) {
        WebBuildRgbaTable(rgbaTable);
        tableBuilt = true;
    }
    return framePixels;
}

void PlatformPresentFrame(PlatformWindow window)
{
    if (!emulation.window.WindowAlive(window) || !tableBuilt) return;
    WebConvertFrame(framePixels, rgbaTable, frameRgba, PlatformFramePixels);
    WebPresent(frameRgba);
}

// -------------------------------------------------------- wave device ---

uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    return emulation.wave.Open(&webWave, device, callback, instance);
}

// ------------------------------------------------ threads and signals ---

PlatformSemaphore PlatformCreateSemaphore()
{
    for (WebSemaphore& s : semaphores) {
        if (!s.used) {
            s = WebSemaphore{0, true};
            return &s;
        }
    }
    return nullptr;
}

void PlatformDestroySemaphore(PlatformSemaphore semaphore)
{
    if (semaphore) static_cast<WebSemaphore*>(semaphore)->used = false;
}

void PlatformSemaphoreRelease(PlatformSemaphore semaphore)
{
    WebSemaphore* s = static_cast<WebSemaphore*>(semaphore);
    s->count += 1;
    WebWake(s);
}

void PlatformSemaphoreWait(PlatformSemaphore semaphore)
{
    WebSemaphore* s = static_cast<WebSemaphore*>(semaphore);
    while (s->count == 0) WebBlock(s);
    s->count -= 1;
}

PlatformThread PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    for (WebThread& t : threads) {
        if (t.used) continue;
        InitContext(&t.context);
        t.entry = entry;
        t.argument = argument;
        t.used = true;
        t.finished = false;
        WebThreadStart(&t.context, t.stack + sizeof t.stack);
        return &t;
    }
    return nullptr;
}

void PlatformJoinThread(PlatformThread thread)
{
    if (!thread) return;
    WebThread* t = static_cast<WebThread*>(thread);
    // The threads take turns: give the others theirs until it has ended.
    while (!t->finished) WebSleep(1);
    t->used = false;
}
