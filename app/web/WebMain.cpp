// The intro in a web page: the shell's entry sequence over the web layer, and
// what the page asks of the player: to play the visitor's own module.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "assets/Assets.h"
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

// The plan of the song now loaded, from where it stands (its start, right
// after loading), at 50 ticks a second: the ticks of its first pass, of each
// later one, the number of sequence entries (SongEntryCount), then the tick
// of the first pass at which each entry begins (INT32_MAX for one the pass
// does not reach). The page's song line and its place in the song read it.
ORNAVEL_EXPORT(WebSongPlan) const int32_t* WebSongPlan()
{
    static int32_t plan[3 + 256];
    const Player* player = &intro.player;
    const int32_t entries = SongEntryCount(player);
    plan[2] = entries;
    for (int32_t e = 0; e < entries; ++e) plan[3 + e] = INT32_MAX;
    SequencerPlace place = PlayerSequencerPlace(player);
    // The first tick moves the song onto entry 0 (it wraps without ending a
    // pass); each later wrap ends one. Every pass ends within 256 * 32 rows
    // of at most 255 ticks.
    int32_t passStart = 0, wraps = 0;
    for (int32_t tick = 0; wraps < 2 && tick < 2 * 256 * 32 * 255; ++tick) {
        bool rowStep = false;
        if (StepSequencerPlace(player, &place, &rowStep) && tick > 0) {
            plan[wraps++] = tick - passStart;
            passStart = tick;
        }
        // An entry begins where a voice's pattern ends (the sequencer then
        // leaves rowEndCount below 4), also when it is the entry that was
        // playing (a sequence of no entries plays entry 0 over and over).
        const bool entryBegins = rowStep && place.rowEndCount < 4;
        if (wraps == 0 && entryBegins && place.songPosition < entries &&
            plan[3 + place.songPosition] == INT32_MAX) {
            plan[3 + place.songPosition] = tick;
        }
    }
    return plan;
}

// Moves the music to the start of sequence entry `entry`, from the next
// buffer of sound on, as a song started at that entry plays it: the voices
// and the mixer's place in the tick start over (its first tick before its
// first sample), at the speed in force there. Between two fills only.
ORNAVEL_EXPORT(WebSeek) void WebSeek(int32_t entry)
{
    for (uint32_t& bytes : intro.player.latchedBytes) bytes = 0;
    ResetVoices(PlayerMixer(&intro.player));
    JumpToSongEntry(&intro.player, entry);
}

// The built-in module, for the page to hand out as a file, and to play
// again in place of the visitor's.
ORNAVEL_EXPORT(WebBuiltInModule) const uint8_t* WebBuiltInModule() { return ModuleImage; }
ORNAVEL_EXPORT(WebBuiltInSize) uint32_t WebBuiltInSize() { return uint32_t(ModuleImageSize); }

}  // extern "C"
