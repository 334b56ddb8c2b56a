// The lock of the wave device emulation: a mutex where the program may run
// more than one thread, nothing at all where it cannot (WebAssembly built
// without pthreads, where the page's one thread writes and finishes every
// buffer). ORNAVEL_EMULATION_THREADS set to 0 or 1 decides it explicitly.
#pragma once

#ifndef ORNAVEL_EMULATION_THREADS
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ORNAVEL_EMULATION_THREADS 0
#else
#define ORNAVEL_EMULATION_THREADS 1
#endif
#endif

#if ORNAVEL_EMULATION_THREADS
#include <mutex>
#endif

#if ORNAVEL_EMULATION_THREADS

class EmulationLock {
public:
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

#else

class EmulationLock {
public:
    void Lock() {}
    void Unlock() {}
};

#endif

// Holds the lock for the life of a scope.
class EmulationHold {
public:
    explicit EmulationHold(EmulationLock& lock) : lock_(lock) { lock_.Lock(); }
    ~EmulationHold() { lock_.Unlock(); }
    EmulationHold(const EmulationHold&) = delete;
    EmulationHold& operator=(const EmulationHold&) = delete;

private:
    EmulationLock& lock_;
};
