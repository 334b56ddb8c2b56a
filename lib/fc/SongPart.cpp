#include "fc/SongPart.h"

void BeginPartBlock(SongPart* part, const Mixer* mixer, uint64_t firstFrame)
{
    part->blockStartFrame = firstFrame;
    part->blockTicks = 0;
    part->counterAtBlock = mixer->tickCounter;
    part->samplesPerTick = mixer->samplesPerTick > 0 ? mixer->samplesPerTick : int(MixerFramesPerTick);
}

void ForgetPartTicks(SongPart* part) { part->tickCount = 0; }

namespace {

// Whether the tick at *place moves the song on from entry `end`: a row step
// at which a voice's pattern ends (the sequencer then leaves rowEndCount
// below 4), even when the next entry is `end` again (a song of one entry,
// or a part that ends with the song's last entry and begins at 0).
bool LeavesEntry(const Player* player, const SequencerPlace& place, int end)
{
    if (place.songPosition != end) return false;
    SequencerPlace next = place;
    bool rowStep = false;
    StepSequencerPlace(player, &next, &rowStep);
    return rowStep && next.rowEndCount < 4;
}

}  // namespace

bool PartEndsBeforeTick(const SongPart& part, const Player* player)
{
    if (part.end < 0) return false;
    return LeavesEntry(player, PlayerSequencerPlace(player), part.end);
}

void NotePartTick(SongPart* part, const Player* player)
{
    // The mixer calls the tick before the slice that completes a tick
    // period: the block's first tick before its first frame, each further
    // one a whole tick period after the end of the first slice.
    const int k = part->blockTicks++;
    const uint64_t offset =
        k == 0 ? 0
               : uint64_t(part->samplesPerTick - part->counterAtBlock) +
                     uint64_t(k - 1) * uint64_t(part->samplesPerTick);
    SongPart::Tick& t = part->ticks[part->tickCount % PartHistoryTicks];
    t.frame = part->blockStartFrame + offset;
    t.entry = PlayerSongPosition(player);
    t.row = PlayerRow(player);
    t.speed = PlayerSpeed(player);
    ++part->tickCount;
}

bool PartPositionAt(const SongPart& part, uint64_t frame, int* entry, int* row, int* speed)
{
    const uint64_t kept =
        part.tickCount < uint64_t(PartHistoryTicks) ? part.tickCount : uint64_t(PartHistoryTicks);
    // Newest first: the last tick heard at or before the frame.
    for (uint64_t i = 0; i < kept; ++i) {
        const SongPart::Tick& t = part.ticks[(part.tickCount - 1 - i) % PartHistoryTicks];
        if (t.frame <= frame) {
            if (entry) *entry = t.entry;
            if (row) *row = t.row;
            if (speed) *speed = t.speed;
            return true;
        }
    }
    return false;
}

uint64_t WalkPartPass(const Player* player, const SongPart& part, SequencerPlace* place,
                      bool first)
{
    for (uint64_t tick = 0;; ++tick) {
        bool rowStep = false;
        if (LeavesEntry(player, *place, part.walkEnd)) {
            *place = part.startPlace;
            StepSequencerPlace(player, place, &rowStep);
            return first ? tick : tick + 1;
        }
        StepSequencerPlace(player, place, &rowStep);
    }
}
