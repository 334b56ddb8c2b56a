// The platform interface over SDL2: one window with a streaming RGB565
// texture, SDL events translated into the intro's message vocabulary, the
// SDL clock, threads and semaphores, and the wave device as an SDL audio
// device in callback mode that plays the written buffers back to back. The
// message queue and the wave headers' bookkeeping are the emulation's
// (platform/emulation/Emulation.h).
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/emulation/Emulation.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

enum : int {
    BorderWaitMs = 5000,  // how long to keep asking the window manager for its decorations
};

enum : int64_t {
    NsPerMs = 1000000,
    // Closer to a frame falling due than this, the idle wait sleeps to the
    // exact moment instead of waiting for events with SDL's whole
    // milliseconds.
    FineWaitNs = 1500000,
};

int frameScale = 1;            // 1..SdlMaxScale: each frame pixel an N x N block in the window
bool startFullScreen = false;  // full screen from the moment the window is shown

std::string programName = "ornavel";
std::string windowError;
std::string waveError;
std::string appId;                  // the window's class and app id; empty: SDL's own
const uint8_t* iconPixels;          // the window's icon, 8-bit RGBA; null: none
int iconWidth = 0, iconHeight = 0;  // its size

// ------------------------------------------------------------- clock ---

// The tick count: whole milliseconds of the monotonic clock since the layer
// started, so that the moment a tick begins is known to the nanosecond.
int64_t MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const int64_t clockStart = MonotonicNs();

// ------------------------------------------------------------- window ---

struct SdlWindow {
    SDL_Window* window;  // null once destroyed
    SDL_Renderer* renderer;
    SDL_Texture* texture;         // 240 x 320 RGB565, streaming
    uint32_t windowId;            // SDL's id of the window, for its events
    int outerX, outerY;           // requested outer position
    int outerWidth, outerHeight;  // requested outer size, decorations included
    bool bordersPending;          // the decorations are not known yet
    uint32_t shownAt;             // SDL clock when shown (or when full screen was left)
    bool fullScreen;              // the window covers the screen
};

SdlWindow mainWindow;  // the one window; its address is the handle
bool windowMade = false;
SDL_threadID mainThreadId;  // the thread that made the window
uint16_t* framePixels;      // the frame buffer, made once

// Runs `f` with stderr sent to /dev/null: the video and audio back ends print
// diagnostics of their own that are not the program's to show (SDL reports
// its errors through SDL_GetError).
template <typename F>
auto Quietly(F f) -> decltype(f())
{
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    auto result = f();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0) close(null);
    return result;
}

// Why no window can be shown: the displays named in the environment could
// not be opened, or none is named. `sdlError` is SDL's own reason, if any.
std::string NoDisplayReason(const char* sdlError)
{
    std::string named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = SDL_getenv(variable);
        if (!value || !*value) continue;
        if (!named.empty()) named += " or ";
        named += "'" + std::string(value) + "' (" + variable + ")";
    }
    if (!named.empty()) return "the display " + named + " could not be opened";
    if (sdlError && *sdlError) return sdlError;
    return "no display to show the window on (DISPLAY or WAYLAND_DISPLAY is not set)";
}

bool InitVideo()
{
    static bool failed = false;  // tried once and failed: not tried again
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (failed) return false;
    failed = true;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window's class (X11) and app id (Wayland) name its desktop entry,
    // unless the environment names others.
    if (!appId.empty()) {
        setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0);
    }
    // The window's own surface (shared memory on X11) takes a frame as fast
    // as a GL-backed one and is made in a few ms instead of a hundred or more.
    // Left to the environment when it says otherwise.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (Quietly([] { return SDL_InitSubSystem(SDL_INIT_VIDEO); }) != 0) {
        windowError = NoDisplayReason(SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a window
    // nobody can see (or close) is no window, unless that was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        windowError = NoDisplayReason(nullptr);
        return false;
    }
    failed = false;
    return true;
}

// The message queue and the wave device's bookkeeping of the program. Made
// once and never freed, so that SDL's audio thread may still reach it while
// the process ends.
Emulation& TheEmulation()
{
    static Emulation* emulation = new Emulation();
    return *emulation;
}

