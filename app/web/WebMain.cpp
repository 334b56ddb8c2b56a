// The intro in a web page: the shell's entry sequence over the web layer, and
// what the page asks of the player: to play the visitor's own module.
#include <cstdio>
#include <cstdlib>

#include "platform/web/WebPlatform.h"
#include "player/Player.h"
#include "shell/Shell.h"

#define ORNAVEL_EXPORT(name) __attribute__((export_name(#name)))

namespace {

// The largest file taken as a module, the same as the tools': the largest
// well-formed module (1383668 bytes) and the largest block of names fctool
// asm puts after it (65536). A larger file is refused before it is read.
const uint32_t MaxModuleFileSize = 1449204;

// The page's one intro. Static: the page calls in for as long as it is open.
Intro intro;

}  // namespace

extern "C" {

// The whole program: window, start-up, frame loop. 0 once the intro has
// ended (Escape), 1 when the window could not be made.
ORNAVEL_EXPORT(WebMain) int WebMain() { return IntroMain(&intro, nullptr); }

// 0 when a file of `size` bytes (a whole number, up to 2^53) may be a
// module; 2 when it is larger than any module file, which the text buffer
// then says. The page asks before it reads a file.
ORNAVEL_EXPORT(WebModuleRefusal) int WebModuleRefusal(double size)
{
    if (size <= MaxModuleFileSize) return 0;
    std::snprintf(WebTextBuffer(), WebTextSize, "%llu bytes, more than the %u a module file may have",
                  static_cast<unsigned long long>(size), unsigned(MaxModuleFileSize));
    return 2;
}

// Memory for a module file of `size` bytes, which WebPlayModule takes over;
// null when the file is larger than any module (the text buffer says so).
ORNAVEL_EXPORT(WebModuleBuffer) uint8_t* WebModuleBuffer(uint32_t size)
{
    if (WebModuleRefusal(size) != 0) return nullptr;
    // An empty file too goes to the checked loader, which says what is wrong.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (!buffer)
        std::snprintf(WebTextBuffer(), WebTextSize, "no memory for %u bytes", unsigned(size));
    return buffer;
}

// Replaces the music with the module in `module` (from WebModuleBuffer,
// freed here): from the next buffer of sound on it plays from its top. The
// result is PlayerRestartWithModule's; the text buffer then holds the song's
// length as fctool info gives it, or why the module is refused.
ORNAVEL_EXPORT(WebPlayModule) int WebPlayModule(uint8_t* module, uint32_t size)
{
    ModuleProblem problem;
    int result = PlayerRestartWithModule(&intro.player, module, size, &problem);
    std::free(module);
    if (result != 0) {
        std::snprintf(WebTextBuffer(), WebTextSize, "%s", problem.text);
        return result;
    }
    // The song's length in the words of fctool info's "song:" line.
    const SongPass pass = MeasureSongPass(&intro.player);
    FormatSongLength(WebTextBuffer(), WebTextSize, PlayerEntryCount(&intro.player), pass.rows,
                     pass.ticks);
    return 0;
}

// Makes the start-up play the module in `module` (from WebModuleBuffer, kept
// from here on) in place of the built-in music; before WebMain. The module
// has played before, so it passes the checked loader.
ORNAVEL_EXPORT(WebSetIntroModule) void WebSetIntroModule(uint8_t* module, uint32_t size)
{
    SetIntroModule(&intro, module, size);
}

// The ticks of one pass of the song now loaded (50 a second): the song line's
// length.
ORNAVEL_EXPORT(WebSongTicks) double WebSongTicks() { return double(MeasureSongPass().ticks); }

}  // extern "C"
