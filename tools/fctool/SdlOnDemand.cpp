// SDL for fctool, opened only when a command asks for it. fctool links the
// intro's SDL layer (for play) but not libSDL2 itself: the SDL functions the
// layer calls are defined here, each of them opening libSDL2-2.0.so.0 on its
// first use and calling the library's own function, looked up by name. So
// fctool starts without SDL and the 50-odd libraries it draws in (sound
// servers, X, Wayland), and only `fctool play` pays for them.
//
// The list below is the layer's: a function the layer begins to call that is
// not listed here makes fctool's link fail by name, rather than anything
// going wrong at run time.
//
// Without the library (not installed, or not loadable) SDL_InitSubSystem
// fails and SDL_GetError says why, as SDL itself reports a missing device;
// the layer then tells the user and play ends with exit code 1. Every other
// function returns nothing, zero or a null pointer then.
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

const char* const LibraryName = "libSDL2-2.0.so.0";

std::once_flag libraryOnce;
void* library = nullptr;
std::string loadError;

void* Library()
{
    std::call_once(libraryOnce, [] {
        library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            loadError = std::string("cannot load ") + LibraryName + ": " +
                        (why ? why : "unknown error");
        }
    });
    return library;
}

// The library's function `name`, looked up once; null without the library.
void* Lookup(const char* name, std::atomic<void*>* slot)
{
    void* found = slot->load(std::memory_order_acquire);
    if (found) return found;
    void* handle = Library();
    if (!handle) return nullptr;
    found = dlsym(handle, name);
    slot->store(found, std::memory_order_release);
    return found;
}

}  // namespace

// Defines SDL function NAME with the header's PARAMS, calling the library's
// with ARGS, or giving FALLBACK without it.
#define ORNAVEL_SDL_FORWARD(ret, name, params, args, fallback)                   \
    extern "C" ret SDLCALL name params                                           \
    {                                                                            \
        using Function = ret(SDLCALL*) params;                                   \
        static std::atomic<void*> slot{nullptr};                                 \
        void* found = Lookup(#name, &slot);                                      \
        if (!found) return fallback;                                             \
        return reinterpret_cast<Function>(found) args;                           \
    }

// The calls that come first tell the layer that SDL is not there.
ORNAVEL_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
ORNAVEL_SDL_FORWARD(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
extern "C" const char* SDLCALL SDL_GetError(void)
{
    using Function = const char*(SDLCALL*)(void);
    static std::atomic<void*> slot{nullptr};
    void* found = Lookup("SDL_GetError", &slot);
    if (!found) return loadError.empty() ? "SDL is not loaded" : loadError.c_str();
    return reinterpret_cast<Function>(found)();
}
// What the C library gives as well.
ORNAVEL_SDL_FORWARD(char*, SDL_getenv, (const char* name), (name), std::getenv(name))
ORNAVEL_SDL_FORWARD(void*, SDL_memset, (void* dst, int c, size_t len), (dst, c, len),
                    std::memset(dst, c, len))
ORNAVEL_SDL_FORWARD(void, SDL_Delay, (Uint32 ms), (ms),
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms)))

ORNAVEL_SDL_FORWARD(void, SDL_Quit, (void), (), void())
ORNAVEL_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
ORNAVEL_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value),
                    SDL_FALSE)
ORNAVEL_SDL_FORWARD(SDL_bool, SDL_SetHintWithPriority,
                    (const char* name, const char* value, SDL_HintPriority priority),
                    (name, value, priority), SDL_FALSE)
ORNAVEL_SDL_FORWARD(Uint32, SDL_GetTicks, (void), (), 0)

// Sound.
ORNAVEL_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
                    (const char* device, int iscapture, const SDL_AudioSpec* desired,
                     SDL_AudioSpec* obtained, int allowed_changes),
                    (device, iscapture, desired, obtained, allowed_changes), 0)
ORNAVEL_SDL_FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on),
                    (dev, pause_on), void())
