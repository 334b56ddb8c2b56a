// The sound processing of a voice: frequency sequence codes, volume program
// codes, note to period, vibrato, portamento, pitch bend, the period limits,
// and the bounds that keep every tick finite and every sound inside the
// sample memory.
#include <string>
#include <vector>

#include "player/PlayerTestSupport.h"

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Instrument;
using testmodule::Module;
using testmodule::Pattern;

namespace {

using FrequencySequenceTest = PlayerTest;
using PeriodTest = PlayerTest;
using VibratoTest = PlayerTest;
using VolumeProgramTest = PlayerTest;
using BoundsTest = PlayerTest;

using Calls = std::vector<std::string>;

// All zero by default, so a module made without this argument plays its note with no vibrato and
// leaves the expected periods free of it.
struct Vibrato {
    uint8_t speed = 0, depth = 0, delay = 0;
};

// One note on voice 0 in the first row, instrument 0 with frequency sequence
// 0; the other voices play an empty pattern. Speed 255 keeps further rows
// away. Sample 0 has 8 words, sample 1 has 4, sample 5 has 4.
Module NoteModule(Bytes frequency, Bytes program, uint8_t note = 24, uint8_t volumeSpeed = 1,
                  Vibrato vibrato = {})
{
    Module m;
    m.sequence = {Entry({0, 1, 1, 1}, 255)};
    m.patterns = {Pattern({{note, 0x00}}), Pattern({})};
    m.frequencySequences = {frequency};
    m.volumeSequences = {
        Instrument(volumeSpeed, 0, vibrato.speed, vibrato.depth, vibrato.delay, program)};
    // Lengths and loop lengths are in words, the loop start in bytes. Each sample takes 2 bytes
    // more than its words: 16 + 2 puts sample 1 at byte 18, 8 + 2 more puts sample 5 at 28, and
    // the built-in waveforms begin at 38.
    m.samples[0] = {8, 4, 2, {}};
    m.samples[1] = {4, 0, 4, {}};
    m.samples[5] = {4, 2, 1, {}};
    return m;
}

// Runs `count` ticks and gives what voice 0 was sent in the last of them.
Calls LastTickOfVoice0(int count)
{
    // The calls are cleared before each tick, not once, so that those of the earlier ticks are
    // gone when the loop ends.
    for (int i = 0; i < count; ++i) {
        mixerCalls.clear();
        EXPECT_EQ(0, PlayerTick(player));
    }
    return CallsForVoice(0);
}

// Clears the calls once and then runs all the ticks. A voice is sent a period on each tick, also
// when it is unchanged, so element i belongs to tick i + 1 of this run.
std::vector<int> PeriodsOverTicks(int count)
{
    mixerCalls.clear();
    Ticks(count);
    return PeriodsOf(0);
}

// Like PeriodsOverTicks, with one volume for each tick. The values are signed: a program byte of
// 0x80 comes back as -128.
std::vector<int> VolumesOverTicks(int count)
{
    mixerCalls.clear();
    Ticks(count);
    return VolumesOf(0);
}

}  // namespace

// The first stop comes from the new note in the row, the second from E2 itself. The sound starts
// with its whole 8 words, and only after the start are the loop's address (4 bytes in) and length
// (2 words) sent, for the passes that follow.
TEST_F(FrequencySequenceTest, E2StartsTheSoundAndLatchesItsLoop)
{
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xE1}, {0x40, 0xE1}));
    mixerCalls.clear();
    Ticks(1);
    EXPECT_EQ((Calls{"stop 0", "stop 0", "sample 0 +0", "length 0 8", "start 0", "sample 0 +4",
                     "length 0 2", "period 0 428", "volume 0 64"}),
              CallsForVoice(0));
    // A voice without a note is still sent a period and a volume each tick: 1712, which is index
    // 0, and silence.
    EXPECT_EQ((Calls{"period 1 1712", "volume 1 0"}), CallsForVoice(1));
    EXPECT_EQ((Calls{"period 3 1712", "volume 3 0"}), CallsForVoice(3));
    // The row steps of all voices come before any sound processing.
    EXPECT_EQ("stop 0", mixerCalls[0]);
    // The E1 holds the sequence, so the second tick touches neither the sample address nor the
    // length.
    EXPECT_EQ((Calls{"period 0 428", "volume 0 64"}), LastTickOfVoice0(1));
}

