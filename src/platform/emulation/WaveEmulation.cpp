// The wave device's bookkeeping for every layer without Windows (see
// Emulation.h): headers prepared, written into a play queue and finished in
// the order they were written, with the Windows return codes.
#include "platform/emulation/Emulation.h"

uint32_t WaveEmulation::Open(WaveDeviceLayer* layer, PlatformWaveDevice* device,
                             WaveDeviceCallback callback, uintptr_t instance)
{
    {
        EmulationHold hold(lock_);
        if (open_) return WaveResultAllocated;  // one device per emulation
    }
    // The layer's device may start asking for samples at once: it finds an
    // empty queue until the first write.
    uint32_t result = layer->OpenDevice();
    if (result != WaveResultNoError) return result;
    {
        EmulationHold hold(lock_);
        open_ = true;
        layer_ = layer;
        callback_ = callback;
        instance_ = instance;
    }
    *device = this;
    return WaveResultNoError;
}

bool WaveEmulation::IsOpen()
{
    EmulationHold hold(lock_);
    return open_;
}

uint32_t WaveEmulation::Prepare(PlatformWaveDevice, WaveHeader* header)
{
    EmulationHold hold(lock_);
    header->flags |= WaveHeaderPrepared;
    return WaveResultNoError;
}

uint32_t WaveEmulation::Write(PlatformWaveDevice device, WaveHeader* header)
{
    WaveDeviceLayer* layer;
    {
        EmulationHold hold(lock_);
        if (device != this || !open_) return WaveResultInvalidHandle;
        if (!(header->flags & WaveHeaderPrepared)) return WaveResultUnprepared;
        layer = layer_;
    }
    layer->BufferWriting(header);
    {
        EmulationHold hold(lock_);
        header->flags = (header->flags & ~WaveHeaderDone) | WaveHeaderInQueue;
        queue_.push_back(header);
        ++written_;
    }
    layer->BufferQueued(header);
    return WaveResultNoError;
}

uint32_t WaveEmulation::Unprepare(PlatformWaveDevice, WaveHeader* header)
{
    EmulationHold hold(lock_);
    if (header->flags & WaveHeaderInQueue) return WaveResultStillPlaying;
    header->flags &= ~WaveHeaderPrepared;
    return WaveResultNoError;
}

WaveHeader* WaveEmulation::Oldest()
{
    EmulationHold hold(lock_);
    return queue_.empty() ? nullptr : queue_.front();
}

bool WaveEmulation::FinishOldest()
{
    WaveHeader* header;
    WaveDeviceCallback callback;
    uintptr_t instance;
    {
        EmulationHold hold(lock_);
        if (queue_.empty()) return false;
        header = queue_.front();
        queue_.pop_front();
        header->flags = (header->flags & ~WaveHeaderInQueue) | WaveHeaderDone;
        ++finished_;
        callback = callback_;
        instance = instance_;
    }
    // Outside the lock: the notification may reach for the device's state
    // (through the functions above) without locking itself out.
    if (callback) callback(this, WaveMessageDone, instance, reinterpret_cast<uintptr_t>(header), 0);
    return true;
}

uint32_t WaveEmulation::Reset(PlatformWaveDevice device)
{
    WaveDeviceLayer* layer;
    {
        EmulationHold hold(lock_);
        if (device != this || !open_) return WaveResultInvalidHandle;
        layer = layer_;
    }
    // The layer lets go of the buffers first: none is read once this
    // returns. Then each queued buffer comes back done, oldest first.
    layer->StopDevice();
    while (FinishOldest()) {
    }
    return WaveResultNoError;
}

uint32_t WaveEmulation::Close(PlatformWaveDevice device)
{
    WaveDeviceLayer* layer;
    {
        EmulationHold hold(lock_);
        if (device != this || !open_) return WaveResultInvalidHandle;
        if (!queue_.empty()) return WaveResultStillPlaying;
        layer = layer_;
    }
    layer->StopDevice();
    EmulationHold hold(lock_);
    open_ = false;
    layer_ = nullptr;
    callback_ = nullptr;
    instance_ = 0;
    return WaveResultNoError;
}

uint64_t WaveEmulation::WrittenCount()
{
    EmulationHold hold(lock_);
    return written_;
}

uint64_t WaveEmulation::FinishedCount()
{
    EmulationHold hold(lock_);
    return finished_;
}

// ------------------------------------------- the platform's functions ---

uint32_t PlatformWavePrepare(PlatformWaveDevice device, WaveHeader* header)
{
    Emulation* e = LayerEmulation();
    return e ? e->wave.Prepare(device, header) : WaveResultInvalidHandle;
}

uint32_t PlatformWaveWrite(PlatformWaveDevice device, WaveHeader* header)
{
    Emulation* e = LayerEmulation();
    return e ? e->wave.Write(device, header) : WaveResultInvalidHandle;
}

uint32_t PlatformWaveUnprepare(PlatformWaveDevice device, WaveHeader* header)
{
    Emulation* e = LayerEmulation();
    return e ? e->wave.Unprepare(device, header) : WaveResultInvalidHandle;
}

uint32_t PlatformWaveReset(PlatformWaveDevice device)
{
    Emulation* e = LayerEmulation();
    return e ? e->wave.Reset(device) : WaveResultInvalidHandle;
}

uint32_t PlatformWaveClose(PlatformWaveDevice device)
{
    Emulation* e = LayerEmulation();
    return e ? e->wave.Close(device) : WaveResultInvalidHandle;
}