bool Alive(PlatformWindow window) { return TheEmulation().window.WindowAlive(window); }

// Paints the whole client area in the system window colour; in full screen
// the area around the frame is black, and so is what a paint request erases.
void FillWithWindowColour()
{
    uint8_t level = mainWindow.fullScreen ? 0 : 255;
    SDL_SetRenderDrawColor(mainWindow.renderer, level, level, level, 255);
    SDL_RenderClear(mainWindow.renderer);
    SDL_RenderPresent(mainWindow.renderer);
}

// Where the frame goes in the client area: at the top-left corner, each pixel
// a frameScale x frameScale block, clipped by the client area; in full screen
// at the largest whole scale that fits, centred.
SDL_Rect FrameRect()
{
    int scale = frameScale;
    SDL_Rect where = {0, 0, 0, 0};
    int width = 0, height = 0;
    if (mainWindow.fullScreen &&
        SDL_GetRendererOutputSize(mainWindow.renderer, &width, &height) == 0) {
        scale = SdlFullScreenScale(width, height);
        where.x = (width - PlatformFrameWidth * scale) / 2;
        where.y = (height - PlatformFrameHeight * scale) / 2;
    }
    where.w = PlatformFrameWidth * scale;
    where.h = PlatformFrameHeight * scale;
    return where;
}

// Switches between the window and full screen.
void SetFullScreen(bool on)
{
    if (!mainWindow.window || on == mainWindow.fullScreen) return;
    if (SDL_SetWindowFullscreen(mainWindow.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return;
    mainWindow.fullScreen = on;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    if (!on) {
        // Back in the window: the decorations are measured again, so that the
        // outer size is the one asked for.
        mainWindow.bordersPending = true;
        mainWindow.shownAt = SDL_GetTicks();
    }
    FillWithWindowColour();
}

// F11 and Alt+Enter switch between the window and full screen; they are the
// layer's own keys, as the window manager's are, and reach no window
// procedure.
bool IsFullScreenKey(const SDL_KeyboardEvent& key)
{
    const uint16_t others = KMOD_CTRL | KMOD_SHIFT | KMOD_GUI;
    uint16_t mod = key.keysym.mod;
    if (key.keysym.sym == SDLK_F11) return (mod & (others | KMOD_ALT)) == 0;
    bool altAlone = (mod & KMOD_ALT) != 0 && (mod & others) == 0;
    return altAlone && (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER);
}

// Once the window manager has told its decorations, shrinks the client area
// by them so that the outer size stays as asked, and keeps the outer corner
// where it was asked to be.
void ApplyBorders()
{
    if (!mainWindow.bordersPending || !mainWindow.window || mainWindow.fullScreen) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(mainWindow.window, &top, &left, &bottom, &right) == 0 &&
        (top | left | bottom | right) != 0) {
        mainWindow.bordersPending = false;
        SDL_SetWindowSize(mainWindow.window, mainWindow.outerWidth - left - right,
                          mainWindow.outerHeight - top - bottom);
        SDL_SetWindowPosition(mainWindow.window, mainWindow.outerX + left, mainWindow.outerY + top);
        return;
    }
    if (SDL_GetTicks() - mainWindow.shownAt > BorderWaitMs) mainWindow.bordersPending = false;
}

void Queue(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    TheEmulation().window.PostMessage(&mainWindow, message, wParam, lParam);
}

// A virtual key code for the keys that have one in plain ASCII.
uintptr_t VirtualKey(SDL_Keycode key)
{
    if (key == SDLK_ESCAPE) return PlatformKeyEscape;
    if (key >= 'a' && key <= 'z') return static_cast<uintptr_t>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || key == ' ' || key == '\r' || key == '\t' || key == '\b')
        return static_cast<uintptr_t>(key);
    return 0;
}