// The first tick uses up E2 00 00, the second reads E4 01 05. Address and length change with no
// stop or start between them, and the 05 gives index 24 + 5 = 29, period 320.
TEST_F(FrequencySequenceTest, E4ChangesTheSoundWithoutARestart)
{
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xE4, 0x01, 0x05, 0xE1}, {0x40, 0xE1}));
    Ticks(1);
    // Sample 1 begins after sample 0's 16 bytes and 2 more.
    EXPECT_EQ((Calls{"sample 0 +18", "length 0 4", "period 0 320", "volume 0 64"}),
              LastTickOfVoice0(1));
}

// E9 has two operands, here 01 and 02, and the 07 after them is the pitch value: index 31, period
// 285. Period and volume are sent even though the voice was stopped in that tick.
TEST_F(FrequencySequenceTest, E9StopsTheVoice)
{
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xE9, 0x01, 0x02, 0x07, 0xE1}, {0x40, 0xE1}));
    Ticks(1);
    EXPECT_EQ((Calls{"stop 0", "period 0 285", "volume 0 64"}), LastTickOfVoice0(1));
}

TEST_F(FrequencySequenceTest, PitchValueAfterTheOperandsIsTakenWhateverItIs)
{
    // E2 05 E1: the E1 is the pitch value 0xE1, fixed note 0x61 (period 808);
    // reading goes on after it on the next tick.
    LoadAndStart(NoteModule({0xE2, 0x05, 0xE1, 0x03, 0xE1}, {0x40, 0xE1}));
    mixerCalls.clear();
    Ticks(1);
    // Sample 5 begins after samples 0 and 1: 18 + 10 bytes.
    EXPECT_EQ((Calls{"stop 0", "stop 0", "sample 0 +28", "length 0 4", "start 0", "sample 0 +30",
                     "length 0 1", "period 0 808", "volume 0 64"}),
              CallsForVoice(0));
    // The field keeps the raw byte as a signed value. A set top bit makes it a fixed note: 0xE1
    // without that bit is 0x61, index 97, and the played note 24 plays no part.
    EXPECT_EQ(int8_t(0xE1), player->songTables.voices[0].pitchValue);
    EXPECT_EQ((std::vector<int>{360, 360}), PeriodsOverTicks(2));
}

// The bytes count from 0, so E0 05 goes back to the 00 behind the second E2. The sound is
// therefore started once and then only the pitch cycles through 0, 3 and 7, with no tick spent on
// the jump itself.
TEST_F(FrequencySequenceTest, ArpeggioWithALoop)
{
    LoadAndStart(
        NoteModule({0xE2, 0x00, 0xAF, 0xE2, 0x36, 0x00, 0x03, 0x07, 0xE0, 0x05}, {0x40, 0xE1}));
    mixerCalls.clear();
    Ticks(1);
    EXPECT_EQ((std::vector<int>{113}), PeriodsOf(0));  // fixed note 47
    mixerCalls.clear();
    Ticks(1);
    // Sound 54 is built-in waveform 44: 1264 bytes after the 38 of the samples.
    EXPECT_EQ((Calls{"stop 0", "sample 0 +1302", "length 0 8", "start 0", "sample 0 +1302",
                     "length 0 8", "period 0 428", "volume 0 64"}),
              CallsForVoice(0));
    EXPECT_EQ((std::vector<int>{360, 285, 428, 360, 285, 428, 360}), PeriodsOverTicks(7));
}

// Were the E1 read as a code after the jump, the voice would hold 320. As a pitch value it lets
// reading run on into the zeros that fill the rest of the 64-byte sequence, hence 428 twice.
TEST_F(FrequencySequenceTest, LoopTakesE1FoundThereAsAPitchValue)
{
    LoadAndStart(NoteModule({0x05, 0xE0, 0x04, 0x00, 0xE1}, {0x40, 0xE1}));
    // note 24 + 5, then the E1 at byte 4 as fixed note 0x61, then byte 5 (0).
    EXPECT_EQ((std::vector<int>{320, 808, 428, 428}), PeriodsOverTicks(4));
}

