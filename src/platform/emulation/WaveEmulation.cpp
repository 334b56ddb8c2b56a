// The wave device's bookkeeping for every layer without Windows (see
// Emulation.h): headers prepared, written into a play queue and finished in
// the order they were written, with the Windows return codes.
#include <deque>

#include "platform/emulation/Emulation.h"
#include "platform/emulation/EmulationLock.h"

void EmulationResetWindowForTests();  // WindowEmulation.cpp

namespace {

struct WaveDevice {
    EmulationLock lock;  // guards everything below
    bool open = false;
    WaveDeviceLayer* layer = nullptr;
    WaveDeviceCallback callback = nullptr;
    uintptr_t instance = 0;
    std::deque<WaveHeader*> queue;  // written, not yet done; oldest first
    uint64_t written = 0;
    uint64_t finished = 0;
};

// Made once and never freed, so that a layer's thread may still reach it
// while the process ends. Its address is the device's handle.
WaveDevice& Device()
{
    static WaveDevice* device = new WaveDevice();
    return *device;
}

}  // namespace

uint32_t EmulationWaveOpen(WaveDeviceLayer* layer, PlatformWaveDevice* device,
                           WaveDeviceCallback callback, uintptr_t instance)
{
    WaveDevice& d = Device();
    {
        EmulationHold hold(d.lock);
        if (d.open) return WaveResultAllocated;  // one device per program
    }
    // The layer's device may start asking for samples at once: it finds an
    // empty queue until the first write.
    uint32_t result = layer->OpenDevice();
    if (result != WaveResultNoError) return result;
    {
        EmulationHold hold(d.lock);
        d.open = true;
        d.layer = layer;
        d.callback = callback;
        d.instance = instance;
    }
    *device = &d;
    return WaveResultNoError;
}

bool EmulationWaveIsOpen()
{
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    return d.open;
}

uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader* header)
{
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    header->flags |= WaveHeaderPrepared;
    return WaveResultNoError;
}

uint32_t PlatformWaveWrite(PlatformWaveDevice device, WaveHeader* header)
{
    WaveDevice& d = Device();
    WaveDeviceLayer* layer;
    {
        EmulationHold hold(d.lock);
        if (device != &d || !d.open) return WaveResultInvalidHandle;
        if (!(header->flags & WaveHeaderPrepared)) return WaveResultUnprepared;
        layer = d.layer;
    }
    layer->BufferWriting(header);
    {
        EmulationHold hold(d.lock);
        header->flags = (header->flags & ~WaveHeaderDone) | WaveHeaderInQueue;
        d.queue.push_back(header);
        ++d.written;
    }
    layer->BufferQueued(header);
    return WaveResultNoError;
}

uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader* header)
{
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    if (header->flags & WaveHeaderInQueue) return WaveResultStillPlaying;
    header->flags &= ~WaveHeaderPrepared;
    return WaveResultNoError;
}

WaveHeader* EmulationWaveOldest()
{
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    return d.queue.empty() ? nullptr : d.queue.front();
}

bool EmulationWaveFinishOldest()
{
    WaveDevice& d = Device();
    WaveHeader* header;
    WaveDeviceCallback callback;
    uintptr_t instance;
    {
        EmulationHold hold(d.lock);
        if (d.queue.empty()) return false;
        header = d.queue.front();
        d.queue.pop_front();
        header->flags = (header->flags & ~WaveHeaderInQueue) | WaveHeaderDone;
        ++d.finished;
        callback = d.callback;
        instance = d.instance;
    }
    // Outside the lock: the notification may reach for the device's state
    // (through the functions above) without locking itself out.
    if (callback) callback(&d, WaveMessageDone, instance, reinterpret_cast<uintptr_t>(header), 0);
    return true;
}

uint32_t PlatformWaveReset(PlatformWaveDevice device)
{
    WaveDevice& d = Device();
    WaveDeviceLayer* layer;
    {
        EmulationHold hold(d.lock);
        if (device != &d || !d.open) return WaveResultInvalidHandle;
        layer = d.layer;
    }
    // The layer lets go of the buffers first: none is read once this
    // returns. Then each queued buffer comes back done, oldest first.
    layer->StopDevice();
    while (EmulationWaveFinishOldest()) {
    }
    return WaveResultNoError;
}

uint32_t PlatformWaveClose(PlatformWaveDevice device)
{
    WaveDevice& d = Device();
    WaveDeviceLayer* layer;
    {
        EmulationHold hold(d.lock);
        if (device != &d || !d.open) return WaveResultInvalidHandle;
        if (!d.queue.empty()) return WaveResultStillPlaying;
        layer = d.layer;
    }
    layer->StopDevice();
    EmulationHold hold(d.lock);
    d.open = false;
    d.layer = nullptr;
    d.callback = nullptr;
    d.instance = 0;
    return WaveResultNoError;
}

uint64_t EmulationWaveWrittenCount()
{
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    return d.written;
}

uint64_t EmulationWaveFinishedCount()
{
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    return d.finished;
}

void EmulationResetForTests()
{
    EmulationResetWindowForTests();
    WaveDevice& d = Device();
    EmulationHold hold(d.lock);
    d.open = false;
    d.layer = nullptr;
    d.callback = nullptr;
    d.instance = 0;
    d.queue.clear();
    d.written = 0;
    d.finished = 0;
}
