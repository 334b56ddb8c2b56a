// Control surface of the Future Composer module player.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/ModuleFormat.h"

// Sets the player up and makes the mixer with PlayerTick at 50 ticks per
// second. Called once, before a module is loaded.
void PlayerInit();

// PlayerInit for sound that its caller mixes itself, with MixSamples into
// buffers of its own: the mixer is made without a wave output, so PlayerStart
// opens no device and only lets the ticks through.
void PlayerInitWithoutOutput();

// Loads a module from memory without knowing its size: it must be complete
// and consistent. Returns 0 when loaded, 1 for a magic other than "SMOD" and
// "FC14" (then nothing changes).
int PlayerLoadModule(const uint8_t* module);

// Tells whether the `size` bytes at `module` are a well-formed module.
// Returns 0 when well-formed, 1 for an unknown magic (or fewer than four
// bytes), 2 for any other fault; `problem` (may be null) says which.
int CheckModuleImage(const uint8_t* module, size_t size, ModuleProblem* problem);

// Loads a module whose size is known: refuses (and changes nothing) a module
// that CheckModuleImage does not accept. Returns as CheckModuleImage.
// Everything that reads a module from outside goes through here.
int PlayerLoadModuleChecked(const uint8_t* module, size_t size, ModuleProblem* problem);

// Replaces the music with a module whose size is known, from its top: the
// module is checked as PlayerLoadModuleChecked checks it, and when accepted
// the song tables, the voices and the mixer's voices and tick count start
// over as after PlayerInit, so that the next MixSamples is exactly the first
// buffer a fresh player makes of that module (its first tick before its
// first sample). A refused module changes nothing. Returns as
// CheckModuleImage; 2 when PlayerInit has not run. Call it between two
// fills, on the thread that fills: where the wave output refills its buffers
// in turn, the buffer filled next is the new module's first.
int PlayerRestartWithModule(const uint8_t* module, size_t size, ModuleProblem* problem);

// Starts the sound output and lets the ticks through. Called once, after
// loading.
void PlayerStart();

// One 50 Hz tick: row steps when due, then the sound processing of all four
// voices. Returns 1 when the player is not both ready and started, else 0.
int PlayerTick();
