// What a song of libornavel-fc keeps for players that loop a part of it and
// show the row being heard: the range of sequence entries played over and
// over (ornavel_fc_set_range), and where the song stood at each of its last
// ticks, by the frame from which that tick is heard
// (ornavel_fc_position_at).
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/Player.h"
#include "sound/Mixer.h"

enum : int {
    // Ticks whose positions are kept: 512 ticks, 10.24 seconds at 50 a second.
    PartHistoryTicks = 512,
};

struct SongPart {
    int start = 0;  // the entry the part begins with
    int end = -1;   // its last entry; -1: no part, the song plays to its own end
    // The part as set before the song's first block, which the pass walks
    // count: its last entry (-1: none), and where the sequencer stands right
    // after a jump to its start.
    int walkEnd = -1;
    SequencerPlace startPlace{};

    // Where the song stood after each of its last ticks: the frame from which
    // the tick is heard (counted from the song's first frame) and the entry,
    // row and speed right after it. A ring; tickCount ticks noted in all.
    struct Tick {
        uint64_t frame;
        int32_t entry;
        int32_t row;
        int32_t speed;
    };
    Tick ticks[PartHistoryTicks] = {};
    uint64_t tickCount = 0;

    uint64_t blockStartFrame = 0;  // the first frame of the block being mixed
    int blockTicks = 0;            // ticks made so far in that block
    int counterAtBlock = 0;        // the mixer's tick counter when the block began
    int samplesPerTick = MixerFramesPerTick;
};

// Right before a block is mixed: the block's first frame.
void BeginPartBlock(SongPart* part, const Mixer* mixer, uint64_t firstFrame);

// The song has been moved to an earlier state (a seek): the positions kept
// are forgotten.
void ForgetPartTicks(SongPart* part);

// Inside the tick, before PlayerTick: true when this tick would move the
// song on from the part's last entry, so that it is to go back to the
// part's start instead (JumpToSongEntry) and then tick.
bool PartEndsBeforeTick(const SongPart& part, const Player* player);

// Inside the tick, right after PlayerTick: notes where the song stands.
void NotePartTick(SongPart* part, const Player* player);

// Where the song stood at `frame`: false when the frame lies before the
// ticks kept (or before the first tick).
bool PartPositionAt(const SongPart& part, uint64_t frame, int* entry, int* row, int* speed);

// As the pass walk of the whole song, for a part: walks *place to right
// after the tick that ends the next pass of the part (the tick that goes
// back to its start is the next pass's first) and gives the ticks of that
// pass. `first`: the pass from the song's start, where *place stands right
// after the jump to the part's start.
uint64_t WalkPartPass(const Player* player, const SongPart& part, SequencerPlace* place,
                      bool first);