// The tick that reads E8 03 is the first of the three, so the 05 is read on tick 4. No pitch value
// has been read until then, which leaves the note at its own 428.
TEST_F(FrequencySequenceTest, E8WaitsTicksInAll)
{
    LoadAndStart(NoteModule({0xE8, 0x03, 0x05, 0xE1}, {0x40, 0xE1}));
    EXPECT_EQ((std::vector<int>{428, 428, 428, 320, 320}), PeriodsOverTicks(5));
}

TEST_F(FrequencySequenceTest, E8WithZeroGoesOnAtOnce)
{
    LoadAndStart(NoteModule({0xE8, 0x00, 0x05, 0xE1}, {0x40, 0xE1}));
    EXPECT_EQ((std::vector<int>{320, 320}), PeriodsOverTicks(2));
}

// Sequences lie 64 bytes apart, so sequence 1 begins at 64. The position starts over at 0 there
// and ends at 3, on the E1 behind E2 00 07.
TEST_F(FrequencySequenceTest, E7GoesOnWithAnotherSequenceInTheSameTick)
{
    Module m = NoteModule({0xE7, 0x01}, {0x40, 0xE1});
    m.frequencySequences.push_back({0xE2, 0x00, 0x07, 0xE1});
    LoadAndStart(m);
    mixerCalls.clear();
    Ticks(1);
    EXPECT_EQ((Calls{"stop 0", "stop 0", "sample 0 +0", "length 0 8", "start 0", "sample 0 +4",
                     "length 0 2", "period 0 285", "volume 0 64"}),
              CallsForVoice(0));
    EXPECT_EQ(player->songTables.frequencySequences + 64, player->songTables.voices[0].freqSeq);
    EXPECT_EQ(3, player->songTables.voices[0].freqSeqPos);
}

// The instrument brings a delay of 9 and no speed or depth. One tick later the delay is 8, as it
// would be without the E3, which must not reset it or the position.
TEST_F(FrequencySequenceTest, E3SetsVibratoSpeedAndDepthOnly)
{
    LoadAndStart(NoteModule({0xE3, 0x05, 0x06, 0x00, 0xE1}, {0x40, 0xE1}, 24, 1, {0, 0, 9}));
    Ticks(1);
    const VoiceState& v = player->songTables.voices[0];
    EXPECT_EQ(5, v.vibratoSpeed);
    EXPECT_EQ(6, v.vibratoDepth);
    EXPECT_EQ(0, v.vibratoValue);  // position unchanged
    EXPECT_EQ(8, v.vibratoDelay);  // delay only counted down
}

// EA 03 0A is a step of 3 taken 10 times. Tick 2 reads the code, the first step shows on tick 3
// and the last on tick 21. A positive step lowers the period: 428 - 30 = 398, where it stays.
TEST_F(FrequencySequenceTest, PitchBendEveryOtherTickTenTimes)
{
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xEA, 0x03, 0x0A, 0x00, 0xE1}, {0x40, 0xE1}));
    EXPECT_EQ((std::vector<int>{428, 428, 425, 425, 422, 422, 419, 419, 416, 416, 413, 413,
                                410, 410, 407, 407, 404, 404, 401, 401, 398, 398, 398, 398}),
              PeriodsOverTicks(24));
    EXPECT_EQ(-30, player->songTables.voices[0].pitchOffset);
}

// One note with the transpose of its sequence entry and the pitch value of its frequency sequence,
// and the period expected on the first tick.
struct PitchCase {
    uint8_t note;
    int8_t noteTranspose;
    uint8_t pitchValue;
    int period;
};

// GoogleTest finds this through the type of its argument, so it has to stay in the namespace of
// PitchCase. The casts to int keep the 8-bit fields from being printed as characters.
void PrintTo(const PitchCase& c, std::ostream* out)
{
    *out << "note " << int(c.note) << ", note transpose " << int(c.noteTranspose)
         << ", pitch value " << HexByte(c.pitchValue) << ": period " << c.period;
}

class NotePeriod : public PlayerTest, public ::testing::WithParamInterface<PitchCase> {};

