// The platform calls the mixer's library needs, for the benchmarks: no wave
// device, and a yield that does nothing, so that only the mixing is measured.
#include "platform/Platform.h"

void PlatformSleep(uint32_t) {}
uint32_t PlatformWaveOpen(PlatformWaveDevice*, WaveDeviceCallback, uintptr_t) { return 2; }
uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveWrite(PlatformWaveDevice, WaveHeader*) { return 0; }
uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader*) { return 0; }
PlatformSemaphore PlatformCreateSemaphore() { return nullptr; }
void PlatformSemaphoreRelease(PlatformSemaphore) {}
void PlatformSemaphoreWait(PlatformSemaphore) {}
int PlatformStartThread(void (*)(void*), void*) { return 0; }
