// The sequencer's walk through a song without sound: where it stands, one
// tick of its row steps, and the length of passes. Apart from the tick
// (Sequencer.cpp), so that a program that measures a song without playing
// it links no tick, voice processing or mixer.
#include <cstdint>

#include "player/Player.h"
#include "player/SongTables.h"

// Moves the song on by one entry after the last; sets the entry's speed.
// True when the position wrapped back to entry 0.
bool AdvanceSongPosition(const SongTables& t, int32_t& songPosition, uint8_t& speed,
                         uint8_t& speedCounter)
{
    bool wrapped = false;
    songPosition += 1;
    if (songPosition >= t.sequenceCount || songPosition >= SequenceCapacity) {
        songPosition = 0;
        wrapped = true;
    }
    uint8_t entrySpeed = t.sequenceTable[songPosition].speed;
    if (entrySpeed != 0) {
        speed = entrySpeed;
        speedCounter = entrySpeed;
    }
    return wrapped;
}

int32_t SongEntryCount(const Player* player)
{
    const SongTables& t = player->songTables;
    return t.sequenceCount > 0 ? t.sequenceCount : 1;
}

SongPass MeasureSongPass(const Player* player) { return MeasureSongPasses(player, 1, INT64_MAX); }

SequencerPlace PlayerSequencerPlace(const Player* player)
{
    const SongTables& t = player->songTables;
    SequencerPlace place;
    place.songPosition = t.songPosition;
    place.rowEndCount = t.rowEndCount;
    place.speed = t.speed;
    place.speedCounter = t.speedCounter;
    for (int v = 0; v < 4; ++v) {
        place.pattern[v] = t.voices[v].pattern;
        place.patternPos[v] = t.voices[v].patternPos;
    }
    return place;
}

bool StepSequencerPlace(const Player* player, SequencerPlace* place, bool* rowStep)
{
    const SongTables& t = player->songTables;
    SequencerPlace& p = *place;
    *rowStep = false;
    p.speedCounter = uint8_t(p.speedCounter - 1);
    if (p.speedCounter != 0) return false;
    *rowStep = true;
    p.speedCounter = p.speed;
    p.rowEndCount = 4;
    bool wrapped = false;
    for (int v = 0; v < 4; ++v) {
        if (p.patternPos[v] >= uint32_t(BlockSize) ||
            p.pattern[v][p.patternPos[v]] == PatternEndMark) {
            p.patternPos[v] = 0;
            p.rowEndCount += 1;
            if (p.rowEndCount > 3) {
                p.rowEndCount = 0;
                wrapped =
                    AdvanceSongPosition(t, p.songPosition, p.speed, p.speedCounter) || wrapped;
            }
            p.pattern[v] =
                t.patterns + t.sequenceTable[p.songPosition].voice[v].pattern * BlockSize;
        }
        p.patternPos[v] += RowSize;
    }
    return wrapped;
}

SongPass MeasureSongPasses(const Player* player, int64_t passes, int64_t tickLimit)
{
    SongPass pass{0, 0};
    if (!player->songTables.moduleLoaded || passes < 1) return pass;
    SequencerPlace place = PlayerSequencerPlace(player);

    // Every pattern ends within 32 rows and each end of the first voice of a
    // row moves the song on, so the song wraps within 256 * 32 rows.
    int64_t wraps = 0;
    for (int64_t tick = 0;; ++tick) {
        if (tick > tickLimit) {
            pass.ticks = tick;
            return pass;
        }
        bool rowStep = false;
        const bool wrapped = StepSequencerPlace(player, &place, &rowStep);
        if (!rowStep) continue;
        if (wrapped && tick > 0 && ++wraps == passes) {
            pass.ticks = tick;
            return pass;
        }
        pass.rows += 1;
    }
}