// The index is note + transpose + pitch value, modulo 128: 24 - 12 + 3 = 15 gives 720. With the
// top bit of the pitch value set, the other two are ignored and its low seven bits are the index.
TEST_P(NotePeriod, FromNoteTransposeAndPitchValue)
{
    const PitchCase c = GetParam();
    Module m = NoteModule({c.pitchValue, 0xE1}, {0x40, 0xE1}, c.note);
    m.sequence = {Entry({0, 1, 1, 1}, 255, {c.noteTranspose, 0, 0, 0})};
    LoadAndStart(m);
    EXPECT_EQ((std::vector<int>{c.period}), PeriodsOverTicks(1));
}

// The periods do not fall steadily as the index rises: 48 gives 113, while 60 gives 3424. A change
// to the table or to the limits shows up here at both ends of the range.
INSTANTIATE_TEST_SUITE_P(Cases, NotePeriod,
                         ::testing::Values(PitchCase{24, -12, 0x00, 856},
                                           PitchCase{24, -12, 0x03, 720},
                                           PitchCase{24, -12, 0xAF, 113},  // fixed: index 47
                                           PitchCase{100, 40, 0x00, 856},  // 140 mod 128 = 12
                                           PitchCase{72, 0, 0x00, 3424},   // 6848 limited
                                           PitchCase{1, 0, 0x80, 1712},    // fixed: index 0
                                           PitchCase{120, 0, 0x07, 143},   // index 127
                                           PitchCase{60, 0, 0x00, 3424},
                                           PitchCase{48, 0, 0x00, 113}));

// The E1 keeps the pitch value at 0, so each tick works out 428 + pitchOffset afresh. The offsets
// written by hand stand exactly on a limit, one step past it and far beyond it.
TEST_F(PeriodTest, IsLimitedTo113Through3424)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x40, 0xE1}));
    Ticks(1);
    player->songTables.voices[0].pitchOffset = -400;  // 428 - 400 = 28
    EXPECT_EQ((std::vector<int>{113}), PeriodsOverTicks(1));
    player->songTables.voices[0].pitchOffset = -315;  // 113 exactly
    EXPECT_EQ((std::vector<int>{113}), PeriodsOverTicks(1));
    player->songTables.voices[0].pitchOffset = -316;  // 112
    EXPECT_EQ((std::vector<int>{113}), PeriodsOverTicks(1));
    player->songTables.voices[0].pitchOffset = 2996;  // 3424 exactly
    EXPECT_EQ((std::vector<int>{3424}), PeriodsOverTicks(1));
    player->songTables.voices[0].pitchOffset = 5000;
    EXPECT_EQ((std::vector<int>{3424}), PeriodsOverTicks(1));
}

struct VibratoCase {
    uint8_t note;
    std::vector<int> periods;
};

void PrintTo(const VibratoCase& c, std::ostream* out)
{
    *out << "note " << int(c.note) << ", " << c.periods.size() << " periods";
}

class VibratoOffsets : public PlayerTest, public ::testing::WithParamInterface<VibratoCase> {};

// There is no delay, so the very first period is already moved. The number of periods in the case
// also sets how many ticks are run.
TEST_P(VibratoOffsets, DepthTwoSpeedOne)
{
    const VibratoCase c = GetParam();
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x40, 0xE1}, c.note, 1, {1, 2, 0}));
    EXPECT_EQ(c.periods, PeriodsOverTicks(int(c.periods.size())));
}

// All cases are the same swing of 10 ticks, -1 -2 -2 -1 0 1 2 2 1 0, doubled once for each shift.
// It stays two ticks at each extreme. At index 24 the factor is 4, so the lowest period is 428 - 2
// * 4 = 420.
INSTANTIATE_TEST_SUITE_P(
    Cases, VibratoOffsets,
    ::testing::Values(
        // index 40 (170): offsets -2 -4 -4 -2 0 2 4 4 2 0 -2 -4 -4, one shift
        VibratoCase{40, {168, 166, 166, 168, 170, 172, 174, 174, 172, 170, 168, 166, 166}},
        // index 62 (3048): not scaled
        VibratoCase{62, {3047, 3046, 3046, 3047, 3048, 3049, 3050, 3050, 3049, 3048, 3047}},
        // index 5 (1280): four shifts, offsets times 16
        VibratoCase{5, {1264, 1248, 1248, 1264, 1280, 1296, 1312, 1312, 1296, 1280}},
        // index 12 (856): three shifts
        VibratoCase{12, {848, 840, 840, 848, 856, 864, 872, 872, 864}},
        // index 24 (428): two shifts
        VibratoCase{24, {424, 420, 420, 424, 428, 432, 436, 436}}));

