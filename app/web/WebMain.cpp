// The intro in a web page: the shell's entry sequence over the web layer, and
// what the page asks of the player: to play the visitor's own module.
#include <cstdio>
#include <cstdlib>

#include "platform/web/WebPlatform.h"
#include "player/Player.h"
#include "player/SongTables.h"
#include "shell/Shell.h"

#define ORNAVEL_EXPORT(name) __attribute__((export_name(#name)))

namespace {

// The largest file taken as a module: far more than the player can hold
// (its sample memory is 80 KiB), so only junk is turned away unread.
const uint32_t MaxModuleFileSize = 4u << 20;

// The page's one intro. Static: the page calls in for as long as it is open.
Intro intro;

}  // namespace

extern "C" {

// The whole program: window, start-up, frame loop. 0 once the intro has
// ended (Escape), 1 when the window could not be made.
ORNAVEL_EXPORT(WebMain) int WebMain() { return IntroMain(&intro, nullptr); }

// Memory for a module file of `size` bytes, which WebPlayModule takes over;
// null when the file is larger than any module (the text buffer says so).
ORNAVEL_EXPORT(WebModuleBuffer) uint8_t* WebModuleBuffer(uint32_t size)
{
    if (size > MaxModuleFileSize) {
        std::snprintf(WebTextBuffer(), WebTextSize,
                      "%u bytes, more than the %u a module file may have here", unsigned(size),
                      unsigned(MaxModuleFileSize));
        return nullptr;
    }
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
    int result = PlayerRestartWithModule(module, size, &problem);
    std::free(module);
    if (result != 0) {
        std::snprintf(WebTextBuffer(), WebTextSize, "%s", problem.text);
        return result;
    }
    // The song's length in the words of fctool info's "song:" line.
    const SongPass pass = MeasureSongPass();
    FormatSongLength(WebTextBuffer(), WebTextSize, songTables.sequenceCount, pass.rows, pass.ticks);
    return 0;
}

}  // extern "C"