// Turns one SDL event into the message it stands for, if any.
void Translate(const SDL_Event& e)
{
    if (!Alive(&mainWindow)) return;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.windowID != mainWindow.windowId) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Queue(PlatformMsgActivate, PlatformActivateActive, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Queue(PlatformMsgActivate, PlatformActivateInactive, 0);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Queue(PlatformMsgClose, 0, 0);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    Queue(PlatformMsgPaint, 0, 0);
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.windowID != mainWindow.windowId) break;
            if (IsFullScreenKey(e.key)) {
                if (!e.key.repeat) SetFullScreen(!mainWindow.fullScreen);
                break;
            }
            Queue(PlatformMsgKeyDown, VirtualKey(e.key.keysym.sym), 0);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.windowID == mainWindow.windowId) {
                uint32_t xy = (static_cast<uint32_t>(e.motion.y & 0xFFFF) << 16) |
                              static_cast<uint32_t>(e.motion.x & 0xFFFF);
                Queue(PlatformMsgMouseMove, 0, static_cast<intptr_t>(xy));
            }
            break;
        case SDL_QUIT:  // Ctrl-C or the session ending: close like the close box
            Queue(PlatformMsgClose, 0, 0);
            break;
        default:
            break;
    }
}

// Events in: SDL's event queue, read on the main thread.
class SdlWindowLayer : public WindowLayer {
public:
    void PollEvents() override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Translate(e);
        ApplyBorders();
    }
    bool WaitEvents() override
    {
        SDL_Event e;
        // While the decorations are still to come, wake now and then to look.
        bool timed = mainWindow.bordersPending;
        int got = timed ? SDL_WaitEventTimeout(&e, 50) : SDL_WaitEvent(&e);
        if (got) Translate(e);
        ApplyBorders();
        // Without a time limit, no event means the event queue is gone.
        return got != 0 || timed;
    }
    void DestroyWindow() override
    {
        SDL_DestroyTexture(mainWindow.texture);
        SDL_DestroyRenderer(mainWindow.renderer);
        SDL_DestroyWindow(mainWindow.window);
        mainWindow.texture = nullptr;
        mainWindow.renderer = nullptr;
        mainWindow.window = nullptr;
    }
    void PaintBackground() override { FillWithWindowColour(); }
};

SdlWindowLayer windowLayer;

// -------------------------------------------------------- wave device ---

// Samples out: SDL's audio device pulls bytes from the oldest written
// buffer; the play queue itself is the emulation's.
struct SdlWaveDevice {
    SDL_AudioDeviceID id;
    uint32_t position;                // bytes of the oldest buffer already played
    std::mutex lock;                  // guards anyWritten
    std::condition_variable written;  // the first buffer was written
    bool anyWritten;                  // the first buffer has arrived
    bool closed = false;              // SDL's device has been closed
};

// Closes SDL's device once: it returns when the audio thread has left the
// callback for good.
void CloseSdlDevice(SdlWaveDevice* dev)
{
    if (dev->closed) return;
    {
        // An audio thread still waiting for the first buffer goes on.
        std::lock_guard<std::mutex> hold(dev->lock);
        dev->anyWritten = true;
    }
    dev->written.notify_all();
    SDL_CloseAudioDevice(dev->id);
    dev->closed = true;
}

SdlWaveDevice* openDevice;  // the device opened by PlatformWaveOpen, until it is closed
SdlWaveWriteHook writeHook;
void* writeHookUser;

// SDL's audio thread asks for `length` bytes. The stream begins with the
// first written buffer (the wait below keeps the device from starting with
// silence of its own); after that it is silent only where the buffers run dry.
void AudioCallback(void* user, Uint8* stream, int length)
{
    SdlWaveDevice* dev = static_cast<SdlWaveDevice*>(user);
    {
        std::unique_lock<std::mutex> hold(dev->lock);
        if (!dev->anyWritten)
            dev->written.wait_for(hold, std::chrono::seconds(1), [dev] { return dev->anyWritten; });
    }
    while (length > 0) {
        WaveHeader* h = TheEmulation().wave.Oldest();
        if (!h) break;
        uint32_t left = h->data ? h->bufferLength - dev->position : 0;
        uint32_t n = left < static_cast<uint32_t>(length) ? left : static_cast<uint32_t>(length);
        if (n > 0) {
            std::memcpy(stream, h->data + dev->position, n);
            stream += n;
            length -= static_cast<int>(n);
            dev->position += n;
        }
        if (!h->data || dev->position >= h->bufferLength) {
            dev->position = 0;
            TheEmulation().wave.FinishOldest();
        }
    }
    if (length > 0) std::memset(stream, 0, static_cast<size_t>(length));
}