// A delay of 15 covers ticks 1 to 15. The swing does not advance meanwhile: tick 16 shows its
// first offset, 170 - 2, and tick 17 its second, 170 - 4.
TEST_F(VibratoTest, DelayLeavesThePeriodAloneAtFirst)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x40, 0xE1}, 40, 1, {1, 2, 15}));
    std::vector<int> periods = PeriodsOverTicks(17);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(170, periods[size_t(i)]) << "tick " << i + 1;
    EXPECT_EQ(168, periods[15]);
    EXPECT_EQ(166, periods[16]);
}

// `value` is the portamento byte, and `periods` holds what each tick from the first sends.
struct PortamentoStepCase {
    bool version14;
    uint8_t value;
    std::vector<int> periods;
};

void PrintTo(const PortamentoStepCase& c, std::ostream* out)
{
    *out << (c.version14 ? "1.4" : "1.3") << ", portamento " << HexByte(c.value) << ", "
         << c.periods.size() << " periods";
}

class PortamentoSteps : public PlayerTest,
                        public ::testing::WithParamInterface<PortamentoStepCase> {};

TEST_P(PortamentoSteps, MoveThePitchOffset)
{
    const PortamentoStepCase c = GetParam();
    Module m = NoteModule({0x00, 0xE1}, {0x40, 0xE1});
    m.version14 = c.version14;
    // The 0x80 beside the note turns portamento on, and its value comes from the second byte of
    // the row after it. That row is read ahead for this: the offset moves from tick 1, long before
    // the row is due.
    m.patterns[0] = Pattern({{24, 0x80}, {0x00, c.value}});
    LoadAndStart(m);
    EXPECT_EQ(c.periods, PeriodsOverTicks(int(c.periods.size())));
}

// The low five bits are the step, and 0x20 makes it raise the period: 0x25 adds 5 and 0xF0 adds
// 16, while 0x1F takes 31 off. A 1.3 module moves on every tick, a 1.4 module on ticks 1, 3, 5 and
// so on.
INSTANTIATE_TEST_SUITE_P(Cases, PortamentoSteps,
                         ::testing::Values(PortamentoStepCase{false, 0x01, {427, 426, 425, 424}},
                                           PortamentoStepCase{
                                               true, 0x01, {427, 427, 426, 426, 425}},
                                           PortamentoStepCase{false, 0x25, {433, 438, 443}},
                                           PortamentoStepCase{false, 0xF0, {444, 460, 476}},
                                           PortamentoStepCase{true, 0x1F, {397, 397, 366}}));

// EA FE 0A is a step of -2 taken 10 times, from 40 down to 20. Unlike the pitch bend, the slide
// takes its first step in the tick that reads the code, tick 2, and the last on tick 20.
TEST_F(VolumeProgramTest, SlideDownInStepsOnEveryOtherTick)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x28, 0xEA, 0xFE, 0x0A, 0xE1}));
    EXPECT_EQ((std::vector<int>{40, 38, 38, 36, 36, 34, 34, 32, 32, 30, 30, 28,
                                28, 26, 26, 24, 24, 22, 22, 20, 20, 20, 20}),
              VolumesOverTicks(23));
}

// The step is -3: tick 2 gives 4 - 3 = 1, and tick 4 would give -2 and is held at 0. That also
// ends the slide, with three of its five steps left, so the 0x30 is read on tick 5.
TEST_F(VolumeProgramTest, SlideBelowZeroStopsAtZero)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x04, 0xEA, 0xFD, 0x05, 0x30, 0xE1}));
    EXPECT_EQ((std::vector<int>{4, 1, 1, 0, 0x30, 0x30}), VolumesOverTicks(6));
    EXPECT_EQ(0, player->songTables.voices[0].slideTime);
}

