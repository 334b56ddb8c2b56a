// Double-buffered PCM output: two buffers cycle through the wave device,
// each refilled by a thread of its own as soon as the device has played it.
#include "sound/WaveOutput.h"

#include <cstring>
#include <new>

namespace {

// Runs QueueNextBuffer once for every buffer the device reports finished,
// until Close tells it to end.
void RefillThread(void* argument)
{
    WaveOutput* output = static_cast<WaveOutput*>(argument);
    for (;;) {
        PlatformSemaphoreWait(output->finishedBuffers);
        if (output->stopping.load()) return;
        output->QueueNextBuffer();
    }
}

WaveOutput* MakeWaveOutput() { return new (std::nothrow) WaveOutput(); }

int OpenWaveOutput(WaveOutput* output, WaveFillFunction fill, void* context, int length)
{
    return output->Open(fill, context, length);
}

void EndWaveOutput(WaveOutput* output)
{
    output->Close();
    delete output;
}

void YieldProcessor() { PlatformSleep(0); }

}  // namespace

const MixerOutputMaker WaveOutputMaker = {MakeWaveOutput, OpenWaveOutput, EndWaveOutput,
                                          YieldProcessor};

WaveOutput::WaveOutput()
    : isOpen(0),
      bufferSize(0),
      nextBuffer(0),
      device(nullptr),
      headers(),
      buffers(),
      fillFunction(nullptr),
      fillContext(nullptr),
      finishedBuffers(nullptr),
      refillThread(nullptr),
      stopping(0),
      deviceOpen(false)
{
}

WaveOutput::~WaveOutput() { Close(); }

int WaveOutput::Open(WaveFillFunction fill, void* context, int length)
{
    fillFunction = fill;
    fillContext = context;
    // `length` is the time both buffers hold together, in ms; each holds
    // half of it at WaveBytesPerSecond, which comes to length *
    // WaveSamplesPerSecond / 1000 bytes (500 ms: WaveBufferBytes).
    const int64_t size = int64_t(length) * WaveSamplesPerSecond / 1000;
    if (size <= 0 || size > 0x7FFFFFFF) return 0;
    bufferSize = int32_t(size);

    if (PlatformWaveOpen(&device, OnDeviceMessage, reinterpret_cast<uintptr_t>(this)) != 0) {
        return 0;
    }
    deviceOpen = true;

    // The signal between the device's notification and the refill thread;
    // the device reports nothing before the first buffer is written.
    if (!finishedBuffers) finishedBuffers = PlatformCreateSemaphore();
    if (!finishedBuffers) return 0;

    for (int i = 0; i < 2; ++i) {
        buffers[i] = new (std::nothrow) char[size_t(bufferSize)]();
        std::memset(&headers[i], 0, sizeof(WaveHeader));
    }
    if (!buffers[0] || !buffers[1]) {
        // Nothing has been queued: the device stays silent.
        delete[] buffers[0];
        delete[] buffers[1];
        buffers[0] = nullptr;
        buffers[1] = nullptr;
        return 0;
    }

    nextBuffer = 0;
    QueueNextBuffer();
    QueueNextBuffer();

    refillThread = PlatformStartThread(RefillThread, this);
    if (!refillThread) return 0;
    isOpen = 1;
    return 1;
}

void WaveOutput::Close()
{
    if (refillThread) {
        stopping.store(1);
        PlatformSemaphoreRelease(finishedBuffers);
        PlatformJoinThread(refillThread);
        refillThread = nullptr;
    }
    if (deviceOpen) {
        // Every buffer comes back done; its notification only counts the
        // semaphore up, which is given back below.
        PlatformWaveReset(device);
        for (WaveHeader& header : headers) {
            if (header.flags & WaveHeaderPrepared) PlatformWaveUnprepare(device, &header);
        }
        PlatformWaveClose(device);
        deviceOpen = false;
    }
    device = nullptr;
    if (finishedBuffers) {
        PlatformDestroySemaphore(finishedBuffers);
        finishedBuffers = nullptr;
    }
    for (char*& buffer : buffers) {
        delete[] buffer;
        buffer = nullptr;
    }
    std::memset(headers, 0, sizeof headers);
    isOpen = 0;
    nextBuffer = 0;
    stopping.store(0);
}

void WaveOutput::QueueNextBuffer()
{
    WaveHeader* header = &headers[nextBuffer];
    if (header->flags & WaveHeaderPrepared) PlatformWaveUnprepare(device, header);
    if (fillFunction) fillFunction(fillContext, buffers[nextBuffer], unsigned(bufferSize));
    header->data = buffers[nextBuffer];
    header->bufferLength = uint32_t(bufferSize);
    PlatformWavePrepare(device, header);
    PlatformWaveWrite(device, header);
    nextBuffer = nextBuffer + 1 == 2 ? 0 : nextBuffer + 1;
}

void WaveOutput::OnDeviceMessage(PlatformWaveDevice, uint32_t message, uintptr_t instance,
                                 uintptr_t, uintptr_t)
{
    if (message != WaveMessageDone || instance == 0) return;
    PlatformSemaphoreRelease(reinterpret_cast<WaveOutput*>(instance)->finishedBuffers);
}
