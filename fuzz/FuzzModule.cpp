// Fuzz target: a module from outside through the checked loader, then 3 000
// ticks of the player mixed into buffers of the wave output's size.
//
// The input is the module file. An input whose first four bytes are no magic
// is tried once more as a module of the version its first byte chooses (bit 0
// clear: 1.3, set: 1.4), its first four bytes replaced by that magic, so that
// random data reaches both readers.
//
// Besides the sanitizers, the target stops on:
// - a refused module that changed the song tables, or a refusal without a
//   reason, or an accepted module that the check alone refuses;
// - a mixer voice whose pass (current or latched) of two words or more does
//   not lie wholly inside the sample memory or the mixer's idle area, after
//   any tick: ASan cannot see such a read, which stays inside the tables;
// - any number of ticks but 3 000 over the 240 buffers;
// - an accepted module that fcasm's disassembler cannot print with its
//   samples as WAV files, or whose text does not give it back, or a refused
//   one (which fctool dis --force prints as far as it can) that it fails on
//   without saying why;
// - a tick that takes longer than a second; one that never ends is caught
//   by libFuzzer's -timeout.
// It also measures one pass of the song as fctool info does, and runs fctool
// info (text and --json) and dis --samples on every input (FuzzSurfaces.h).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSurfaces.h"
#include "fcasm/FcAsm.h"
#include "platform/Platform.h"
#include "player/Player.h"
#include "sound/Mixer.h"

namespace {

enum : int {
    BufferSamples = WaveBufferSamples,  // one wave output buffer
    BufferCount = 240,                  // 240 x 11025 samples = 3000 ticks of 882
    ExpectedTicks = 3000,
    TickBoundMs = 1000,  // a tick does a few table look-ups: far below this
};

long ticksSeen = 0;

// The player of the input being played: set up afresh for each.
Player player;

[[noreturn]] void Fail(const char* what, long detail)
{
    std::fprintf(stderr, "fuzz_module: %s (%ld)\n", what, detail);
    std::abort();
}

bool Inside(const int8_t* start, uint32_t bytes, const int8_t* area, uint32_t areaBytes)
{
    if (start < area || start > area + areaBytes) return false;
    return bytes <= uint32_t((area + areaBytes) - start);
}

// A pass the mixer reads must lie in the sample memory (or the idle area
// that reset points every voice at); passes of one word or less are never
// read.
bool PassReadable(const int8_t* start, uint32_t bytes)
{
    if (bytes < 4) return true;
    uint32_t idleBytes = 0;
    const int8_t* idle = MixerIdleArea(PlayerMixer(&player), &idleBytes);
    return Inside(start, bytes, player.songTables.sampleMemory, SampleMemorySize) ||
           Inside(start, bytes, idle, idleBytes);
}

void CheckVoices()
{
    for (int v = 0; v < 4; ++v) {
        const MixerVoiceView voice = ViewVoice(PlayerMixer(&player), v);
        if (!voice.playing) continue;
        if (!PassReadable(voice.currentStart, voice.currentLength)) {
            Fail("a voice plays outside the sample memory", v);
        }
        if (!PassReadable(voice.latchedStart, voice.latchedLength)) {
            Fail("a voice has latched a pass outside the sample memory", v);
        }
        if (voice.latchedLength == 0) Fail("a playing voice has latched length 0", v);
    }
}

int CheckedTick(void*)
{
    const auto start = std::chrono::steady_clock::now();
    int result = PlayerTick(&player);
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > std::chrono::milliseconds(TickBoundMs)) {
        Fail("a tick took longer than its bound (ms)",
             long(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    }
    ++ticksSeen;
    CheckVoices();
    return result;
}

// A fresh player, as in a process that has run PlayerInit and PlayerStart
// and loaded nothing, whose ticks are checked.
void ResetPlayer()
{
    PlayerInitWithoutOutput(&player);  // the target fills the buffers itself
    PlayerStart(&player);
    MixerSetTickFunction(PlayerMixer(&player), CheckedTick, nullptr);
    ticksSeen = 0;
}

bool TablesUntouched()
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&player.songTables);
    for (size_t i = 0; i < sizeof player.songTables; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

void PlayModule(const uint8_t* data, size_t size)
{
    ResetPlayer();
    ModuleProblem problem;
    const int checked = CheckModuleImage(data, size, nullptr);
    const int result = PlayerLoadModuleChecked(&player, data, size, &problem);
    if (result != checked) Fail("the checked loader and the check disagree", result);
    if (result != 0) {
        if (problem.text[0] == '\0') Fail("a module refused without a reason", result);
        if (std::strchr(problem.text, '\n')) Fail("a reason of more than one line", result);
        if (!TablesUntouched()) Fail("a refused module changed the song tables", result);
        if (result == 2) {
            // fctool dis --force prints such a module as far as it can.
            std::string text, error;
            if (!DisassembleModule(data, size, &text, &error) && error.empty()) {
                Fail("a disassembly failed without a message", 0);
            }
        }
        return;
    }
    if (!PlayerModuleLoaded(&player)) Fail("an accepted module is not loaded", 0);

    // What fctool info and render measure first: one pass of the song,
    // which must end (a hang is caught by -timeout).
    MeasureSongPass(&player);

    static int16_t buffer[BufferSamples];
    for (int b = 0; b < BufferCount; ++b) MixSamples(PlayerMixer(&player), buffer, BufferSamples);
    if (ticksSeen != ExpectedTicks) Fail("wrong number of ticks over 240 buffers", ticksSeen);

    // dis --samples, and asm of its text back to the same bytes.
    fuzzsurfaces::RunDisSamples(data, size, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayModule(data, size);
    fuzzsurfaces::RunInfo(data, size);
    if (size >= size_t(ModuleMagicSize) && !HasModuleMagic(data, MagicV13) &&
        !HasModuleMagic(data, MagicV14)) {
        std::vector<uint8_t> module(data, data + size);
        std::memcpy(module.data(), (data[0] & 1) ? MagicV14 : MagicV13, ModuleMagicSize);
        PlayModule(module.data(), module.size());
    }
    return 0;
}