class SdlWaveLayer : public WaveDeviceLayer {
public:
    uint32_t OpenDevice() override;
    void BufferWriting(const WaveHeader* header) override
    {
        if (writeHook) writeHook(header, writeHookUser);
    }
    void BufferQueued(const WaveHeader*) override
    {
        {
            std::lock_guard<std::mutex> hold(openDevice->lock);
            openDevice->anyWritten = true;
        }
        openDevice->written.notify_all();
    }
    // The wave output has stopped writing (its refill thread has ended):
    // the device record can go.
    void StopDevice() override
    {
        if (!openDevice) return;
        CloseSdlDevice(openDevice);
        delete openDevice;
        openDevice = nullptr;
    }
};

SdlWaveLayer waveLayer;

struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};

int ThreadMain(void* parameter)
{
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.entry(start.argument);
    return 0;
}

}  // namespace

Emulation* LayerEmulation() { return &TheEmulation(); }

// ------------------------------------------------------------- extras ---

void SdlSetProgramName(const char* name) { programName = name; }

void SdlSetAppId(const char* id) { appId = id ? id : ""; }

void SdlSetWindowIcon(const uint8_t* rgba, int width, int height)
{
    iconPixels = rgba;
    iconWidth = width;
    iconHeight = height;
}

const char* SdlWindowError() { return windowError.empty() ? nullptr : windowError.c_str(); }

const char* SdlWaveError() { return waveError.empty() ? nullptr : waveError.c_str(); }

void SdlSetWaveWriteHook(SdlWaveWriteHook hook, void* user)
{
    writeHook = hook;
    writeHookUser = user;
}

uint64_t SdlWaveBuffersFinished() { return TheEmulation().wave.FinishedCount(); }

void SdlPauseWave(int paused)
{
    if (openDevice) SDL_PauseAudioDevice(openDevice->id, paused ? 1 : 0);
}

void SdlSetScale(int scale)
{
    frameScale = scale < 1 ? 1 : (scale > SdlMaxScale ? SdlMaxScale : scale);
}

void SdlSetStartFullScreen(bool fullScreen) { startFullScreen = fullScreen; }

int SdlLargestScaleThatFits(int scale, int width, int height, int areaWidth, int areaHeight)
{
    while (scale > 1 && (width * scale > areaWidth || height * scale > areaHeight)) --scale;
    return scale;
}

int SdlFullScreenScale(int width, int height)
{
    int byWidth = width / PlatformFrameWidth, byHeight = height / PlatformFrameHeight;
    int scale = byWidth < byHeight ? byWidth : byHeight;
    return scale < 1 ? 1 : scale;
}

void SdlShutdown()
{
    // A refill thread may still write to the device record, which stays.
    if (openDevice) CloseSdlDevice(openDevice);
    // SDL's X11 video wakes its own wait for events with a message sent to
    // the window over a second display connection. The server may take the
    // last such message after the window's destruction, which went over the
    // first; the "BadWindow" it answers with waits on the second connection
    // until that is closed, and Xlib's default handler (which SDL puts back
    // just before closing) then ends the program with exit code 1. The
    // program is ending: the server frees the connections and what was made
    // over them, and the error has no one to reach.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && std::strcmp(driver, "x11") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_Quit();
}

// ------------------------------------------------------------- window ---

int PlatformRegisterWindowClass(const char*, PlatformWindowProc proc)
{
    TheEmulation().window.RegisterWindowClass(proc, &windowLayer);
    return InitVideo() ? 1 : 0;
}

