#include "fctool/SongMeasure.h"

#include <memory>

#include "ornavel/fc.h"
#include "player/Player.h"
#include "sound/SoundOutput.h"

bool MeasureSong(const std::vector<uint8_t>& module, SongMeasure* measure)
{
    std::unique_ptr<ornavel_fc, void (*)(ornavel_fc*)> song(
        ornavel_fc_open(module.data(), module.size(), nullptr, 0), ornavel_fc_close);
    if (!song) return false;
    SongMeasure m;
    // A pass is a whole number of ticks.
    m.ticks = static_cast<long long>(ornavel_fc_pass_frames(song.get()) / MixerFramesPerTick);
    // The library does not count rows (yet): the sequencer's walk counts
    // them, without any sound, as the library walks a pass.
    std::unique_ptr<Player> player(new Player());
    if (PlayerLoadModuleChecked(player.get(), module.data(), module.size(), nullptr) != 0) {
        return false;
    }
    m.rows = MeasureSongPass(player.get()).rows;
    *measure = m;
    return true;
}
