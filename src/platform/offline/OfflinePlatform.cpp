// The platform interface without a machine (see OfflinePlatform.h).
#include "platform/offline/OfflinePlatform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace {

enum : int { FrameWidth = 240, FrameHeight = 320 };

// ------------------------------------------------------------- clock ---

std::atomic<uint32_t> virtualClock{0};  // ms, wraps

// ------------------------------------------------------------ window ---

int windowObject;                       // its address is the window's handle
PlatformWindow const offlineWindow = &windowObject;
PlatformWindowProc windowProc;
bool windowMade = false;
bool windowAlive = false;
bool activateOnShow = true;
bool creationFails = false;
std::deque<PlatformMessage> messages;  // main thread only
void (*waitHook)(void*);
void* waitHookUser;

// ------------------------------------------------------------- frame ---

uint16_t* framePixels;
OfflinePresentHook presentHook;
void* presentHookUser;
uint64_t presentCount = 0;

// ------------------------------------------------------- wave device ---

struct OfflineWave {
    std::mutex lock;                     // guards everything below
    std::condition_variable written;     // signalled on every write
    bool open = false;
    uint32_t openTime = 0;
    uint32_t openResult = 0;
    WaveDeviceCallback callback = nullptr;
    uintptr_t instance = 0;
    std::vector<std::vector<uint8_t>> copies;  // every written buffer, in order
    std::deque<WaveHeader*> queue;             // written, not yet finished
    size_t finished = 0;
};

// Made once and never freed, so the sound thread may still reach it while
// the process ends.
OfflineWave& Wave()
{
    static OfflineWave* wave = new OfflineWave();
    return *wave;
}

int deviceObject;  // its address is the device's handle

struct Semaphore {
    std::mutex lock;
    std::condition_variable released;
    uint64_t count = 0;
};

}  // namespace

// ------------------------------------------------------------- clock ---

uint32_t OfflineClock()
{
    return virtualClock.load();
}

void OfflineSetClock(uint32_t ms)
{
    virtualClock.store(ms);
}

void OfflineAdvanceClock(uint32_t ms)
{
    virtualClock.fetch_add(ms);
}

uint32_t PlatformTickCount()
{
    return virtualClock.load();
}

void PlatformSleep(uint32_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    virtualClock.fetch_add(ms);
}

// ------------------------------------------------------------ window ---

void OfflineSetActivateOnShow(bool activate)
{
    activateOnShow = activate;
}

void OfflineSetWindowCreationFails(bool fails)
{
    creationFails = fails;
}

void OfflineSetWaitHook(void (*hook)(void*), void* user)
{
    waitHook = hook;
    waitHookUser = user;
}

int PlatformRegisterWindowClass(const char*, PlatformWindowProc proc)
{
    windowProc = proc;
    return 1;
}

int PlatformScreenWidth()
{
    return 640;
}

int PlatformScreenHeight()
{
    return 480;
}

PlatformWindow PlatformCreateWindow(const char*, const char*, int, int, int, int)
{
    if (creationFails || windowMade || !windowProc) return nullptr;
    windowMade = true;
    windowAlive = true;
    windowProc(offlineWindow, PlatformMsgCreate, 0, 0);
    return offlineWindow;
}

void PlatformShowWindow(PlatformWindow window)
{
    if (window == offlineWindow && windowAlive && activateOnShow)
        windowProc(window, PlatformMsgActivate, PlatformActivateActive, 0);
}

void PlatformUpdateWindow(PlatformWindow) {}

int PlatformPeekMessage()
{
    return messages.empty() ? 0 : 1;
}

int PlatformGetMessage(PlatformMessage* msg)
{
    if (messages.empty()) {
        if (waitHook) waitHook(waitHookUser);
        // Nothing can ever arrive by itself here: end rather than hang.
        if (messages.empty()) PlatformPostQuitMessage(0);
    }
    *msg = messages.front();
    messages.pop_front();
    return msg->message == PlatformMsgQuit ? 0 : 1;
}

void PlatformTranslateMessage(const PlatformMessage*) {}

intptr_t PlatformDispatchMessage(const PlatformMessage* msg)
{
    if (msg->window != offlineWindow || !windowAlive || !windowProc) return 0;
    return windowProc(msg->window, msg->message, msg->wParam, msg->lParam);
}

void PlatformWaitMessage()
{
    if (messages.empty() && waitHook) waitHook(waitHookUser);
}