// The tick that reads E8 05 is not one of the five here, unlike E8 in a frequency sequence. So 47
// lasts 1 + 1 + 5 = 7 ticks, and 28 comes on tick 8.
TEST_F(VolumeProgramTest, SustainRestsForItsTicks)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x2F, 0xE8, 0x05, 0x1C, 0xE1}));
    EXPECT_EQ((std::vector<int>{47, 47, 47, 47, 47, 47, 47, 28, 28}), VolumesOverTicks(9));
}

TEST_F(VolumeProgramTest, LoopJumpsWithinTheSequence)
{
    // Program bytes 5.. are 10 20 30 E0 06: after 30 it goes on at byte 6.
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x10, 0x20, 0x30, 0xE0, 0x06}));
    // The jump costs no tick: 0x30 on tick 3 is followed at once by the 0x20 at byte 6.
    EXPECT_EQ((std::vector<int>{0x10, 0x20, 0x30, 0x20, 0x30, 0x20}), VolumesOverTicks(6));
}

// Byte 8, counted from the start of the sequence with its five header bytes, is the E1. It is
// obeyed as a code after the jump, so the volume stays at 0x10.
TEST_F(VolumeProgramTest, LoopOntoAnEndStops)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x10, 0xE0, 0x08, 0xE1}));
    EXPECT_EQ((std::vector<int>{0x10, 0x10, 0x10}), VolumesOverTicks(3));
}

// Bytes from 0x80 up are sent as negative numbers, with no limit applied. E2 and E9 are codes in a
// frequency sequence but plain volumes in a volume program, and only the E1 at the end stops the
// reading.
TEST_F(VolumeProgramTest, ValuesAboveSixtyFourAndCodesAreVolumes)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x41, 0x7F, 0x80, 0xC8, 0xE2, 0xE9, 0xFF, 0xE1}));
    EXPECT_EQ((std::vector<int>{65, 127, -128, -56, -30, -23, -1, -1}), VolumesOverTicks(8));
}

// With a speed of 3, the first value is sent on tick 1 and the next ones are read on ticks 4 and
// 7.
TEST_F(VolumeProgramTest, SpeedCountsTicksPerStep)
{
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xE1}, {0x10, 0x20, 0x30, 0xE1}, 24, 3));
    EXPECT_EQ((std::vector<int>{16, 16, 16, 32, 32, 32, 48, 48}), VolumesOverTicks(8));
}

TEST_F(VolumeProgramTest, SpeedZeroActsAs256)
{
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xE1}, {0x10, 0x20, 0xE1}, 24, 0));
    std::vector<int> volumes = VolumesOverTicks(258);
    EXPECT_EQ(16, volumes[0]);
    EXPECT_EQ(16, volumes[255]);  // tick 256
    EXPECT_EQ(32, volumes[256]);  // tick 257
}

// A volume sequence is 64 bytes, 5 of header and 59 of program. These 59 bytes have no E1, so
// ticks 60 to 64 play the header of the next sequence as volumes, and its E1 holds the last, 0x25.
TEST_F(VolumeProgramTest, RunsOnIntoTheNextSequenceHeader)
{
    Module m = NoteModule({0x00, 0xE1}, Bytes(59, 0x01));
    m.volumeSequences.push_back(Instrument(0x22, 0x00, 0x23, 0x24, 0x25, {0xE1}));
    LoadAndStart(m);
    std::vector<int> volumes = VolumesOverTicks(66);
    EXPECT_EQ(1, volumes[58]);  // tick 59: the last program byte
    EXPECT_EQ((std::vector<int>{0x22, 0x00, 0x23, 0x24, 0x25, 0x25, 0x25}),
              std::vector<int>(volumes.begin() + 59, volumes.end()));
}

TEST_F(BoundsTest, EndlessJumpChainsEndTheTick)
{
    const Bytes cases[] = {
        {0xE7, 0x00},              // E7 back to itself
        {0xE8, 0x00, 0xE0, 0x00},  // E8 00 and E0 back to the start
        {0xE0, 0x02, 0xE7, 0x00},  // E0 onto an E7 to itself
    };
    // None of these chains reaches a pitch value, so a reader without a bound would stay inside
    // the tick and the test would hang. The pitch stays at that of the note, 428, and the single
    // stop in the first tick is the one from the row.
    for (const Bytes& frequency : cases) {
        LoadAndStart(NoteModule(frequency, {0x40, 0xE1}));
        EXPECT_EQ((Calls{"stop 0", "period 0 428", "volume 0 64"}), LastTickOfVoice0(1));
        EXPECT_EQ((Calls{"period 0 428", "volume 0 64"}), LastTickOfVoice0(1));
    }
}

