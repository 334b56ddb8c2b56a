// The part of Windows that every platform layer without Windows needs alike,
// written once: the thread's message queue with its peek, get, dispatch,
// wait and default handling of the one main window, and the wave device's
// header bookkeeping (prepare, write, unprepare, the play queue, the done
// notifications in order) with the Windows return codes.
//
// A layer keeps only what is its own: events in, pixels out, samples out and
// its clock. The emulation's state is one Emulation object (a WindowEmulation
// and a WaveEmulation), which the layer owns and names to this library with
// the one function it must define, LayerEmulation. What the layer implements
// of platform/Platform.h, and what it leaves to this library:
//
//   this library      PlatformPeekMessage, PlatformGetMessage,
//                     PlatformTranslateMessage, PlatformDispatchMessage,
//                     PlatformWaitMessage, PlatformPostMessage,
//                     PlatformPostQuitMessage, PlatformDefWindowProc,
//                     PlatformWindowUserData, PlatformWavePrepare,
//                     PlatformWaveWrite, PlatformWaveUnprepare,
//                     PlatformWaveReset, PlatformWaveClose: each on the
//                     Emulation that LayerEmulation gives
//   the layer         everything else: the clock, the frame, threads and
//                     semaphores, the screen size, and four window and wave
//                     functions that hand over to its Emulation:
//                     PlatformRegisterWindowClass -> window.RegisterWindowClass
//                     PlatformCreateWindow        -> window.WindowCreated
//                     PlatformShowWindow          (window.SendMessage for an
//                                                  activation sent at once)
//                     PlatformWaveOpen            -> wave.Open
//
// How a layer plugs in:
//
//   Window. The layer derives a WindowLayer and hands it over in its
//   PlatformRegisterWindowClass. PollEvents and WaitEvents turn the layer's
//   events into messages with PlatformPostMessage (focus gained ->
//   PlatformMsgActivate 1, focus lost -> 0, a key -> PlatformMsgKeyDown, the
//   close control -> PlatformMsgClose). Once its window exists the layer
//   calls WindowCreated with its handle and the user data, which sends
//   PlatformMsgCreate; from then on WindowAlive tells whether the window
//   still stands (the default handling of PlatformMsgClose calls the
//   layer's DestroyWindow, then sends PlatformMsgDestroy).
//
//   Sound. The layer derives a WaveDeviceLayer and forwards its
//   PlatformWaveOpen to WaveEmulation::Open. Written buffers wait in the
//   emulation's play queue, oldest first. The layer plays them at its own
//   pace: Oldest is the buffer to play now, and FinishOldest, called once
//   that buffer has been played completely, marks it done and calls the
//   device's notification function on the calling thread. A device "thread" is therefore whatever thread the
//   layer finishes buffers on: SDL's audio thread, the owner's thread of the
//   offline layer, or the one thread of a browser page at its next yield.
//
// Threads. The message queue belongs to the thread that runs the window (the
// main thread), as on Windows; it takes no lock. The wave device is reached
// from the writing thread and the thread that finishes buffers, so its state
// is guarded by a lock, never held while a layer's function or the
// notification runs. In a build without threads (WebAssembly without
// pthreads) the lock is nothing at all; the emulation itself never starts a
// thread and never blocks.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/Platform.h"
#include "platform/emulation/EmulationLock.h"

// ---------------------------------------------------------------- window ---

// What a layer does for the window emulation. Every function runs on the
// main thread.
class WindowLayer {
public:
    // Turns the events that have come in into messages; never blocks.
    virtual void PollEvents() = 0;
    // Blocks until an event comes in (or until the layer has a reason of its
    // own to look again) and turns what came into messages. False when no
    // event can ever come any more: a message loop then ends as if told to
    // quit.
    virtual bool WaitEvents() = 0;
    // Takes the window off the screen: the default handling of a close
    // request. PlatformMsgDestroy follows.
    virtual void DestroyWindow() = 0;
    // Fills the client area with the system window colour: the default
    // handling of a paint request.
    virtual void PaintBackground() {}

protected:
    ~WindowLayer() = default;
};

// The thread's message queue and the one main window. A fresh object has no
// class, no window and no messages. Main thread only.
class WindowEmulation {
public:
    // Keeps the window procedure and the layer (from PlatformRegisterWindowClass).
    void RegisterWindowClass(PlatformWindowProc proc, WindowLayer* layer);
    // True while a window may be made: a class is registered and the one
    // window has not been made yet.
    bool MayCreateWindow() const;
    // The layer has made its window under this handle, with this user data:
    // it now stands, and the window procedure receives PlatformMsgCreate.
    void WindowCreated(PlatformWindow window, void* userData);
    // True when `window` is the window made and it has not been destroyed.
    bool WindowAlive(PlatformWindow window) const;
    // The user data of the window made; null for any other handle.
    void* WindowUserData(PlatformWindow window) const;
    // Hands a message to the window procedure at once, past the queue (as
    // Windows sends the activation from inside ShowWindow). 0 when the
    // window does not stand.
    intptr_t SendMessage(PlatformWindow window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);
    // True when a message is waiting in the queue (the events not yet polled aside).
    bool MessagePending() const;

