// The per-tick sound processing of one voice: its frequency sequence and
// volume program, note to period, vibrato, portamento and pitch bend, and the
// voice operations that hand the result to the mixer.
#include "player/Player.h"
#include "player/SongTables.h"
#include "sound/Mixer.h"

namespace {

// Byte k of the frequency sequence being read; an end (E1) outside the area.
uint8_t FrequencyByte(const SongTables& t, const VoiceState& V, int64_t k)
{
    int64_t at = int64_t(V.freqSeq - t.frequencySequences) + k;
    if (at < 0 || at >= int64_t(AreaSize)) return FreqEnd;
    return t.frequencySequences[at];
}

// Byte k of the volume program; an end (E1) outside the area.
uint8_t VolumeByte(const SongTables& t, const VoiceState& V, int64_t k)
{
    int64_t at = int64_t(V.volumeSeq - t.volumeSequences) + k;
    if (at < 0 || at >= int64_t(AreaSize)) return VolumeEnd;
    return t.volumeSequences[at];
}

// The sound that the operand of E2 or E4 selects.
const SampleEntry& SoundOf(const SongTables& t, uint8_t operand)
{
    return t.sampleDirectory[operand & SoundNumberMask];
}

// The address of a sound's data; a 1.4 entry cut off at the end of sample
// memory points at that end.
const int8_t* SoundAddress(const SongTables& t, uint32_t offset)
{
    if (offset > uint32_t(SampleMemorySize)) offset = SampleMemorySize;
    return t.sampleMemory + offset;
}

// `words` cut so that the sound at `offset` ends inside sample memory.
uint16_t FittedLength(uint32_t offset, uint16_t words)
{
    if (offset >= uint32_t(SampleMemorySize)) return 0;
    uint32_t room = (uint32_t(SampleMemorySize) - offset) / 2;
    return words < room ? words : uint16_t(room);
}

void LatchLength(Player* player, int voice, uint16_t words)
{
    SetVoiceLength(&player->mixer, voice, words);
    if (words != 0) player->latchedBytes[voice] = 2u * words;
}

// Latches the part of a sound played once and the part that repeats,
// starting the voice in between when `restart` is set (E2); with `restart`
// clear only the first part is latched (E4).
void LatchSound(Player* player, int voice, const SampleEntry& e, bool restart)
{
    const SongTables& t = player->songTables;
    Mixer* mixer = &player->mixer;
    const uint32_t start = e.offset;
    SetVoiceSample(mixer, voice, SoundAddress(t, start));
    LatchLength(player, voice, FittedLength(start, e.length));
    if (!restart) return;

    // A sound of length 0 starts with the length latched before; it must
    // still end inside sample memory, or the voice stays stopped.
    if (start <= uint32_t(SampleMemorySize) &&
        player->latchedBytes[voice] <= uint32_t(SampleMemorySize) - start) {
        StartVoice(mixer, voice);
    }

    const uint32_t loop = start + e.loopStart;
    uint16_t loopWords = FittedLength(loop, e.loopLength);
    if (loopWords == 0 && e.loopLength != 0) {
        // The repeated part lies wholly past the end of sample memory: let
        // the first pass end the sound, as a one-word loop does.
        SetVoiceSample(mixer, voice, SoundAddress(t, start));
        LatchLength(player, voice, 1);
        return;
    }
    SetVoiceSample(mixer, voice, SoundAddress(t, loop));
    LatchLength(player, voice, loopWords);
}

// Step A: the frequency sequence.
void StepFrequencySequence(Player* player, int voice, VoiceState& V)
{
    const SongTables& t = player->songTables;
    if (V.freqSustain != 0) {
        V.freqSustain -= 1;
        return;
    }
    int32_t p = V.freqSeqPos;
    int jumps = 0;
    for (;;) {
        uint8_t c = FrequencyByte(t, V, p);
        if (c == FreqEnd) break;
        if (c == FreqLoop) {
            p = FrequencyByte(t, V, p + 1) & LoopTargetMask;
            c = FrequencyByte(t, V, p);
        }
        bool again = false;  // back to reading at p in this same tick
        bool pitch = true;   // a pitch value follows in this tick
        switch (c) {
            case FreqStartSound: {
                const SampleEntry& e = SoundOf(t, FrequencyByte(t, V, p + 1));
                StopVoice(&player->mixer, voice);
                LatchSound(player, voice, e, true);
                V.volumeSeqPos = 0;
                V.volumeCounter = 1;
                p += 2;
                break;
            }
            case FreqChangeSound: {
                const SampleEntry& e = SoundOf(t, FrequencyByte(t, V, p + 1));
                LatchSound(player, voice, e, false);
                p += 2;
                break;
            }
            case FreqStop:
                StopVoice(&player->mixer, voice);
                p += 3;
                break;
            case FreqGoto:
                V.freqSeq = t.frequencySequences + FrequencyByte(t, V, p + 1) * BlockSize;
                p = 0;
                again = true;
                break;
            case FreqPitchBend:
                V.bendSpeed = int8_t(FrequencyByte(t, V, p + 1));
                V.bendTime = FrequencyByte(t, V, p + 2);
                p += 3;
                break;
            case FreqWait: {
                uint8_t wait = FrequencyByte(t, V, p + 1);
                p += 2;
                if (wait != 0) {
                    V.freqSustain = uint8_t(wait - 1);
                    pitch = false;
                } else {
                    again = true;
                }
                break;
            }
            case FreqVibrato:
                V.vibratoSpeed = FrequencyByte(t, V, p + 1);
                V.vibratoDepth = int8_t(FrequencyByte(t, V, p + 2));
                p += 3;
                break;
            default:
                break;
        }
        if (again) {
            // A chain of jumps that does not come to a step within the
            // bound ends the reading of this tick, as an E1 does.
            if (++jumps >= MaxJumpsPerTick) break;
            continue;
        }
        if (pitch) {
            V.pitchValue = int8_t(FrequencyByte(t, V, p));
            p += 1;
        }
        break;
    }
    V.freqSeqPos = p;
}

// Step B: the volume program and the volume slide.
void StepVolume(const SongTables& t, VoiceState& V)
{
    if (V.volumeSustain != 0) {
        V.volumeSustain -= 1;
        return;
    }
    if (V.slideTime == 0) {
        V.volumeCounter = uint8_t(V.volumeCounter - 1);
        if (V.volumeCounter != 0) return;
        V.volumeCounter = V.volumeSpeed;

        int32_t p = V.volumeSeqPos;
        bool slide = false;
        for (int jumps = 0;;) {
            uint8_t c = VolumeByte(t, V, p);
            if (c == VolumeEnd) break;
            if (c == VolumeSlide) {
                V.slideSpeed = int8_t(VolumeByte(t, V, p + 1));
                V.slideTime = VolumeByte(t, V, p + 2);
                p += 3;
                slide = true;
                break;
            }
            if (c == VolumeSustain) {
                V.volumeSustain = VolumeByte(t, V, p + 1);
                p += 2;
                break;
            }
            if (c == VolumeLoop) {
                // Only jumps: end the reading of this tick as at E1.
                if (++jumps >= MaxJumpsPerTick) break;
                // The target counts from byte 0 of the volume sequence.
                p = (VolumeByte(t, V, p + 1) & LoopTargetMask) - VolumeProgramAt;
                continue;
            }
            V.currentVolume = int8_t(c);
            p += 1;
            break;
        }
        V.volumeSeqPos = p;
        if (!slide) return;
    }
    V.slideToggle = uint8_t(~V.slideToggle);
    if (V.slideToggle == 0) return;
    V.slideTime = uint8_t(V.slideTime - 1);
    V.currentVolume = int8_t(uint8_t(V.currentVolume + V.slideSpeed));
    if (V.currentVolume < 0) {
        V.currentVolume = 0;
        V.slideTime = 0;
    }
}

}  // namespace

