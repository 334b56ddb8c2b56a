// The platform without a machine: a virtual millisecond clock that only its
// owner moves, a window that exists only as a message queue, a frame sink in
// memory with a hook on each presentation, and a wave device that "plays"
// into memory, finishing buffers only when its owner says so. Everything it
// does follows from the calls made to it, so a run over it is the same every
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

// ------------------------------------------------------------- clock ---

// The virtual clock, in ms; starts at 0. PlatformSleep(ms) moves it forward
// by ms (a sleep of 0 only yields); nothing else moves it but the owner.
uint32_t OfflineClock();
void OfflineSetClock(uint32_t ms);
void OfflineAdvanceClock(uint32_t ms);

// ------------------------------------------------------------ window ---

// Whether showing the window activates it (as a window manager does): on by
// default.
void OfflineSetActivateOnShow(bool activate);
// Whether window creation fails (off by default).
void OfflineSetWindowCreationFails(bool fails);
// Called by PlatformWaitMessage when no message is pending; it may post
// messages or move the clock. Without a hook the wait returns at once.
void OfflineSetWaitHook(void (*hook)(void* user), void* user);

// ------------------------------------------------------------- frame ---

// The frame buffer made by PlatformCreateFrameBuffer (null before).
const uint16_t* OfflineFrame();
// Called on every presentation with the whole 240 x 320 frame.
typedef void (*OfflinePresentHook)(const uint16_t* frame, void* user);
void OfflineSetPresentHook(OfflinePresentHook hook, void* user);
// Presentations so far.
uint64_t OfflinePresentCount();

// ------------------------------------------------------- wave device ---

// The result PlatformWaveOpen gives (0, success, by default).
void OfflineSetWaveOpenResult(uint32_t result);
// Whether the device has been opened, and the clock at that moment.
bool OfflineWaveIsOpen();
uint32_t OfflineWaveOpenTime();
// Buffers written so far (each copied when written), and how many of them
// have been finished.
size_t OfflineWaveWrittenCount();
size_t OfflineWaveFinishedCount();
// Copies of the written buffers [first, first + count) one after another.
std::vector<uint8_t> OfflineWaveWrittenBytes(size_t first, size_t count);
// Waits (on the owner's thread) until at least `count` buffers have been
// written, for at most `timeoutMs`; true when they have.
bool OfflineWaveWaitWritten(size_t count, uint32_t timeoutMs);
// Finishes the oldest written, unfinished buffer: marks it done and calls the
// device's notification on this thread, as a device does from its own.
// False when no written buffer is waiting.
bool OfflineWaveFinishNext();

// ---------------------------------------------------- for tests only ---

// Puts the offline platform back to its state at process start: clock at 0,
// no window, no messages, no hooks (the window and wave emulation through
// EmulationResetForTests), the frame buffer it made given back (null again),
// the wave device closed with nothing written and open succeeding.
// Semaphores and threads made so far are left as they are. The program
// never calls it; tests call it in their fixtures so that a test binary
// passes however its cases are run.
void OfflineResetForTests();
