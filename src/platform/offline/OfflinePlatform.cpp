// The platform interface without a machine (see OfflinePlatform.h).
#include "platform/offline/OfflinePlatform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/emulation/Emulation.h"

// ------------------------------------------------------------- state ---

// Nothing comes in by itself: a wait gives the owner's hook its turn.
class OfflineWindowLayer final : public WindowLayer {
public:
    explicit OfflineWindowLayer(OfflinePlatform::State* state) : state_(state) {}
    void PollEvents() override {}
    bool WaitEvents() override;
    void DestroyWindow() override {}

private:
    OfflinePlatform::State* state_;
};

// A device that "plays" only when its owner finishes a buffer.
class OfflineWaveLayer final : public WaveDeviceLayer {
public:
    explicit OfflineWaveLayer(OfflinePlatform::State* state) : state_(state) {}
    uint32_t OpenDevice() override;
    void BufferQueued(const WaveHeader* header) override;

private:
    OfflinePlatform::State* state_;
};

// Everything one OfflinePlatform holds. The clock is atomic and the wave fields have their own
// lock because several threads may reach them; the window and frame fields have neither and belong
// to the main thread. Both layers keep a pointer back to this object, so it must stay at one
// address.
struct OfflinePlatform::State {
    // The message queue and the wave device's bookkeeping.
    Emulation emulation;

    // -- clock
    std::atomic<uint32_t> clock{0};  // ms, wraps

    // -- window
    int windowObject = 0;  // its address is the window's handle
    bool activateOnShow = true;
    bool creationFails = false;
    void (*waitHook)(void*) = nullptr;
    void* waitHookUser = nullptr;
    OfflineWindowLayer windowLayer{this};

    // -- frame
    uint16_t* framePixels = nullptr;
    PresentHook presentHook = nullptr;
    void* presentHookUser = nullptr;
    uint64_t presentCount = 0;

    // -- wave device: the samples out, a copy of every buffer as it is
    // written (the play queue and the headers are the emulation's)
    std::mutex waveLock;                  // guards the four below
    std::condition_variable waveWritten;  // signalled on every write
    uint32_t waveOpenTime = 0;
    uint32_t waveOpenResult = 0;
    std::vector<std::vector<uint8_t>> copies;  // every written buffer, in order
    OfflineWaveLayer waveLayer{this};

    // The handle serves only as an identity to compare; the int behind it is never read.
    PlatformWindow Window() { return &windowObject; }
};

namespace {

// The platform that the functions of Platform.h run on: the one made last,
// while it exists.
std::atomic<OfflinePlatform::State*> current{nullptr};

// For platform functions that can't work without an owner: it aborts with a message instead of
// returning null. LayerEmulation reads the same pointer but passes the null on, so the emulation's
// own functions fall back to their defaults.
OfflinePlatform::State& Current()
{
    OfflinePlatform::State* state = current.load();
    if (!state) {
        std::fputs("offline platform: a platform function was called with no OfflinePlatform\n",
                   stderr);
        std::abort();
    }
    return *state;
}

// A counting semaphore: releases made before a wait are kept in count. Two releases with nobody
// waiting let the next two waits through at once.
struct Semaphore {
    std::mutex lock;
    std::condition_variable released;
    uint64_t count = 0;
};

}  // namespace

bool OfflineWindowLayer::WaitEvents()
{
    // The hook stands in for the outside world: it can post messages, finish buffers or move the
    // clock before the loop looks again.
    if (state_->waitHook) state_->waitHook(state_->waitHookUser);
    // False when the hook left the queue empty, or when there is no hook. GetMessage then posts a
    // quit with code 0, so a loop with no input left ends instead of spinning.
    return state_->emulation.window.MessagePending();
}

uint32_t OfflineWaveLayer::OpenDevice()
{
    std::lock_guard<std::mutex> hold(state_->waveLock);
    // A result set by SetWaveOpenResult is returned before the open time is recorded, and
    // WaveEmulation::Open then leaves the device closed.
    if (state_->waveOpenResult != WaveResultNoError) return state_->waveOpenResult;
    state_->waveOpenTime = state_->clock.load();
    return WaveResultNoError;
}

// Copies the samples as they are written, so the owner can still read them after the program has
// refilled the buffer.
void OfflineWaveLayer::BufferQueued(const WaveHeader* header)
{
    {
        std::lock_guard<std::mutex> hold(state_->waveLock);
        // A header without data still adds an empty copy, which keeps the index in copies equal to
        // the order of the writes.
        if (header->data)
            state_->copies.emplace_back(header->data, header->data + header->bufferLength);
        else
            state_->copies.emplace_back();
    }
    // Wakes every waiter, since each may be waiting for a different count.
    state_->waveWritten.notify_all();
}