void ProcessVoiceSound(Player* player, int voice)
{
    if (voice < 0 || voice > 3) return;
    SongTables& t = player->songTables;
    VoiceState& V = t.voices[voice];

    StepFrequencySequence(player, voice, V);
    StepVolume(t, V);

    // C: note and period.
    uint8_t q = uint8_t(V.pitchValue);
    if ((q & FixedPitch) == 0) q = uint8_t(q + V.note + uint8_t(V.noteTranspose));
    const int index = q & NoteMask;
    int16_t period = int16_t(PeriodTable[index]);

    // D: vibrato.
    if (V.vibratoDelay != 0) {
        V.vibratoDelay -= 1;
    } else {
        const int16_t doubleDepth = int16_t(2 * V.vibratoDepth);
        uint8_t x;
        if (!V.vibratoRising) {
            x = uint8_t(uint8_t(V.vibratoValue) - V.vibratoSpeed);
            if (x & 0x80) {
                x = 0;
                V.vibratoRising = 1;
            }
        } else {
            x = uint8_t(uint8_t(V.vibratoValue) + V.vibratoSpeed);
            if (int8_t(x) > doubleDepth) {
                x = uint8_t(doubleDepth);
                V.vibratoRising = 0;
            }
        }
        V.vibratoValue = int8_t(x);
        uint8_t offset = uint8_t(x - uint8_t(V.vibratoDepth));
        if (index < 48) offset = uint8_t(offset << ((119 - 2 * index) / 24));
        period = int16_t(period + int8_t(offset));
    }

    // E: portamento, every tick with a 1.3 module, every other with 1.4.
    V.portamentoToggle = uint8_t((V.portamentoToggle - 1) & 1);
    if ((V.portamentoToggle == 1 || t.isVersion13 == 1) && V.portamento != 0) {
        int step = V.portamento;
        if (step > 31) step = -(step & 31);
        V.pitchOffset = int16_t(V.pitchOffset - step);
    }

    // F: pitch bend, every other tick.
    V.bendToggle = uint8_t((V.bendToggle - 1) & 1);
    if (V.bendToggle == 1 && V.bendTime != 0) {
        V.bendTime -= 1;
        if (V.bendSpeed != 0) V.pitchOffset = int16_t(V.pitchOffset - V.bendSpeed);
    }

    // G: output.
    period = int16_t(period + V.pitchOffset);
    if (period <= 112) {
        period = 113;
    } else if (period > 3424) {
        period = 3424;
    }
    SetVoicePeriod(&player->mixer, voice, period);
    SetVoiceVolume(&player->mixer, voice, V.currentVolume);
}
