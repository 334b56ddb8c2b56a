// The platform interface without a machine (see OfflinePlatform.h).
#include "platform/offline/OfflinePlatform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/emulation/Emulation.h"

namespace {

// ------------------------------------------------------------- clock ---

std::atomic<uint32_t> virtualClock{0};  // ms, wraps

// ------------------------------------------------------------ window ---

int windowObject;  // its address is the window's handle
PlatformWindow const offlineWindow = &windowObject;
bool activateOnShow = true;
bool creationFails = false;
void (*waitHook)(void*);
void* waitHookUser;

// Nothing comes in by itself: a wait gives the owner's hook its turn.
class OfflineWindowLayer : public WindowLayer {
public:
    void PollEvents() override {}
    bool WaitEvents() override
    {
        if (waitHook) waitHook(waitHookUser);
        return EmulationMessagePending();
    }
    void DestroyWindow() override {}
};

OfflineWindowLayer windowLayer;

// ------------------------------------------------------------- frame ---

uint16_t* framePixels;
OfflinePresentHook presentHook;
void* presentHookUser;
uint64_t presentCount = 0;

// ------------------------------------------------------- wave device ---

// The samples out: a copy of every buffer as it is written. The play queue
// and the headers are the emulation's.
struct OfflineWave {
    std::mutex lock;                  // guards everything below
    std::condition_variable written;  // signalled on every write
    uint32_t openTime = 0;
    uint32_t openResult = 0;
    std::vector<std::vector<uint8_t>> copies;  // every written buffer, in order
};

// Made once and never freed, so the sound thread may still reach it while
// the process ends.
OfflineWave& Wave()
{
    static OfflineWave* wave = new OfflineWave();
    return *wave;
}

// A device that "plays" only when its owner finishes a buffer.
class OfflineWaveLayer : public WaveDeviceLayer {
public:
    uint32_t OpenDevice() override
    {
        std::lock_guard<std::mutex> hold(Wave().lock);
        if (Wave().openResult != WaveResultNoError) return Wave().openResult;
        Wave().openTime = virtualClock.load();
        return WaveResultNoError;
    }
    void BufferQueued(const WaveHeader* header) override
    {
        OfflineWave& w = Wave();
        {
            std::lock_guard<std::mutex> hold(w.lock);
            if (header->data)
                w.copies.emplace_back(header->data, header->data + header->bufferLength);
            else
                w.copies.emplace_back();
        }
        w.written.notify_all();
    }
};

OfflineWaveLayer waveLayer;

struct Semaphore {
    std::mutex lock;
    std::condition_variable released;
    uint64_t count = 0;
};

}  // namespace

// ------------------------------------------------------------- clock ---

uint32_t OfflineClock() { return virtualClock.load(); }

void OfflineSetClock(uint32_t ms) { virtualClock.store(ms); }

void OfflineAdvanceClock(uint32_t ms) { virtualClock.fetch_add(ms); }

uint32_t PlatformTickCount() { return virtualClock.load(); }

void PlatformSleep(uint32_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    virtualClock.fetch_add(ms);
}

// The clock moves only when the owner moves it: there is nothing to wait for.
void PlatformIdleUntil(uint32_t) {}

// ------------------------------------------------------------ window ---

void OfflineSetActivateOnShow(bool activate) { activateOnShow = activate; }

void OfflineSetWindowCreationFails(bool fails) { creationFails = fails; }

void OfflineSetWaitHook(void (*hook)(void*), void* user)
{
    waitHook = hook;
    waitHookUser = user;
}

int PlatformRegisterWindowClass(const char*, PlatformWindowProc proc)
{
    EmulationRegisterWindowClass(proc, &windowLayer);
    return 1;
}

int PlatformScreenWidth() { return 640; }

int PlatformScreenHeight() { return 480; }

PlatformWindow PlatformCreateWindow(const char*, const char*, int, int, int, int)
{
    if (creationFails || !EmulationMayCreateWindow()) return nullptr;
    EmulationWindowCreated(offlineWindow);
    return offlineWindow;
}

