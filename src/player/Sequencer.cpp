// The player's control surface and its 50 Hz tick: the row steps that walk
// the song's sequence and patterns and start the notes.
#include <cstdint>
#include <cstring>

#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"

namespace {

uint8_t* SilentVolumeBlock(SongTables& t) { return t.volumeSequences + SilentBlock * BlockSize; }

uint8_t* SilentFrequencyBlock(SongTables& t)
{
    return t.frequencySequences + SilentBlock * BlockSize;
}

// The byte `offset` bytes after the start of `pattern`, which may lie in the
// blocks after it; 0 past the end of the pattern area.
uint8_t PatternByte(const SongTables& t, const uint8_t* pattern, uint32_t offset)
{
    size_t at = size_t(pattern - t.patterns) + offset;
    return at < size_t(AreaSize) ? t.patterns[at] : 0;
}

}  // namespace

void ClearSongAreas(SongTables* tables)
{
    SongTables& t = *tables;
    std::memset(t.sampleDirectory, 0, sizeof t.sampleDirectory);
    std::memset(t.sequenceTable, 0, sizeof t.sequenceTable);
    std::memset(t.patterns, 0, sizeof t.patterns);
    std::memset(t.volumeSequences, 0, sizeof t.volumeSequences);
    std::memset(t.frequencySequences, 0, sizeof t.frequencySequences);
}

void PlayerInit(Player* player, const MixerOutputMaker* output)
{
    // A player set up before first gives back what it had (its mixer, with
    // the output closed): it then starts from zeros.
    PlayerEnd(player);
    MixerInit(&player->mixer, PlayerTickCallback, player, PlayerTicksPerSecond, output);
    ClearSongAreas(&player->songTables);
    player->playerReady.store(1);
}

void PlayerInitWithoutOutput(Player* player) { PlayerInit(player, nullptr); }

void PlayerEnd(Player* player)
{
    MixerEnd(&player->mixer);
    player->playerReady.store(0);
    player->playerStarted.store(0);
    std::memset(&player->songTables, 0, sizeof player->songTables);
    for (uint32_t& bytes : player->latchedBytes) bytes = 0;
}

Mixer* PlayerMixer(Player* player) { return &player->mixer; }

void PlayerStart(Player* player)
{
    if (player->playerReady.load() != 1) return;
    StartSoundOutput(&player->mixer);
    player->playerStarted.store(1);
}

int PlayerTickCallback(void* context) { return PlayerTick(static_cast<Player*>(context)); }

int PlayerTick(Player* player)
{
    if (player->playerReady.load() == 0 || player->playerStarted.load() == 0) return 1;
    SongTables& t = player->songTables;
    // Without a module the voices have no pattern to read: the tick leaves
    // them as they are, silent.
    if (!t.moduleLoaded) return 0;
    t.speedCounter = uint8_t(t.speedCounter - 1);
    if (t.speedCounter == 0) {
        t.speedCounter = t.speed;
        t.rowEndCount = 4;
        for (int v = 0; v < 4; ++v) StepVoiceRow(player, v);
    }
    for (int v = 0; v < 4; ++v) ProcessVoiceSound(player, v);
    return 0;
}

