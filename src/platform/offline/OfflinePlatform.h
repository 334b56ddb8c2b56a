// The platform without a machine: a virtual millisecond clock that only its
// owner moves, a window that exists only as a message queue, a frame sink in
// memory with a hook on each presentation, and a wave device that "plays"
// into memory, finishing buffers only when its owner says so. Everything it
// does follows from the calls made to it, so a run over it is the same every
// time.
//
// Its whole state is one OfflinePlatform object, which the program (or a
// test) makes: while it exists, the platform functions of platform/Platform.h
// run on it. One exists at a time; a fresh one is the start state (clock at
// 0, no window, no messages, no hooks, no frame buffer, the wave device
// closed with nothing written and open succeeding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Platform.h"

class OfflinePlatform {
public:
    // Becomes the platform of the process; ends the process when another
    // one exists already.
    OfflinePlatform();
    // Gives back the frame buffer it made. The sound output's threads must
    // be done with it: nothing of it may be reached afterwards.
    ~OfflinePlatform();
    OfflinePlatform(const OfflinePlatform&) = delete;
    OfflinePlatform& operator=(const OfflinePlatform&) = delete;

    // ---------------------------------------------------------- clock ---

    // The virtual clock, in ms; starts at 0. PlatformSleep(ms) moves it
    // forward by ms (a sleep of 0 only yields); nothing else moves it but
    // the owner.
    uint32_t Clock() const;
    void SetClock(uint32_t ms);
    void AdvanceClock(uint32_t ms);

    // --------------------------------------------------------- window ---

    // Whether showing the window activates it (as a window manager does):
    // on by default.
    void SetActivateOnShow(bool activate);
    // Whether window creation fails (off by default).
    void SetWindowCreationFails(bool fails);
    // Called by PlatformWaitMessage when no message is pending; it may post
    // messages or move the clock. Without a hook the wait returns at once.
    void SetWaitHook(void (*hook)(void* user), void* user);

    // ---------------------------------------------------------- frame ---

    // The frame buffer made by PlatformCreateFrameBuffer (null before).
    const uint16_t* FrameMemory() const;
    // Called on every presentation with the whole 240 x 320 frame.
    typedef void (*PresentHook)(const uint16_t* frame, void* user);
    void SetPresentHook(PresentHook hook, void* user);
    // Presentations so far.
    uint64_t PresentCount() const;

    // ---------------------------------------------------- wave device ---

    // The result PlatformWaveOpen gives (0, success, by default).
    void SetWaveOpenResult(uint32_t result);
    // Whether the device has been opened, and the clock at that moment.
    bool WaveIsOpen();
    uint32_t WaveOpenTime();
    // Buffers written so far (each copied when written), and how many of
    // them have been finished.
    size_t WaveWrittenCount();
    size_t WaveFinishedCount();
    // Copies of the written buffers [first, first + count) one after another.
    std::vector<uint8_t> WaveWrittenBytes(size_t first, size_t count);
    // Waits (on the owner's thread) until at least `count` buffers have been
    // written, for at most `timeoutMs`; true when they have.
    bool WaveWaitWritten(size_t count, uint32_t timeoutMs);
    // Finishes the oldest written, unfinished buffer: marks it done and calls
    // the device's notification on this thread, as a device does from its
    // own. False when no written buffer is waiting.
    bool WaveFinishNext();

    struct State;  // OfflinePlatform.cpp

private:
    std::unique_ptr<State> state_;
};