int PlatformScreenWidth()
{
    SDL_DisplayMode mode;
    if (!InitVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return mode.w;
}

int PlatformScreenHeight()
{
    SDL_DisplayMode mode;
    if (!InitVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return mode.h;
}

PlatformWindow PlatformCreateWindow(const char*, const char* title, int x, int y, int outerWidth,
                                    int outerHeight, void* userData)
{
    if (!TheEmulation().window.MayCreateWindow() || !InitVideo()) return nullptr;
    // At a larger scale the window grows about the same centre. A scale at
    // which the outer size (decorations included) exceeds the screen's usable
    // area (less panels and docks) gives way to the largest one that fits.
    if (frameScale > 1) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            int fits = SdlLargestScaleThatFits(frameScale, outerWidth, outerHeight, usable.w,
                                               usable.h);
            if (fits != frameScale) {
                std::fprintf(stderr,
                             "%s: a window at scale %d (%d x %d) does not fit the screen's usable "
                             "area of %d x %d; it is made at scale %d\n",
                             programName.c_str(), frameScale, outerWidth * frameScale,
                             outerHeight * frameScale, usable.w, usable.h, fits);
                frameScale = fits;
            }
        } else {
            usable = {0, 0, 0, 0};
        }
        x -= (frameScale - 1) * outerWidth / 2;
        y -= (frameScale - 1) * outerHeight / 2;
        outerWidth *= frameScale;
        outerHeight *= frameScale;
        // Kept on the usable area where it fits there.
        if (usable.w > 0 && x + outerWidth > usable.x + usable.w) x = usable.x + usable.w - outerWidth;
        if (usable.h > 0 && y + outerHeight > usable.y + usable.h)
            y = usable.y + usable.h - outerHeight;
        if (x < usable.x) x = usable.x;
        if (y < usable.y) y = usable.y;
    }
    SDL_Window* window = SDL_CreateWindow(title, x, y, outerWidth, outerHeight, SDL_WINDOW_HIDDEN);
    if (!window) {
        windowError = SDL_GetError();
        return nullptr;
    }
    if (iconPixels) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(iconPixels), iconWidth, iconHeight, 32, iconWidth * 4,
            SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                     PlatformFrameWidth, PlatformFrameHeight)
                 : nullptr;
    // Scaled copies keep every pixel a sharp block.
    if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    if (!texture) {
        windowError = SDL_GetError();
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        return nullptr;
    }
    mainWindow.window = window;
    mainWindow.renderer = renderer;
    mainWindow.texture = texture;
    mainWindow.windowId = SDL_GetWindowID(window);
    mainWindow.outerX = x;
    mainWindow.outerY = y;
    mainWindow.outerWidth = outerWidth;
    mainWindow.outerHeight = outerHeight;
    mainWindow.bordersPending = true;
    mainWindow.fullScreen = false;
    windowMade = true;
    mainThreadId = SDL_ThreadID();
    TheEmulation().window.WindowCreated(&mainWindow, userData);
    return &mainWindow;
}

void PlatformShowWindow(PlatformWindow window)
{
    if (!Alive(window)) return;
    SDL_ShowWindow(mainWindow.window);
    mainWindow.shownAt = SDL_GetTicks();
    if (startFullScreen) SetFullScreen(true);
}

void PlatformUpdateWindow(PlatformWindow window)
{
    if (!Alive(window)) return;
    FillWithWindowColour();
}

// -------------------------------------------------------------- clock ---

uint32_t PlatformTickCount() { return static_cast<uint32_t>((MonotonicNs() - clockStart) / NsPerMs); }

