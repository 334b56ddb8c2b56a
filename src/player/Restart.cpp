// Replacing the music while it plays: a module of known size started from
// its top at a buffer boundary, exactly as a fresh player would start it.
#include <cstdio>

#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/MixerState.h"

int PlayerRestartWithModule(const uint8_t* module, size_t size, ModuleProblem* problem)
{
    if (playerReady.load() != 1 || !mixerReady) {
        if (problem) std::snprintf(problem->text, sizeof problem->text, "the player is not set up");
        return 2;
    }
    int check = CheckModuleImage(module, size, problem);
    if (check != 0) return check;
    // Everything a module leaves behind: its blocks in the song areas, what
    // its voices latched, and the mixer's voices and its place in the tick.
    ClearSongAreas();
    ResetVoiceSoundState();
    ResetVoices();
    return PlayerLoadModuleChecked(module, size, problem);
}