// The chain passes through two sequences, so a check for a jump onto itself alone would not end
// it.
TEST_F(BoundsTest, TwoSequencesJumpingToEachOtherEndTheTick)
{
    Module m = NoteModule({0xE7, 0x01}, {0x40, 0xE1});
    m.frequencySequences.push_back({0xE7, 0x00});
    LoadAndStart(m);
    EXPECT_EQ((Calls{"stop 0", "period 0 428", "volume 0 64"}), LastTickOfVoice0(1));
}

// No volume is read before the loop, so the voice stays at 0.
TEST_F(BoundsTest, VolumeLoopOntoItselfEndsTheTick)
{
    // E0 05 jumps to byte 5, which is that E0.
    LoadAndStart(NoteModule({0x00, 0xE1}, {0xE0, 0x05}));
    EXPECT_EQ((std::vector<int>{0, 0}), VolumesOverTicks(2));
}

TEST_F(BoundsTest, FrequencyReadingStopsAtTheEndOfTheArea)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x40, 0xE1}));
    Ticks(1);
    // Operands that skip the E1 of block 255, then pitch values to its end.
    uint8_t* area = player->songTables.frequencySequences;
    // The first operand of this E9 is byte 63 of block 254 and the second is byte 0 of block 255,
    // its E1. Reading then passes 63 pitch values, one a tick, and reaches the end of the area
    // well within the 100 ticks.
    area[254 * 64 + 62] = 0xE9;
    for (int i = 1; i < 64; ++i) area[255 * 64 + i] = 0x01;
    // Four equal bytes read the same in either byte order. If one were taken as a pitch value, the
    // period would become 320.
    player->songTables.frequencySequenceCount = 0x05050505;  // the bytes after the area
    player->songTables.voices[0].freqSeq = area + 254 * 64;
    player->songTables.voices[0].freqSeqPos = 62;
    std::vector<int> periods = PeriodsOverTicks(100);
    EXPECT_EQ(404, periods[0]);   // note 24 + 1
    EXPECT_EQ(404, periods[99]);  // not note 24 + 5
}

TEST_F(BoundsTest, VolumeReadingStopsAtTheEndOfTheArea)
{
    LoadAndStart(NoteModule({0x00, 0xE1}, {0x40, 0xE1}));
    Ticks(1);
    uint8_t* area = player->songTables.volumeSequences;
    for (int i = 5; i < 64; ++i) area[255 * 64 + i] = 0x07;
    player->songTables.volumeSequenceCount = 0x3F3F3F3F;
    // This pointer stands on the first program byte, behind the header, and the position counts
    // from there. The 59 bytes left last for 59 ticks, after which a read past the area would give
    // volume 63.
    player->songTables.voices[0].volumeSeq = area + 255 * 64 + 5;
    player->songTables.voices[0].volumeSeqPos = 0;
    std::vector<int> volumes = VolumesOverTicks(100);
    EXPECT_EQ(7, volumes[0]);
    EXPECT_EQ(7, volumes[99]);
}

TEST_F(BoundsTest, EmptySoundStartsWithTheLengthLatchedBeforeWhenItFits)
{
    // Sound 57 of a 1.3 module is empty at offset 0: the voice starts there
    // with the 4 bytes latched by the loop of sample 0.
    LoadAndStart(NoteModule({0xE2, 0x00, 0x00, 0xE2, 0x39, 0x00, 0xE1}, {0x40, 0xE1}));
    Ticks(1);
    EXPECT_EQ((Calls{"stop 0", "sample 0 +0", "length 0 0", "start 0", "sample 0 +0", "length 0 0",
                     "period 0 428", "volume 0 64"}),
              LastTickOfVoice0(1));
}