// Waits for events while the frame is more than FineWaitNs away (SDL's wait
// sleeps on the display connection, in whole milliseconds), then sleeps to
// the moment the due tick begins: within the timer slack of it (50 us).
void PlatformIdleUntil(uint32_t dueTick)
{
    for (;;) {
        int64_t now = MonotonicNs() - clockStart;
        int64_t nowMs = now / NsPerMs;
        int32_t ahead = static_cast<int32_t>(dueTick - static_cast<uint32_t>(nowMs));
        if (ahead <= 0) return;
        int64_t due = (nowMs + ahead) * NsPerMs;
        if (due - now > FineWaitNs) {
            SDL_Event e;
            int ms = static_cast<int>((due - now - NsPerMs) / NsPerMs);
            if (SDL_WaitEventTimeout(&e, ms)) {
                Translate(e);
                return;
            }
            continue;
        }
        int64_t at = clockStart + due;
        timespec until = {static_cast<time_t>(at / 1000000000), static_cast<long>(at % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        return;
    }
}

void PlatformSleep(uint32_t ms)
{
    // The main thread's pause (the one after start-up) is when the window
    // manager's decorations are taken into account: the resize costs tens of
    // ms that would otherwise delay the first frame.
    if (ms > 0 && windowMade && mainWindow.bordersPending && SDL_ThreadID() == mainThreadId) {
        uint32_t start = SDL_GetTicks();
        SDL_PumpEvents();
        ApplyBorders();
        uint32_t used = SDL_GetTicks() - start;
        SDL_Delay(used < ms ? ms - used : 0);
        return;
    }
    SDL_Delay(ms);
}

// -------------------------------------------------------------- frame ---

uint16_t* PlatformCreateFrameBuffer()
{
    if (!framePixels) framePixels = static_cast<uint16_t*>(std::calloc(PlatformFramePixels, 2));
    return framePixels;
}

void PlatformPresentFrame(PlatformWindow window)
{
    if (!Alive(window) || !framePixels) return;
    SDL_UpdateTexture(mainWindow.texture, nullptr, framePixels, PlatformFrameBytesPerRow);
    SDL_Rect where = FrameRect();
    if (mainWindow.fullScreen) {
        SDL_SetRenderDrawColor(mainWindow.renderer, 0, 0, 0, 255);
        SDL_RenderClear(mainWindow.renderer);
    }
    SDL_RenderCopy(mainWindow.renderer, mainWindow.texture, nullptr, &where);
    SDL_RenderPresent(mainWindow.renderer);
}

// -------------------------------------------------------- wave device ---

uint32_t SdlWaveLayer::OpenDevice()
{
    SdlWaveDevice* dev = new SdlWaveDevice();
    dev->position = 0;
    dev->anyWritten = false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = WaveSamplesPerSecond;
    want.format = AUDIO_S16LSB;
    want.channels = WaveChannels;
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = dev;
    SDL_AudioDeviceID id = Quietly([&want]() -> SDL_AudioDeviceID {
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    });
    if (id == 0) {
        waveError = SDL_GetError();
        if (waveError.empty()) waveError = "cannot open the audio device";
        std::fprintf(stderr, "%s: no sound device: %s\n", programName.c_str(), waveError.c_str());
        delete dev;
        return WaveResultBadDevice;
    }
    dev->id = id;
    openDevice = dev;
    SDL_PauseAudioDevice(id, 0);
    return WaveResultNoError;
}

uint32_t PlatformWaveOpen(PlatformWaveDevice* device, WaveDeviceCallback callback,
                          uintptr_t instance)
{
    return TheEmulation().wave.Open(&waveLayer, device, callback, instance);
}

// ------------------------------------------------ threads and signals ---

PlatformSemaphore PlatformCreateSemaphore() { return SDL_CreateSemaphore(0); }

void PlatformSemaphoreRelease(PlatformSemaphore semaphore)
{
    SDL_SemPost(static_cast<SDL_sem*>(semaphore));
}

void PlatformSemaphoreWait(PlatformSemaphore semaphore)
{
    SDL_SemWait(static_cast<SDL_sem*>(semaphore));
}

void PlatformDestroySemaphore(PlatformSemaphore semaphore)
{
    if (semaphore) SDL_DestroySemaphore(static_cast<SDL_sem*>(semaphore));
}

PlatformThread PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    ThreadStart* start = new ThreadStart{entry, argument};
    SDL_Thread* thread = SDL_CreateThread(ThreadMain, "ornavel-sound", start);
    if (!thread) delete start;
    return thread;
}

void PlatformJoinThread(PlatformThread thread)
{
    if (thread) SDL_WaitThread(static_cast<SDL_Thread*>(thread), nullptr);
}