void StepVoiceRow(Player* player, int voice)
{
    if (voice < 0 || voice > 3) return;
    SongTables& t = player->songTables;
    VoiceState& V = t.voices[voice];

    if (V.patternPos >= uint32_t(BlockSize) || V.pattern[V.patternPos] == PatternEndMark) {
        V.patternPos = 0;
        t.rowEndCount += 1;
        if (t.rowEndCount > 3) {
            t.rowEndCount = 0;
            AdvanceSongPosition(t, t.songPosition, t.speed, t.speedCounter);
        }
        const SequenceEntry::Voice& entry = t.sequenceTable[t.songPosition].voice[voice];
        V.pattern = t.patterns + entry.pattern * BlockSize;
        V.noteTranspose = entry.noteTranspose;
        V.soundTranspose = entry.soundTranspose;
    }

    const uint8_t n = V.pattern[V.patternPos];
    const uint8_t i = V.pattern[V.patternPos + 1];
    if (n != 0) V.pitchOffset = 0;
    if (n != 0 || (i & (InfoPortamentoOn | InfoPortamentoOff)) != 0) {
        // The value is the info byte of the following row.
        V.portamento = (i & InfoPortamentoOn)
                           ? int8_t(PatternByte(t, V.pattern, V.patternPos + RowSize + 1))
                           : int8_t(0);
    }

    if ((n & NoteMask) != 0) {
        V.note = n & NoteMask;
        StopVoice(&player->mixer, voice);
        const int8_t k = int8_t(uint8_t((i & InfoInstrumentMask) + uint8_t(V.soundTranspose)));
        V.volumeSeqPos = 0;
        V.volumeSustain = 0;
        V.freqSeqPos = 0;
        V.freqSustain = 0;
        if (k < 0 || k >= t.volumeSequenceCount) {
            V.volumeSpeed = 0;
            V.volumeCounter = 0;
            V.vibratoSpeed = 0;
            V.vibratoDepth = 0;
            V.vibratoDelay = 0;
            V.vibratoRising = 0;
            V.volumeSeq = SilentVolumeBlock(t);
            V.freqSeq = SilentFrequencyBlock(t);
        } else {
            const uint8_t* s = t.volumeSequences + k * BlockSize;
            V.volumeSpeed = s[VolumeSpeedAt];
            V.volumeCounter = s[VolumeSpeedAt];
            int f = s[VolumeFrequencySequenceAt];
            if (f >= t.frequencySequenceCount) f = (t.frequencySequenceCount - 1) & 0xFF;
            V.vibratoRising = 0;
            V.vibratoSpeed = s[VolumeVibratoSpeedAt];
            V.vibratoDepth = int8_t(s[VolumeVibratoDepthAt]);
            V.vibratoValue = int8_t(s[VolumeVibratoDepthAt]);
            V.vibratoDelay = s[VolumeVibratoDelayAt];
            V.volumeSeq = s + VolumeProgramAt;
            V.freqSeq = t.frequencySequences + f * BlockSize;
        }
    }
    V.patternPos += RowSize;
}

bool SongWrappedThisTick(const Player* player)
{
    const SongTables& t = player->songTables;
    return t.moduleLoaded && t.speedCounter == t.speed && t.rowEndCount < 4 && t.songPosition == 0;
}

namespace {

// The speed in force when the song reaches `entry` from its start, before
// the entry's own speed byte.
uint8_t SpeedBefore(const SongTables& t, int32_t entry)
{
    uint8_t speed = DefaultSpeed;
    for (int32_t e = 0; e < entry; ++e) {
        if (t.sequenceTable[e].speed != 0) speed = t.sequenceTable[e].speed;
    }
    return speed;
}

}  // namespace

void JumpToSongEntry(Player* player, int32_t entry)
{
    SongTables& t = player->songTables;
    if (!t.moduleLoaded || entry < 0 || entry >= SongEntryCount(player)) return;
    const uint8_t speed = SpeedBefore(t, entry);
    // The next tick makes a row step, finds every pattern ended and moves the
    // song on by one entry, to `entry`, whose own speed byte then applies.
    t.songPosition = entry > 0 ? entry - 1 : t.sequenceCount;
    t.speed = speed;
    t.speedCounter = 1;
    t.rowEndCount = 0;
    ResetVoiceStates(&t);
    for (int v = 0; v < 4; ++v) StopVoice(&player->mixer, v);
}

// ------------------------------------------------------------ accessors ---

int PlayerModuleLoaded(const Player* player) { return player->songTables.moduleLoaded ? 1 : 0; }

int32_t PlayerSongPosition(const Player* player) { return player->songTables.songPosition; }

int32_t PlayerRow(const Player* player)
{
    // patternPos is the byte of the next row: the row read last is the one
    // before it, 31 before the first row step (and after a pattern's end).
    const uint32_t next = player->songTables.voices[0].patternPos / RowSize;
    return int32_t((next + PatternRows - 1) % PatternRows);
}

int32_t PlayerSpeed(const Player* player) { return player->songTables.speed; }

int32_t PlayerEntryCount(const Player* player) { return player->songTables.sequenceCount; }

int PlayerVoiceVolume(const Player* player, int voice) { return VoiceLevel(&player->mixer, voice); }

bool PlayerVoicePlaying(const Player* player, int voice)
{
    return VoicePlaying(&player->mixer, voice);
}