void PlatformShowWindow(PlatformWindow window)
{
    if (EmulationWindowAlive(window) && activateOnShow)
        EmulationSendMessage(window, PlatformMsgActivate, PlatformActivateActive, 0);
}

void PlatformUpdateWindow(PlatformWindow) {}

// ------------------------------------------------------------- frame ---

const uint16_t* OfflineFrame() { return framePixels; }

void OfflineSetPresentHook(OfflinePresentHook hook, void* user)
{
    presentHook = hook;
    presentHookUser = user;
}

uint64_t OfflinePresentCount() { return presentCount; }

uint16_t* PlatformCreateFrameBuffer()
{
    if (!framePixels) framePixels = static_cast<uint16_t*>(std::calloc(PlatformFramePixels, 2));
    return framePixels;
}

void PlatformPresentFrame(PlatformWindow window)
{
    if (!EmulationWindowAlive(window) || !framePixels) return;
    ++presentCount;
    if (presentHook) presentHook(framePixels, presentHookUser);
}

// ------------------------------------------------------- wave device ---

void OfflineSetWaveOpenResult(uint32_t result)
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    Wave().openResult = result;
}

bool OfflineWaveIsOpen() { return EmulationWaveIsOpen(); }

uint32_t OfflineWaveOpenTime()
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    return Wave().openTime;
}

size_t OfflineWaveWrittenCount()
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    return Wave().copies.size();
}

size_t OfflineWaveFinishedCount() { return static_cast<size_t>(EmulationWaveFinishedCount()); }

std::vector<uint8_t> OfflineWaveWrittenBytes(size_t first, size_t count)
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    OfflineWave& w = Wave();
    std::vector<uint8_t> bytes;
    for (size_t i = first; i < first + count && i < w.copies.size(); ++i)
        bytes.insert(bytes.end(), w.copies[i].begin(), w.copies[i].end());
    return bytes;
}

bool OfflineWaveWaitWritten(size_t count, uint32_t timeoutMs)
{
    OfflineWave& w = Wave();
    std::unique_lock<std::mutex> hold(w.lock);
    return w.written.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&w, count] { return w.copies.size() >= count; });
}

bool OfflineWaveFinishNext() { return EmulationWaveFinishOldest(); }

uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    return EmulationWaveOpen(&waveLayer, device, callback, instance);
}

// ------------------------------------------------ threads and signals ---

PlatformSemaphore PlatformCreateSemaphore()
{
    // Never freed (a waiting thread may outlive everything else), but kept
    // in reach for the life of the process.
    static std::mutex listLock;
    static std::vector<Semaphore*>* made = new std::vector<Semaphore*>();
    Semaphore* s = new Semaphore();
    std::lock_guard<std::mutex> hold(listLock);
    made->push_back(s);
    return s;
}

void PlatformSemaphoreRelease(PlatformSemaphore semaphore)
{
    Semaphore* s = static_cast<Semaphore*>(semaphore);
    {
        std::lock_guard<std::mutex> hold(s->lock);
        ++s->count;
    }
    s->released.notify_one();
}

void PlatformSemaphoreWait(PlatformSemaphore semaphore)
{
    Semaphore* s = static_cast<Semaphore*>(semaphore);
    std::unique_lock<std::mutex> hold(s->lock);
    s->released.wait(hold, [s] { return s->count > 0; });
    --s->count;
}

int PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    std::thread(entry, argument).detach();
    return 1;
}

// ---------------------------------------------------- for tests only ---

void OfflineResetForTests()
{
    EmulationResetForTests();
    virtualClock.store(0);

    activateOnShow = true;
    creationFails = false;
    waitHook = nullptr;
    waitHookUser = nullptr;

    std::free(framePixels);
    framePixels = nullptr;
    presentHook = nullptr;
    presentHookUser = nullptr;
    presentCount = 0;

    OfflineWave& w = Wave();
    std::lock_guard<std::mutex> hold(w.lock);
    w.openTime = 0;
    w.openResult = 0;
    w.copies.clear();
}
