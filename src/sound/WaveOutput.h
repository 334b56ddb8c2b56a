// Double-buffered PCM output over the platform's wave device.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Platform.h"
#include "sound/SoundOutput.h"

class WaveOutput {
public:
    WaveOutput();
    ~WaveOutput();
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // Opens the device; buffers of length * WaveSamplesPerSecond / 1000 bytes each. Fills and
    // queues both buffers before it returns, then starts the refill thread.
    // 1 on success, 0 on failure.
    int Open(WaveFillFunction fill, void* context, int length);

    // Stops the refill thread and waits for it, stops and closes the device
    // and gives the buffers back: the output is then as before Open. Does
    // nothing when nothing was opened. Not from the refill thread.
    void Close();

    // Refills the buffer whose turn it is and hands it to the device.
    void QueueNextBuffer();

    // The device's notification function; acts only on WaveMessageDone with a
    // non-zero instance (the WaveOutput that opened the device).
    static void OnDeviceMessage(PlatformWaveDevice device, uint32_t message, uintptr_t instance,
                                uintptr_t param1, uintptr_t param2);

    int32_t isOpen;      // 0 or 1
    int32_t bufferSize;  // bytes per buffer
    int32_t nextBuffer;  // 0 or 1: the buffer QueueNextBuffer handles next
    PlatformWaveDevice device;
    WaveHeader headers[2];
    char* buffers[2];
    WaveFillFunction fillFunction;      // or null
    void* fillContext;                  // handed to fillFunction
    PlatformSemaphore finishedBuffers;  // released once per finished buffer
    PlatformThread refillThread;        // or null
    std::atomic<int32_t> stopping;      // 1 once Close has told the refill thread to end
    bool deviceOpen;                    // the device was opened and is not closed yet
};

// The maker through which a mixer gets a WaveOutput (sound/SoundOutput.h):
// a program that hands it to MixerInit (through PlayerInit) links the wave
// output and, through it, its platform layer's wave device, thread and sleep.
extern const MixerOutputMaker WaveOutputMaker;