void PlatformPostMessage(PlatformWindow window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam)
{
    messages.push_back(PlatformMessage{window, message, wParam, lParam});
}

void PlatformPostQuitMessage(int exitCode)
{
    messages.push_back(
        PlatformMessage{nullptr, PlatformMsgQuit, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uintptr_t, intptr_t)
{
    if (window == offlineWindow && windowAlive && message == PlatformMsgClose) {
        windowAlive = false;
        windowProc(window, PlatformMsgDestroy, 0, 0);
    }
    return 0;
}

// ------------------------------------------------------------- frame ---

const uint16_t* OfflineFrame()
{
    return framePixels;
}

void OfflineSetPresentHook(OfflinePresentHook hook, void* user)
{
    presentHook = hook;
    presentHookUser = user;
}

uint64_t OfflinePresentCount()
{
    return presentCount;
}

uint16_t* PlatformCreateFrameBuffer()
{
    if (!framePixels)
        framePixels = static_cast<uint16_t*>(std::calloc(FrameWidth * FrameHeight, 2));
    return framePixels;
}

void PlatformPresentFrame(PlatformWindow window)
{
    if (window != offlineWindow || !windowAlive || !framePixels) return;
    ++presentCount;
    if (presentHook) presentHook(framePixels, presentHookUser);
}

// ------------------------------------------------------- wave device ---

void OfflineSetWaveOpenResult(uint32_t result)
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    Wave().openResult = result;
}

bool OfflineWaveIsOpen()
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    return Wave().open;
}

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

size_t OfflineWaveFinishedCount()
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    return Wave().finished;
}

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

bool OfflineWaveFinishNext()
{
    OfflineWave& w = Wave();
    WaveHeader* h;
    WaveDeviceCallback callback;
    uintptr_t instance;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        if (w.queue.empty()) return false;
        h = w.queue.front();
        w.queue.pop_front();
        h->flags = (h->flags & ~WaveHeaderInQueue) | WaveHeaderDone;
        ++w.finished;
        callback = w.callback;
        instance = w.instance;
    }
    if (callback)
        callback(&deviceObject, WaveMessageDone, instance, reinterpret_cast<uintptr_t>(h), 0);
    return true;
}

uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    OfflineWave& w = Wave();
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.openResult != 0) return w.openResult;
    if (w.open) return 4;  // one device per program (MMSYSERR_ALLOCATED)
    w.open = true;
    w.openTime = virtualClock.load();
    w.callback = callback;
    w.instance = instance;
    *device = &deviceObject;
    return 0;
}

uint32_t PlatformWavePrepare(PlatformWaveDevice, WaveHeader* header)
{
    header->flags |= WaveHeaderPrepared;
    return 0;
}

uint32_t PlatformWaveWrite(PlatformWaveDevice device, WaveHeader* header)
{
    OfflineWave& w = Wave();
    {
        std::lock_guard<std::mutex> hold(w.lock);
        if (device != &deviceObject || !w.open) return 5;        // MMSYSERR_INVALHANDLE
        if (!(header->flags & WaveHeaderPrepared)) return 34;   // WAVERR_UNPREPARED
        header->flags = (header->flags & ~WaveHeaderDone) | WaveHeaderInQueue;
        if (header->data)
            w.copies.emplace_back(header->data, header->data + header->bufferLength);
        else
            w.copies.emplace_back();
        w.queue.push_back(header);
    }
    w.written.notify_all();
    return 0;
}

uint32_t PlatformWaveUnprepare(PlatformWaveDevice, WaveHeader* header)
{
    std::lock_guard<std::mutex> hold(Wave().lock);
    if (header->flags & WaveHeaderInQueue) return 33;  // WAVERR_STILLPLAYING
    header->flags &= ~WaveHeaderPrepared;
    return 0;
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
    virtualClock.store(0);

    windowProc = nullptr;
    windowMade = false;
    windowAlive = false;
    activateOnShow = true;
    creationFails = false;
    messages.clear();
    waitHook = nullptr;
    waitHookUser = nullptr;

    std::free(framePixels);
    framePixels = nullptr;
    presentHook = nullptr;
    presentHookUser = nullptr;
    presentCount = 0;

    OfflineWave& w = Wave();
    std::lock_guard<std::mutex> hold(w.lock);
    w.open = false;
    w.openTime = 0;
    w.openResult = 0;
    w.callback = nullptr;
    w.instance = 0;
    w.copies.clear();
    w.queue.clear();
    w.finished = 0;
}
