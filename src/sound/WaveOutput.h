// Double-buffered PCM output over the platform's wave device.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// Fills a whole buffer of `size` bytes before it is queued.
typedef void (*WaveFillFunction)(void* buffer, unsigned int size);

class WaveOutput {
public:
    WaveOutput();

    // Opens the device; buffers of length * WaveSamplesPerSecond / 1000 bytes each. Fills and
    // queues both buffers before it returns, then starts the refill thread.
    // 1 on success, 0 on failure.
    int Open(WaveFillFunction fill, int length);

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
    PlatformSemaphore finishedBuffers;  // released once per finished buffer
};