OfflinePlatform::OfflinePlatform() : state_(new State())
{
    State* expected = nullptr;
    // Takes the place only if it is empty, in one atomic step, so two objects made at the same
    // moment can't both succeed.
    if (!current.compare_exchange_strong(expected, state_.get())) {
        std::fputs("offline platform: a second OfflinePlatform while one exists\n", stderr);
        std::abort();
    }
}

OfflinePlatform::~OfflinePlatform()
{
    // Cleared before the state goes, so later calls find no platform rather than freed memory.
    // Threads still using the platform must have ended by now.
    current.store(nullptr);
    // Matches the calloc in PlatformCreateFrameBuffer; null if no frame was ever asked for.
    std::free(state_->framePixels);
}

Emulation* LayerEmulation()
{
    OfflinePlatform::State* state = current.load();
    return state ? &state->emulation : nullptr;
}

// ------------------------------------------------------------- clock ---

uint32_t OfflinePlatform::Clock() const { return state_->clock.load(); }

void OfflinePlatform::SetClock(uint32_t ms) { state_->clock.store(ms); }

// The sum wraps at 32 bits: 0xFFFFFFF0 advanced by 0x20 gives 0x10.
void OfflinePlatform::AdvanceClock(uint32_t ms) { state_->clock.fetch_add(ms); }

uint32_t PlatformTickCount() { return Current().clock.load(); }

void PlatformSleep(uint32_t ms)
{
    // A zero sleep only yields, leaves the clock alone and works even without an OfflinePlatform.
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // No real time passes: the clock jumps ahead for every thread, and the call returns at once. A
    // loop that sleeps 10 ms five times sees the clock 50 ms later.
    Current().clock.fetch_add(ms);
}

// The clock moves only when the owner moves it: there is nothing to wait for.
void PlatformIdleUntil(uint32_t) {}

// ------------------------------------------------------------ window ---

void OfflinePlatform::SetActivateOnShow(bool activate) { state_->activateOnShow = activate; }

void OfflinePlatform::SetWindowCreationFails(bool fails) { state_->creationFails = fails; }

void OfflinePlatform::SetWaitHook(void (*hook)(void*), void* user)
{
    state_->waitHook = hook;
    state_->waitHookUser = user;
}

int PlatformRegisterWindowClass(const char*, PlatformWindowProc proc)
{
    OfflinePlatform::State& s = Current();
    s.emulation.window.RegisterWindowClass(proc, &s.windowLayer);
    return 1;
}

int PlatformScreenWidth() { return 640; }

int PlatformScreenHeight() { return 480; }

PlatformWindow PlatformCreateWindow(const char*, const char*, int, int, int, int, void* userData)
{
    OfflinePlatform::State& s = Current();
    // creationFails leaves the emulation untouched, so creation can still succeed once the flag is
    // cleared.
    if (s.creationFails || !s.emulation.window.MayCreateWindow()) return nullptr;
    // The procedure handles PlatformMsgCreate inside this call, before the caller has received the
    // handle.
    s.emulation.window.WindowCreated(s.Window(), userData);
    return s.Window();
}

void PlatformShowWindow(PlatformWindow window)
{
    OfflinePlatform::State& s = Current();
    // Sent past the queue, so the program is already active when PlatformShowWindow returns.
    if (s.emulation.window.WindowAlive(window) && s.activateOnShow)
        s.emulation.window.SendMessage(window, PlatformMsgActivate, PlatformActivateActive, 0);
}

void PlatformUpdateWindow(PlatformWindow) {}

// ------------------------------------------------------------- frame ---

const uint16_t* OfflinePlatform::FrameMemory() const { return state_->framePixels; }

void OfflinePlatform::SetPresentHook(PresentHook hook, void* user)
{
    state_->presentHook = hook;
    state_->presentHookUser = user;
}

uint64_t OfflinePlatform::PresentCount() const { return state_->presentCount; }

uint16_t* PlatformCreateFrameBuffer()
{
    OfflinePlatform::State& s = Current();
    // The frame is made once, zeroed, at two bytes a pixel; later calls return the same memory. If
    // the allocation fails the result is null and the next call tries again.
    if (!s.framePixels) s.framePixels = static_cast<uint16_t*>(std::calloc(PlatformFramePixels, 2));
    return s.framePixels;
}

void PlatformPresentFrame(PlatformWindow window)
{
    OfflinePlatform::State& s = Current();
    // A present without a living window or a frame neither counts nor reaches the hook.
    if (!s.emulation.window.WindowAlive(window) || !s.framePixels) return;
    // Counted before the hook runs, so a hook that reads PresentCount finds its own frame
    // included.
    ++s.presentCount;
    if (s.presentHook) s.presentHook(s.framePixels, s.presentHookUser);
}