// Sample 1 is empty at byte 80576, and the latched length is the loop of sample 0, 40287 words or
// 80574 bytes. Together they run past the 81920 bytes of sample memory, so the start is left out
// while addresses and lengths are still sent.
TEST_F(BoundsTest, EmptySoundDoesNotStartWhenTheLengthLatchedBeforeRunsPastTheEnd)
{
    Module m = NoteModule({0xE2, 0x00, 0x00, 0xE2, 0x01, 0x00, 0xE1}, {0x40, 0xE1});
    m.samples = {};
    m.samples[0] = {40287, 0, 40287, {}};  // 80574 bytes and 2: S = 80576
    LoadAndStart(m);
    Ticks(1);
    EXPECT_EQ((Calls{"stop 0", "sample 0 +80576", "length 0 0", "sample 0 +80576", "length 0 0",
                     "period 0 428", "volume 0 64"}),
              LastTickOfVoice0(1));
}

// Sample memory ends at 81920 and sample 1 begins at 80000. A loop start of 1900 leaves 20 bytes,
// so 30 words become 10. A start of 2000 lies past the end, and the loop becomes one word at the
// start of the sound.
TEST_F(BoundsTest, LoopPastTheEndOfSampleMemoryIsCut)
{
    const struct {
        uint16_t loopStart, loopLength;
        Calls loopCalls;
    } cases[] = {
        {1900, 30, {"sample 0 +81900", "length 0 10"}},  // 20 bytes of room
        {1910, 30, {"sample 0 +81910", "length 0 5"}},
        {2000, 4, {"sample 0 +80000", "length 0 1"}},  // wholly past: first pass only
        {1912, 4, {"sample 0 +81912", "length 0 4"}},  // fits exactly
    };
    for (const auto& c : cases) {
        Module m = NoteModule({0xE2, 0x01, 0x00, 0xE1}, {0x40, 0xE1});
        m.samples = {};
        m.samples[0] = {39999, 0, 1, {}};                   // 79998 and 2 bytes
        m.samples[1] = {8, c.loopStart, c.loopLength, {}};  // at 80000
        LoadAndStart(m);
        Calls expected = {"stop 0", "stop 0", "sample 0 +80000", "length 0 8", "start 0"};
        expected.insert(expected.end(), c.loopCalls.begin(), c.loopCalls.end());
        expected.insert(expected.end(), {"period 0 428", "volume 0 64"});
        EXPECT_EQ(expected, LastTickOfVoice0(1)) << c.loopStart;
    }
}

TEST_F(BoundsTest, Version14SoundsCutAtTheEndOfSampleMemory)
{
    Module m =
        NoteModule({0xE2, 0x11, 0x00, 0xE2, 0x12, 0x00, 0xE4, 0x12, 0x00, 0xE1}, {0x40, 0xE1});
    m.version14 = true;
    m.samples = {};
    // The waveforms follow at S, 256 bytes each, and are sounds 10 and up: waveform 7 begins at
    // 80002 + 7 * 256 = 81794. The 126 bytes from there to 81920 are the 63 words expected below.
    m.samples[0] = {40000, 0, 1, {}};  // S = 80002
    for (int k = 0; k < 9; ++k) m.waveLengths[size_t(k)] = 128;
    m.waveData = Bytes(9 * 256, 0x22);
    LoadAndStart(m);
    // Sound 17 (waveform 7) at 81794: 126 bytes of room.
    EXPECT_EQ((Calls{"stop 0", "stop 0", "sample 0 +81794", "length 0 63", "start 0",
                     "sample 0 +81794", "length 0 63", "period 0 428", "volume 0 64"}),
              LastTickOfVoice0(1));
    // Sound 18 (waveform 8) at 82050, wholly past the end.
    EXPECT_EQ((Calls{"stop 0", "sample 0 +81920", "length 0 0", "sample 0 +81920", "length 0 1",
                     "period 0 428", "volume 0 64"}),
              LastTickOfVoice0(1));
    // E4 takes the same cut as E2: the address is held at the end of the memory with a length of
    // 0.
    EXPECT_EQ((Calls{"sample 0 +81920", "length 0 0", "period 0 428", "volume 0 64"}),
              LastTickOfVoice0(1));
}