    // What the Platform functions of the same names do (Platform.h).
    int PeekMessage();
    int GetMessage(PlatformMessage* msg);
    intptr_t DispatchMessage(const PlatformMessage* msg);
    void WaitMessage();
    void PostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void PostQuitMessage(int exitCode);
    intptr_t DefWindowProc(PlatformWindow window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

private:
    PlatformWindowProc windowProc_ = nullptr;  // the registered class's procedure
    WindowLayer* layer_ = nullptr;             // the layer that registered it
    PlatformWindow window_ = nullptr;          // the one window, once made
    void* userData_ = nullptr;                 // given with it
    bool windowMade_ = false;
    bool windowAlive_ = false;
    std::deque<PlatformMessage> messages_;  // posted, not yet taken
};

// ----------------------------------------------------------- wave device ---

// What a layer's sound output does for the wave device emulation.
class WaveDeviceLayer {
public:
    // Opens the layer's own output in the fixed format (main thread). 0, or
    // the code that PlatformWaveOpen is to return (WaveResultBadDevice when
    // there is no device).
    virtual uint32_t OpenDevice() = 0;
    // On the writing thread, just before a written buffer joins the play
    // queue: its samples are final and stay untouched until it is done.
    virtual void BufferWriting(const WaveHeader* header) { (void)header; }
    // On the writing thread, just after the buffer has joined the play
    // queue (Oldest may return it from now on).
    virtual void BufferQueued(const WaveHeader* header) { (void)header; }
    // From PlatformWaveReset and PlatformWaveClose (the thread that opened
    // the device): the layer's output stops and reads no written buffer any
    // more once this returns. Called again on a stopped device, it does
    // nothing.
    virtual void StopDevice() {}

protected:
    ~WaveDeviceLayer() = default;
};

// The one wave device: its headers, play queue and counts. A fresh object is
// a closed device with an empty queue. Its address is the device's handle.
// Reached from the writing thread and the thread that finishes buffers.
class WaveEmulation {
public:
    // PlatformWaveOpen for a layer: one device per emulation (a second open
    // gives WaveResultAllocated), then the layer's OpenDevice. On success
    // the handle goes to *device and 0 is returned; on failure *device is
    // left alone.
    uint32_t Open(WaveDeviceLayer* layer, PlatformWaveDevice* device, WaveDeviceCallback callback,
                  uintptr_t instance);
    // Whether the device has been opened.
    bool IsOpen();
    // What PlatformWavePrepare, PlatformWaveWrite, PlatformWaveUnprepare,
    // PlatformWaveReset and PlatformWaveClose do. Reset and Close first have
    // the layer stop its output (StopDevice); after Close the device may be
    // opened again.
    uint32_t Prepare(PlatformWaveDevice device, WaveHeader* header);
    uint32_t Write(PlatformWaveDevice device, WaveHeader* header);
    uint32_t Unprepare(PlatformWaveDevice device, WaveHeader* header);
    uint32_t Reset(PlatformWaveDevice device);
    uint32_t Close(PlatformWaveDevice device);
    // The oldest written buffer that is not done yet (the one to play now),
    // or null when the queue is empty. Its data and length stay as they are
    // until FinishOldest.
    WaveHeader* Oldest();
    // The oldest buffer has been played completely: it leaves the queue, is
    // marked done, and the device's notification is called with
    // WaveMessageDone and the header, on this thread. False when the queue
    // is empty.
    bool FinishOldest();
    // Buffers written and buffers done so far (any thread).
    uint64_t WrittenCount();
    uint64_t FinishedCount();

private:
    EmulationLock lock_;  // guards everything below
    bool open_ = false;
    WaveDeviceLayer* layer_ = nullptr;
    WaveDeviceCallback callback_ = nullptr;
    uintptr_t instance_ = 0;
    std::deque<WaveHeader*> queue_;  // written, not yet done; oldest first
    uint64_t written_ = 0;
    uint64_t finished_ = 0;
};

// ------------------------------------------------------------ the layer ---

// Everything the emulation keeps for one program.
struct Emulation {
    WindowEmulation window;
    WaveEmulation wave;
};

// Defined by the layer (or a test standing in for one): the Emulation its
// program runs on, which the Platform functions of this library use. Null
// while there is none: the message functions then find no message and no
// window, and the wave functions no device.
Emulation* LayerEmulation();