ORNAVEL_SDL_FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void())

// Threads and semaphores.
ORNAVEL_SDL_FORWARD(SDL_Thread*, SDL_CreateThread,
                    (SDL_ThreadFunction fn, const char* name, void* data), (fn, name, data),
                    nullptr)
ORNAVEL_SDL_FORWARD(void, SDL_WaitThread, (SDL_Thread * thread, int* status), (thread, status),
                    void())
ORNAVEL_SDL_FORWARD(SDL_threadID, SDL_ThreadID, (void), (), 0)
ORNAVEL_SDL_FORWARD(SDL_sem*, SDL_CreateSemaphore, (Uint32 initial_value), (initial_value),
                    nullptr)
ORNAVEL_SDL_FORWARD(int, SDL_SemPost, (SDL_sem * sem), (sem), -1)
ORNAVEL_SDL_FORWARD(int, SDL_SemWait, (SDL_sem * sem), (sem), -1)
ORNAVEL_SDL_FORWARD(void, SDL_DestroySemaphore, (SDL_sem * sem), (sem), void())

// Events.
ORNAVEL_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
ORNAVEL_SDL_FORWARD(void, SDL_PumpEvents, (void), (), void())
ORNAVEL_SDL_FORWARD(int, SDL_WaitEvent, (SDL_Event * event), (event), 0)
ORNAVEL_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout),
                    (event, timeout), 0)

// The window (the layer's, which play never opens).
ORNAVEL_SDL_FORWARD(SDL_Window*, SDL_CreateWindow,
                    (const char* title, int x, int y, int w, int h, Uint32 flags),
                    (title, x, y, w, h, flags), nullptr)
ORNAVEL_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())
ORNAVEL_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
                    (displayIndex, rect), -1)
ORNAVEL_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                    (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                    (pixels, width, height, depth, pitch, format), nullptr)
ORNAVEL_SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), void())
ORNAVEL_SDL_FORWARD(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon),
                    (window, icon), void())
ORNAVEL_SDL_FORWARD(void, SDL_ShowWindow, (SDL_Window * window), (window), void())
ORNAVEL_SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window), 0)
ORNAVEL_SDL_FORWARD(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h),
                    (window, w, h), void())
ORNAVEL_SDL_FORWARD(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y),
                    (window, x, y), void())
ORNAVEL_SDL_FORWARD(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags),
                    (window, flags), -1)
ORNAVEL_SDL_FORWARD(int, SDL_GetWindowBordersSize,
                    (SDL_Window * window, int* top, int* left, int* bottom, int* right),
                    (window, top, left, bottom, right), -1)
ORNAVEL_SDL_FORWARD(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode),
                    (displayIndex, mode), -1)
ORNAVEL_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
ORNAVEL_SDL_FORWARD(int, SDL_ShowCursor, (int toggle), (toggle), -1)
ORNAVEL_SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer,
                    (SDL_Window * window, int index, Uint32 flags), (window, index, flags),
                    nullptr)
ORNAVEL_SDL_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())
ORNAVEL_SDL_FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
                    (renderer, w, h), -1)
ORNAVEL_SDL_FORWARD(int, SDL_SetRenderDrawColor,
                    (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                    (renderer, r, g, b, a), -1)
ORNAVEL_SDL_FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
ORNAVEL_SDL_FORWARD(int, SDL_RenderCopy,
                    (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                     const SDL_Rect* dstrect),
                    (renderer, texture, srcrect, dstrect), -1)
ORNAVEL_SDL_FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())
ORNAVEL_SDL_FORWARD(SDL_Texture*, SDL_CreateTexture,
                    (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                    (renderer, format, access, w, h), nullptr)
ORNAVEL_SDL_FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())
ORNAVEL_SDL_FORWARD(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode),
                    (texture, mode), -1)
ORNAVEL_SDL_FORWARD(int, SDL_UpdateTexture,
                    (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
                    (texture, rect, pixels, pitch), -1)
