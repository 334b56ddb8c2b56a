// Replacing the music while it plays: a module of known size started from
// its top at a buffer boundary, exactly as a fresh player would start it.
#include <cstdio>

#include "player/Player.h"
#include "player/SongTables.h"

int PlayerRestartWithModule(Player* player, const uint8_t* module, size_t size,
                            ModuleProblem* problem)
{
    if (player->playerReady.load() != 1 || !MixerIsReady(&player->mixer)) {
        if (problem) std::snprintf(problem->text, sizeof problem->text, "the player is not set up");
        return 2;
    }
    int check = CheckModuleImage(module, size, problem);
    if (check != 0) return check;
    // Everything a module leaves behind: its blocks in the song areas, what
    // its voices latched, and the mixer's voices and its place in the tick.
    ClearSongAreas(&player->songTables);
    for (uint32_t& bytes : player->latchedBytes) bytes = 0;
    ResetVoices(&player->mixer);
    return PlayerLoadModuleChecked(player, module, size, problem);
}