// ------------------------------------------------------- wave device ---

void OfflinePlatform::SetWaveOpenResult(uint32_t result)
{
    std::lock_guard<std::mutex> hold(state_->waveLock);
    state_->waveOpenResult = result;
}

bool OfflinePlatform::WaveIsOpen() { return state_->emulation.wave.IsOpen(); }

uint32_t OfflinePlatform::WaveOpenTime()
{
    std::lock_guard<std::mutex> hold(state_->waveLock);
    return state_->waveOpenTime;
}

size_t OfflinePlatform::WaveWrittenCount()
{
    std::lock_guard<std::mutex> hold(state_->waveLock);
    // Counts the copies rather than asking the emulation, whose count rises slightly earlier in a
    // write. Each buffer counted here can therefore be read with WaveWrittenBytes.
    return state_->copies.size();
}

size_t OfflinePlatform::WaveFinishedCount()
{
    return static_cast<size_t>(state_->emulation.wave.FinishedCount());
}

// Joins the copies of a run of buffers, cut short at the last one written. With buffers of 4, 0
// and 6 bytes, first 1 and count 5 give the 6 bytes of the third.
std::vector<uint8_t> OfflinePlatform::WaveWrittenBytes(size_t first, size_t count)
{
    std::lock_guard<std::mutex> hold(state_->waveLock);
    std::vector<uint8_t> bytes;
    const auto& copies = state_->copies;
    for (size_t i = first; i < first + count && i < copies.size(); ++i)
        bytes.insert(bytes.end(), copies[i].begin(), copies[i].end());
    return bytes;
}

bool OfflinePlatform::WaveWaitWritten(size_t count, uint32_t timeoutMs)
{
    State& s = *state_;
    std::unique_lock<std::mutex> hold(s.waveLock);
    // The condition is tested before any waiting, so a count already reached returns true even
    // with a timeout of 0. This timeout is real time, not the offline clock.
    return s.waveWritten.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                  [&s, count] { return s.copies.size() >= count; });
}

// The device's notification runs inside this call, on the owner's thread. False when no buffer is
// waiting.
bool OfflinePlatform::WaveFinishNext() { return state_->emulation.wave.FinishOldest(); }

uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    OfflinePlatform::State& s = Current();
    return s.emulation.wave.Open(&s.waveLayer, device, callback, instance);
}

// ------------------------------------------------ threads and signals ---

namespace {

// Every semaphore not given back, kept in reach for the life of the process
// (a detached thread may still wait on one while the process ends).
std::mutex semaphoreListLock;
std::vector<Semaphore*>& Semaphores()
{
    // The vector is never deleted, so no destructor at exit can take it from a thread that is
    // still running.
    static std::vector<Semaphore*>* made = new std::vector<Semaphore*>();
    return *made;
}

}  // namespace

PlatformSemaphore PlatformCreateSemaphore()
{
    Semaphore* s = new Semaphore();
    std::lock_guard<std::mutex> hold(semaphoreListLock);
    Semaphores().push_back(s);
    return s;
}

void PlatformDestroySemaphore(PlatformSemaphore semaphore)
{
    if (!semaphore) return;
    Semaphore* s = static_cast<Semaphore*>(semaphore);
    {
        std::lock_guard<std::mutex> hold(semaphoreListLock);
        std::vector<Semaphore*>& made = Semaphores();
        // The list isn't ordered, so the entry is found by its address.
        for (size_t i = 0; i < made.size(); ++i) {
            if (made[i] == s) {
                made.erase(made.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    // No thread may still be waiting on the semaphore or about to release it.
    delete s;
}

void PlatformSemaphoreRelease(PlatformSemaphore semaphore)
{
    Semaphore* s = static_cast<Semaphore*>(semaphore);
    {
        std::lock_guard<std::mutex> hold(s->lock);
        ++s->count;
    }
    // One release raises the count by one, so waking one waiter is enough.
    s->released.notify_one();
}

void PlatformSemaphoreWait(PlatformSemaphore semaphore)
{
    Semaphore* s = static_cast<Semaphore*>(semaphore);
    std::unique_lock<std::mutex> hold(s->lock);
    // Testing the count covers both a release that came before the wait and a wakeup without one.
    s->released.wait(hold, [s] { return s->count > 0; });
    --s->count;
}

PlatformThread PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    // The thread object lives on the heap as the handle, and PlatformJoinThread is what frees it.
    return new std::thread(entry, argument);
}

void PlatformJoinThread(PlatformThread thread)
{
    if (!thread) return;
    std::thread* t = static_cast<std::thread*>(thread);
    // Joined before the delete, because destroying a std::thread that is still joinable ends the
    // program. The handle is dead afterwards and must not be joined again.
    t->join();
    delete t;
}
