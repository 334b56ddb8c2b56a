// The control surface and the row steps: flags, speeds, song positions, end
// marks, the portamento rule and the choice of instrument.
#include <algorithm>
#include <string>

#include "player/PlayerTestSupport.h"

using testmodule::Bytes;
using testmodule::Entry;
using testmodule::Instrument;
using testmodule::Module;
using testmodule::Pattern;

namespace {

using PlayerControlTest = PlayerTest;
using SequencerTest = PlayerTest;
using PortamentoRuleTest = PlayerTest;
using InstrumentChoiceTest = PlayerTest;
using SongPassTest = PlayerTest;
using JumpToSongEntryTest = PlayerTest;
using SongWrappedThisTickTest = PlayerTest;

// Instruments that read the silent program: no sound calls besides the
// period and volume of every tick.
Module QuietModule()
{
    // The sequence stays empty here, so a test that wants a song fills it in itself. The tests of
    // a module without entries rely on it being left that way.
    Module m;
    m.patterns = {Pattern({})};
    m.frequencySequences = {{0xE1}};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0xE1})};
    return m;
}

// Compares whole recorded strings, so "stop 0" has to match an entry exactly. The mixer calls pile
// up until cleared, so a test that asks about one tick must clear them before that tick.
bool Called(const std::string& call)
{
    return std::find(mixerCalls.begin(), mixerCalls.end(), call) != mixerCalls.end();
}

// A pattern takes 64 bytes: 32 rows of a note byte followed by an info byte. Pattern 2 therefore
// starts at byte 128. Comparing a voice's pattern pointer with this address tells which pattern
// the voice is reading.
const uint8_t* PatternBlock(int n) { return player->songTables.patterns + n * 64; }

}  // namespace

// PlayerTick answers 1 when it refuses to run and 0 when it has run, and the other tests here lean
// on that difference.
TEST_F(PlayerControlTest, TickBeforeInitDoesNothing)
{
    EXPECT_EQ(1, PlayerTick(player));
    EXPECT_TRUE(mixerCalls.empty());
}

// Follows the two flags through start-up: PlayerInit sets playerReady, PlayerStart sets
// playerStarted, and a tick is refused until both are set. The mixer is made by the first call,
// but its output is asked for by the second.
TEST_F(PlayerControlTest, InitMakesTheMixerWithTheTickAt50Hz)
{
    PlayerInit(player, &fakeOutputMaker);
    EXPECT_EQ(std::vector<std::string>{"init"}, mixerCalls);
    EXPECT_EQ(&PlayerTickCallback, fakeTickFunction);
    EXPECT_EQ(static_cast<void*>(player), fakeTickContext);
    EXPECT_EQ(50, fakeTicksPerSecond);
    EXPECT_EQ(1, player->playerReady.load());
    EXPECT_EQ(0, player->playerStarted.load());
    EXPECT_EQ(1, PlayerTick(player));  // ready but not started
    PlayerStart(player);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces. The lists with a single string do without them.
    EXPECT_EQ((std::vector<std::string>{"init", "output"}), mixerCalls);
    EXPECT_EQ(1, player->playerStarted.load());
}

TEST_F(PlayerControlTest, InitWithoutOutputMakesTheMixerWithoutOne)
{
    mixerCalls.clear();
    PlayerInitWithoutOutput(player);
    EXPECT_EQ(std::vector<std::string>{"init without output"}, mixerCalls);
    EXPECT_EQ(&PlayerTickCallback, fakeTickFunction);
    EXPECT_EQ(static_cast<void*>(player), fakeTickContext);
    EXPECT_EQ(50, fakeTicksPerSecond);
    EXPECT_EQ(1, player->playerReady.load());
    EXPECT_EQ(0, player->playerStarted.load());
    EXPECT_EQ(1, PlayerTick(player));
    // Starting asks the mixer for its output, which it does not have, and
    // lets the ticks through all the same.
    PlayerStart(player);
    EXPECT_EQ((std::vector<std::string>{"init without output", "output"}), mixerCalls);
    EXPECT_EQ(1, player->playerStarted.load());
    EXPECT_EQ(0, PlayerTick(player));
}

// Start needs playerReady. Without it the started flag stays 0 and the mixer is not asked for an
// output.
TEST_F(PlayerControlTest, StartBeforeInitDoesNothing)
{
    PlayerStart(player);
    EXPECT_TRUE(mixerCalls.empty());
    EXPECT_EQ(0, player->playerStarted.load());
}

// A failed load does not stop the player from starting. Its ticks then answer 0, as they have run,
// yet they hand no period or volume to a voice.
TEST_F(PlayerControlTest, TickWithoutAModuleLeavesTheVoicesAlone)
{
    PlayerInit(player, &fakeOutputMaker);
    Bytes junk(200, 0);
    EXPECT_EQ(1, PlayerLoadModule(player, junk.data()));
    PlayerStart(player);
    // Drops the calls made by init and start, so the check after the loop sees what the ticks
    // alone did.
    mixerCalls.clear();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(0, PlayerTick(player));
    EXPECT_TRUE(mixerCalls.empty());
}

// patternPos counts bytes and already points past the row just played, so it goes up by 2 for each
// row. At speed 3 it reads 2 after ticks 1 to 3, and 4 from tick 4, when row 1 is played.
TEST_F(SequencerTest, RowStepsAtSpeed3ComeOnTicks1_4_7)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0})};
    LoadAndStart(m);
    const uint32_t expected[] = {2, 2, 2, 4, 4, 4, 6, 6};  // after ticks 1..8
    for (uint32_t pos : expected) {
        Ticks(1);
        EXPECT_EQ(pos, player->songTables.voices[0].patternPos);
        EXPECT_EQ(pos, player->songTables.voices[3].patternPos);
    }
}

// Loading leaves the voices at the end of a pattern, so the first tick moves the song on to entry
// 0 and plays its row 0 within the same tick.
TEST_F(SequencerTest, FirstTickTakesUpEntryZeroOnEveryVoice)
{
    Module m = QuietModule();
    m.patterns.resize(4);
    // The four voices get different patterns and transposes, some negative, so a mixed-up voice or
    // a lost sign shows. The second entry differs from the first in its patterns, which would give
    // away a song that began there.
    m.sequence = {Entry({1, 2, 3, 0}, 0, {5, -3, 0, 1}, {0, 1, -2, 3}), Entry({3, 3, 3, 3})};
    LoadAndStart(m);
    Ticks(1);
    EXPECT_EQ(0, player->songTables.songPosition);
    const int patterns[4] = {1, 2, 3, 0};
    const int8_t notes[4] = {5, -3, 0, 1}, sounds[4] = {0, 1, -2, 3};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(PatternBlock(patterns[v]), player->songTables.voices[v].pattern) << v;
        EXPECT_EQ(notes[v], player->songTables.voices[v].noteTranspose) << v;
        EXPECT_EQ(sounds[v], player->songTables.voices[v].soundTranspose) << v;
        EXPECT_EQ(2u, player->songTables.voices[v].patternPos) << v;
    }
}

// At speed 1, ticks 1 to 32 play rows 0 to 31 and leave patternPos at 64, with the song still on
// entry 0. Tick 33 finds the four voices at their end; that must count as one move, to entry 1 and
// not to entry 4. Tick 65 moves to entry 2 in the same way.
TEST_F(SequencerTest, PatternsEndingTogetherMoveTheSongByOneEntry)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}, 1), Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0})};
    LoadAndStart(m);
    Ticks(32);
    EXPECT_EQ(0, player->songTables.songPosition);
    EXPECT_EQ(64u, player->songTables.voices[0].patternPos);
    Ticks(1);
    EXPECT_EQ(1, player->songTables.songPosition);
    Ticks(32);
    EXPECT_EQ(2, player->songTables.songPosition);
}

// The song position is shared by the voices, but a voice takes up the new entry's pattern when its
// own pattern ends. A voice that ends early thus moves the song while the others finish the old
// entry, and it stays ahead of them from then on.
TEST_F(SequencerTest, AnEarlyEndMarkPutsThatVoiceOutOfStep)
{
    Module m = QuietModule();
    // The empty pattern is brought to its full 64 bytes before the mark is written, since the
    // index must exist. Byte 32 is the note byte of row 16, at 2 bytes a row.
    Bytes marked = Pattern({});
    marked.resize(64, 0);
    marked[32] = 0x49;  // row 16
    m.patterns = {Pattern({}), marked, Pattern({}), Pattern({}), Pattern({})};
    m.sequence = {Entry({1, 0, 0, 0}, 1), Entry({2, 3, 3, 3}), Entry({4, 4, 4, 4})};
    LoadAndStart(m);
    Ticks(16);  // rows 0..15
    EXPECT_EQ(0, player->songTables.songPosition);
    Ticks(1);  // voice 0 finds the mark and plays row 0 of entry 1's pattern
    EXPECT_EQ(1, player->songTables.songPosition);
    EXPECT_EQ(PatternBlock(2), player->songTables.voices[0].pattern);
    EXPECT_EQ(2u, player->songTables.voices[0].patternPos);
    EXPECT_EQ(PatternBlock(0), player->songTables.voices[1].pattern);
    Ticks(15);  // the others play their rows 17..31
    EXPECT_EQ(1, player->songTables.songPosition);
    Ticks(1);  // the others end: the song moves again, to entry 2
    EXPECT_EQ(2, player->songTables.songPosition);
    EXPECT_EQ(PatternBlock(2), player->songTables.voices[0].pattern);
    // Voice 0 has played pattern 2 from tick 17 to tick 33, which makes 17 rows or 34 bytes. The
    // move to entry 2 does not pull it out of that pattern.
    EXPECT_EQ(34u, player->songTables.voices[0].patternPos);  // rows 0..16 of its pattern
    for (int v = 1; v < 4; ++v)
        EXPECT_EQ(PatternBlock(4), player->songTables.voices[v].pattern) << v;
}

// StepSequencerPlace works on a copy of the song's place, so stepping the copy must give what a
// real tick gives without playing anything. The copy is stepped before the player in each round,
// and then the two are compared field by field.
TEST_F(SequencerTest, StepSequencerPlaceFollowsTheTicks)
{
    // Voice 0 out of step (the end mark of AnEarlyEndMarkPutsThatVoiceOutOfStep),
    // speeds 1 and 3, three entries: the place stepped alone stands where
    // the player's own ticks leave the song, tick by tick, over several passes.
    Module m = QuietModule();
    Bytes marked = Pattern({});
    marked.resize(64, 0);
    marked[32] = 0x49;
    m.patterns = {Pattern({}), marked, Pattern({}), Pattern({}), Pattern({})};
    m.sequence = {Entry({1, 0, 0, 0}, 1), Entry({2, 3, 3, 3}, 3), Entry({4, 4, 4, 4})};
    LoadAndStart(m);
    // The copy is taken before the first tick, so the step into entry 0 is compared as well.
    SequencerPlace place = PlayerSequencerPlace(player);
    int wraps = 0, rowSteps = 0;
    for (int tick = 0; tick < 1000; ++tick) {
        bool rowStep = false;
        const bool wrapped = StepSequencerPlace(player, &place, &rowStep);
        // Has to be read before the tick, because a row step reloads the counter. A row step is
        // recognised by a counter that was 1 before the tick and equals the speed after it.
        const int32_t speedCounter = player->songTables.speedCounter;
        Ticks(1);
        ASSERT_EQ(rowStep,
                  player->songTables.speedCounter == player->songTables.speed && speedCounter == 1)
            << tick;
        ASSERT_EQ(wrapped, SongWrappedThisTick(player)) << tick;
        const SequencerPlace now = PlayerSequencerPlace(player);
        ASSERT_EQ(now.songPosition, place.songPosition) << tick;
        ASSERT_EQ(now.rowEndCount, place.rowEndCount) << tick;
        ASSERT_EQ(now.speed, place.speed) << tick;
        ASSERT_EQ(now.speedCounter, place.speedCounter) << tick;
        for (int v = 0; v < 4; ++v) {
            ASSERT_EQ(now.pattern[v], place.pattern[v]) << tick << " voice " << v;
            ASSERT_EQ(now.patternPos[v], place.patternPos[v]) << tick << " voice " << v;
        }
        wraps += wrapped;
        rowSteps += rowStep;
    }
    // These totals guard against a run in which nothing happened and the comparisons agreed for
    // that reason. At the slowest speed, 3, a thousand ticks hold at least 333 row steps, and a
    // pass of the three entries takes at most 224 ticks.
    EXPECT_GE(wraps, 3);
    EXPECT_GT(rowSteps, 300);
}

// The end mark is looked for when a voice goes on within its pattern, not on the row it has just
// jumped to. Here 0x49 on row 0 is therefore played as note 73. If it were obeyed, a pattern
// starting with the mark would be left without a row being played.
TEST_F(SequencerTest, FirstRowOfANewPatternIsPlayedEvenWhenItIsTheEndMark)
{
    Module m = QuietModule();
    m.patterns = {Pattern({{0x49, 0x00}})};
    m.sequence = {Entry({0, 0, 0, 0})};
    LoadAndStart(m);
    Ticks(1);
    EXPECT_EQ(73, player->songTables.voices[0].note);
    EXPECT_TRUE(Called("stop 0"));
    EXPECT_EQ(0, player->songTables.songPosition);
    Ticks(3);  // row 1 is empty, not a mark
    EXPECT_EQ(4u, player->songTables.voices[0].patternPos);
}

// The byte is not zero, so it counts as a note for the pitch offset and portamento, but no note is
// left in its lower seven bits. The voice keeps note 0x18 and is not stopped.
TEST_F(SequencerTest, NoteByte0x80ClearsThePitchOffsetButStartsNothing)
{
    Module m = QuietModule();
    m.patterns = {Pattern({{0x18, 0x00}, {0x80, 0x00}})};
    m.sequence = {Entry({0, 0, 0, 0}, 1)};
    LoadAndStart(m);
    Ticks(1);
    player->songTables.voices[0].pitchOffset = 55;
    player->songTables.voices[0].portamento = 9;
    // The note on row 0 may have stopped the voice too, so its calls are cleared before row 1 is
    // played.
    mixerCalls.clear();
    Ticks(1);
    EXPECT_EQ(0, player->songTables.voices[0].pitchOffset);
    EXPECT_EQ(0, player->songTables.voices[0].portamento);
    EXPECT_EQ(0x18, player->songTables.voices[0].note);
    EXPECT_FALSE(Called("stop 0"));
}

// One row under test and the info byte of the row after it. The portamento value is taken from
// that second byte, read as signed: 0xF0 gives -16.
struct PortamentoCase {
    uint8_t note, info, nextInfo;
    int8_t expected;  // portamento after the row, from 9 before it
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same one as the struct. The int cast matters because an int8_t would be written to the stream as
// a character.
void PrintTo(const PortamentoCase& c, std::ostream* out)
{
    *out << "note " << HexByte(c.note) << " info " << HexByte(c.info) << ", next info "
         << HexByte(c.nextInfo) << ": portamento " << int(c.expected);
}

class PortamentoRule : public PlayerTest, public ::testing::WithParamInterface<PortamentoCase> {};

// Row 0 is empty and gives the voice a tick in which to settle. The value 9 is planted after it,
// so a result of 9 means that row 1 left the portamento alone, and 0 means that it was cleared.
TEST_P(PortamentoRule, SetsTheValueFromTheFollowingRow)
{
    const PortamentoCase c = GetParam();
    Module m = QuietModule();
    m.patterns = {Pattern({{0, 0}, {c.note, c.info}, {0, c.nextInfo}})};
    m.sequence = {Entry({0, 0, 0, 0}, 1)};
    LoadAndStart(m);
    Ticks(1);
    player->songTables.voices[0].portamento = 9;
    Ticks(1);
    EXPECT_EQ(c.expected, player->songTables.voices[0].portamento);
    const int8_t after = player->songTables.voices[0].portamento;
    Ticks(1);  // the following row is an ordinary row
    // The byte that served as a value is also the info byte of its own row. With bit 7 or 6 set,
    // as in 0xF0, that row sets the portamento again, and finds 0 since the row after it is empty.
    // A value such as 0x25 has both bits clear and stays in force.
    const bool resets = (c.nextInfo & 0xC0) != 0;
    EXPECT_EQ(resets ? int8_t(0) : after, player->songTables.voices[0].portamento);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortamentoRule,
    ::testing::Values(PortamentoCase{0x00, 0x40, 0x07, 0},      // off
                      PortamentoCase{0x00, 0x05, 0x07, 9},      // changes nothing
                      PortamentoCase{0x2A, 0x80, 0x01, 1},      // note with portamento
                      PortamentoCase{0x2A, 0x00, 0x01, 0},      // a note alone sets 0
                      PortamentoCase{0x00, 0x80, 0x25, 0x25},   // without a note
                      PortamentoCase{0x00, 0xC0, 0x07, 7},      // bit 7 wins over bit 6
                      PortamentoCase{0x80, 0x80, 0xF0, -16}));  // 0x80 counts as a note byte

// "Next" means next in memory, not next in the song: the sequence names pattern 0 alone, yet row
// 31 takes its value from pattern 1. The info byte of row 31 is byte 63, and two bytes on is byte
// 65, the info byte of row 0 in the following block.
TEST_F(PortamentoRuleTest, LastRowLooksAtTheNextPatternsFirstRow)
{
    Module m = QuietModule();
    Bytes first = Pattern({});
    first.resize(64, 0);
    first[63] = 0x80;
    m.patterns = {first, Pattern({{0x00, 0x13}})};
    m.sequence = {Entry({0, 0, 0, 0}, 1)};
    LoadAndStart(m);
    Ticks(32);
    EXPECT_EQ(0x13, player->songTables.voices[0].portamento);
}

// For the last of the 256 patterns the same look ahead would land on byte 255 * 64 + 65 = 16385 of
// an area of 16384 bytes. The value must then be 0 instead of whatever lies there.
TEST_F(PortamentoRuleTest, LastRowOfPattern255ReadsNothingPastTheArea)
{
    Module m = QuietModule();
    m.sequence = {Entry({255, 0, 0, 0}, 1)};
    LoadAndStart(m);
    // Written straight into the table after loading, because the module holds a single pattern. An
    // earlier write would be undone by the load.
    player->songTables.patterns[255 * 64 + 63] = 0x80;
    // Each byte of this number is 7, so a read past the area would give a portamento of 7
    // whichever byte it hit. With zeros there, such a read would look like the right answer.
    player->songTables.patternCount =
        0x07070707;  // the bytes after the area, not used by the replay
    Ticks(31);
    player->songTables.voices[0].portamento = 9;
    Ticks(1);
    EXPECT_EQ(0, player->songTables.voices[0].portamento);
}

// The instrument number is the lower six bits of the info byte plus the voice's sound transpose,
// added as signed bytes. It is refused when negative or not below the number of instruments.
struct InstrumentCase {
    uint8_t info;
    int8_t soundTranspose;
    int expectedInstrument;  // -1: silent
};

void PrintTo(const InstrumentCase& c, std::ostream* out)
{
    *out << "info " << HexByte(c.info) << ", sound transpose " << int(c.soundTranspose) << ": ";
    if (c.expectedInstrument < 0) {
        *out << "silent";
    } else {
        *out << "instrument " << c.expectedInstrument;
    }
}

class InstrumentChoice : public PlayerTest, public ::testing::WithParamInterface<InstrumentCase> {};

// Calls the row step directly instead of running a tick, so the fields are checked as the row
// leaves them, before the rest of a tick could count them down.
TEST_P(InstrumentChoice, AddsTheSoundTransposeAndRefusesMissingInstruments)
{
    const InstrumentCase c = GetParam();
    Module m = QuietModule();
    m.frequencySequences = {{0xE1}, {0xE1}, {0xE1}};
    m.volumeSequences.clear();
    for (int k = 0; k < 10; ++k) {
        // The fields lie in separate tens, so a value found in the wrong field is noticed:
        // instrument 8 has 18, 28, 38 and 48. Its frequency sequence is k % 3, here 2, which keeps
        // that number from passing for the instrument's own.
        m.volumeSequences.push_back(Instrument(uint8_t(10 + k), uint8_t(k % 3), uint8_t(20 + k),
                                               uint8_t(30 + k), uint8_t(40 + k), {0xE1}));
    }
    m.patterns = {Pattern({{12, c.info}})};
    m.sequence = {Entry({0, 0, 0, 0}, 0, {0, 0, 0, 0}, {c.soundTranspose, 0, 0, 0})};
    LoadAndStart(m);
    // Leave traces of an earlier instrument that a silent note must clear.
    VoiceState& v = player->songTables.voices[0];
    // No instrument here uses 99, so a field still holding it was not written by the row.
    v.vibratoSpeed = 99;
    v.vibratoDepth = 99;
    v.vibratoDelay = 99;
    v.vibratoRising = 1;
    player->songTables.rowEndCount = 4;  // as the tick sets it before the row steps
    StepVoiceRow(player, 0);
    EXPECT_EQ(12, v.note);
    EXPECT_EQ(0, v.volumeSeqPos);
    EXPECT_EQ(0, v.freqSeqPos);
    if (c.expectedInstrument < 0) {
        // A refused instrument still takes the note, but its voice is sent to the silent programs
        // in block 255 and the speeds are set to 0. Leftover vibrato would otherwise go on bending
        // a voice that should be silent.
        EXPECT_EQ(0, v.volumeSpeed);
        EXPECT_EQ(0, v.volumeCounter);
        EXPECT_EQ(0, v.vibratoSpeed);
        EXPECT_EQ(0, v.vibratoDepth);
        EXPECT_EQ(0, v.vibratoDelay);
        EXPECT_EQ(0, v.vibratoRising);
        EXPECT_EQ(player->songTables.volumeSequences + 255 * 64, v.volumeSeq);
        EXPECT_EQ(player->songTables.frequencySequences + 255 * 64, v.freqSeq);
    } else {
        const int k = c.expectedInstrument;
        EXPECT_EQ(10 + k, v.volumeSpeed);
        EXPECT_EQ(10 + k, v.volumeCounter);
        EXPECT_EQ(20 + k, v.vibratoSpeed);
        EXPECT_EQ(30 + k, v.vibratoDepth);
        // The vibrato value starts at the full depth, not at 0, and moves downwards first, as
        // vibratoRising is 0.
        EXPECT_EQ(30 + k, v.vibratoValue);
        EXPECT_EQ(40 + k, v.vibratoDelay);
        EXPECT_EQ(0, v.vibratoRising);
        // The first five bytes of an instrument's block are its settings, so its volume program
        // starts at offset 5. For instrument 8 that is 8 * 64 + 5 = 517.
        EXPECT_EQ(player->songTables.volumeSequences + k * 64 + 5, v.volumeSeq);
        EXPECT_EQ(player->songTables.frequencySequences + (k % 3) * 64, v.freqSeq);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstrumentChoice,
                         ::testing::Values(InstrumentCase{0x03, 5, 8}, InstrumentCase{0x03, -4, -1},
                                           InstrumentCase{0x0A, 0, -1},  // 10 instruments: 0..9
                                           InstrumentCase{0x09, 0, 9},
                                           InstrumentCase{0xC4, -3, 1},  // bits 6, 7 not part of it
                                           InstrumentCase{0x3F, 127, -1},  // 63 + 127 wraps to -66
                                           InstrumentCase{0x02, -2, 0}));

// With 36 sequences the valid numbers are 0 to 35, so both 36 and 40 give 35. With none at all
// there is no last one, and block 255 is used instead.
TEST_F(InstrumentChoiceTest, MissingFrequencySequenceFallsBackToTheLastOne)
{
    const struct {
        int frequencySequences;
        uint8_t wanted;
        int expected;
    } cases[] = {{36, 40, 35}, {36, 35, 35}, {36, 36, 35}, {0, 0, 255}, {0, 7, 255}};
    for (const auto& c : cases) {
        Module m = QuietModule();
        m.frequencySequences.assign(size_t(c.frequencySequences), Bytes{0xE1});
        m.volumeSequences = {Instrument(1, c.wanted, 0, 0, 0, {0xE1})};
        m.patterns = {Pattern({{12, 0}})};
        m.sequence = {Entry({0, 0, 0, 0})};
        // The same player is loaded again for each case, so a load must also replace the sequence
        // count of the case before. The two cases with no sequences follow ones with 36.
        LoadAndStart(m);
        Ticks(1);
        EXPECT_EQ(player->songTables.frequencySequences + c.expected * 64,
                  player->songTables.voices[0].freqSeq)
            << c.frequencySequences << " " << int(c.wanted);
    }
}

// An entry without a speed leaves the current one alone, and that includes entry 0 after a wrap.
// The second pass therefore runs wholly at 5 although the first began at 3.
TEST_F(SequencerTest, SpeedIsKeptAcrossTheWrapWhenEntryZeroHasNone)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0}, 5)};
    LoadAndStart(m);
    EXPECT_EQ(3, player->songTables.speed);
    Ticks(96);  // 32 rows at speed 3
    EXPECT_EQ(0, player->songTables.songPosition);
    Ticks(1);
    EXPECT_EQ(1, player->songTables.songPosition);
    EXPECT_EQ(5, player->songTables.speed);
    // Tick 97 played row 0 of entry 1, so rows 1 to 31 come on ticks 102 to 252. The last row
    // still lasts its full 5 ticks, which puts the wrap on tick 257.
    Ticks(5 * 31);  // the other 31 rows at speed 5
    EXPECT_EQ(1, player->songTables.songPosition);
    EXPECT_EQ(64u, player->songTables.voices[0].patternPos);
    Ticks(4);
    EXPECT_EQ(1, player->songTables.songPosition);
    Ticks(1);
    EXPECT_EQ(0, player->songTables.songPosition);
    EXPECT_EQ(5, player->songTables.speed);
    EXPECT_EQ(2u, player->songTables.voices[0].patternPos);
}

TEST_F(SequencerTest, SpeedOneMakesEveryTickARowStep)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}, 1)};
    LoadAndStart(m);
    for (uint32_t t = 1; t <= 31; ++t) {
        Ticks(1);
        EXPECT_EQ(2 * t, player->songTables.voices[2].patternPos);
    }
}

// With no entries the song still reads entry 0, which the cleared table holds as zeros: pattern 0
// on the four voices, no transpose and no speed. The speed thus stays at 3, and the pattern comes
// round again after 96 ticks.
TEST_F(SequencerTest, EmptySequencePlaysEntryZeroOfTheClearedTable)
{
    Module m = QuietModule();
    m.patterns = {Pattern({{0x18, 0x00}})};
    LoadAndStart(m);
    EXPECT_EQ(0, player->songTables.sequenceCount);
    Ticks(1);
    EXPECT_EQ(0, player->songTables.songPosition);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(PatternBlock(0), player->songTables.voices[v].pattern);
        EXPECT_EQ(0x18, player->songTables.voices[v].note);
    }
    Ticks(96);  // the next pass of the one pattern starts the note again
    EXPECT_EQ(0, player->songTables.songPosition);
    EXPECT_EQ(2u, player->songTables.voices[0].patternPos);
}

TEST_F(SongPassTest, CountsTheTicksAndRowsBeforeTheFirstLoop)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0}, 5)};
    LoadAndStart(m);
    // Measured before the first tick, so the count starts with the step into entry 0. That step is
    // itself a wrap and must not end the pass.
    SongPass pass = MeasureSongPass(player);
    EXPECT_EQ(96 + 32 * 5, pass.ticks);
    EXPECT_EQ(64, pass.rows);
    // Position 2 is one past the last of the two entries, where loading leaves the song so that
    // the first tick wraps to entry 0. Finding it unchanged shows that the measuring worked on a
    // copy.
    EXPECT_EQ(2, player->songTables.songPosition);  // nothing changed
    EXPECT_EQ(64u, player->songTables.voices[0].patternPos);
}

// Voice 2 meets its mark after 16 rows, which moves the song and, with a single entry, wraps it.
// The pass is therefore 16 rows at speed 2, or 32 ticks, although the other voices are half-way
// through their pattern.
TEST_F(SongPassTest, FollowsTheVoiceThatEndsFirst)
{
    Module m = QuietModule();
    Bytes marked = Pattern({});
    marked.resize(64, 0);
    marked[32] = 0x49;  // row 16
    m.patterns = {Pattern({}), marked};
    m.sequence = {Entry({0, 0, 1, 0}, 2)};
    LoadAndStart(m);
    SongPass pass = MeasureSongPass(player);
    EXPECT_EQ(16 * 2, pass.ticks);
    EXPECT_EQ(16, pass.rows);
}

TEST_F(SongPassTest, CountsSeveralPassesWithTheSpeedKeptAcrossTheWrap)
{
    // Pass 1: 32 rows at speed 3, then 32 at 5 (entry 1's speed): 256 ticks.
    // Pass 2: entry 0 has no speed, so 5 stays: 64 rows at 5, 320 ticks.
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0}, 5)};
    LoadAndStart(m);
    SongPass one = MeasureSongPasses(player, 1, 1000000);
    EXPECT_EQ(256, one.ticks);
    EXPECT_EQ(64, one.rows);
    SongPass two = MeasureSongPasses(player, 2, 1000000);
    EXPECT_EQ(256 + 320, two.ticks);
    EXPECT_EQ(128, two.rows);
    SongPass three = MeasureSongPasses(player, 3, 1000000);
    EXPECT_EQ(256 + 320 + 320, three.ticks);
    // Stopped by the limit: one tick past it.
    EXPECT_EQ(301, MeasureSongPasses(player, 2, 300).ticks);
    // The second pass ends exactly at the limit, so it still counts as complete and the result is
    // 576 and not 577.
    EXPECT_EQ(576, MeasureSongPasses(player, 2, 576).ticks);
    EXPECT_EQ(2, player->songTables.songPosition);  // nothing changed
}

// A jump has to find the speed that playing up to the entry would have set, so the nearest earlier
// entry with a speed decides. The song is at speed 6 when it jumps, so simply keeping the current
// speed would show.
TEST_F(JumpToSongEntryTest, StartsTheEntryAtTheSpeedInForceThere)
{
    // Entry 1 sets speed 4, entry 2 has none: a jump to entry 2 plays it at 4.
    Module m = QuietModule();
    m.patterns = {Pattern({}), Pattern({{0x18, 0x00}}), Pattern({{0x1A, 0x00}})};
    m.sequence = {Entry({0, 0, 0, 0}, 6), Entry({1, 1, 1, 1}, 4), Entry({2, 2, 1, 2}),
                  Entry({0, 0, 0, 0})};
    LoadAndStart(m);
    Ticks(7);  // into entry 0
    mixerCalls.clear();
    JumpToSongEntry(player, 2);
    EXPECT_EQ((std::vector<std::string>{"stop 0", "stop 1", "stop 2", "stop 3"}), mixerCalls);
    EXPECT_EQ(4, player->songTables.speed);
    // 32 rows of entry 2 and 32 of entry 3 at speed 4, then the wrap.
    EXPECT_EQ(4 * 64, MeasureSongPass(player).ticks);
    Ticks(1);
    EXPECT_EQ(2, player->songTables.songPosition);
    EXPECT_EQ(PatternBlock(2), player->songTables.voices[0].pattern);
    EXPECT_EQ(PatternBlock(1), player->songTables.voices[2].pattern);
    EXPECT_EQ(0x1A, player->songTables.voices[0].note);
    EXPECT_EQ(0x18, player->songTables.voices[2].note);
    EXPECT_EQ(2u, player->songTables.voices[0].patternPos);
    // The jump puts the row step on the very next tick. Row 0 then holds for ticks 1 to 4, and row
    // 1 comes on tick 5.
    Ticks(3);
    EXPECT_EQ(2u, player->songTables.voices[0].patternPos);
    Ticks(1);  // the next row, 4 ticks on
    EXPECT_EQ(4u, player->songTables.voices[0].patternPos);
}

// After a jump the voices are as they are after loading: at the end of a pattern, with no note and
// on the silent programs. Their volume speed and counter are 1 here, unlike the 0 that a refused
// instrument leaves.
TEST_F(JumpToSongEntryTest, ClearsWhatTheVoicesWerePlaying)
{
    Module m = QuietModule();
    m.patterns = {Pattern({{0x18, 0x00}})};
    m.volumeSequences = {Instrument(2, 0, 9, 8, 7, {0x20, 0xE1})};
    m.sequence = {Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0})};
    LoadAndStart(m);
    Ticks(5);
    // Makes sure that there is something to clear. The instrument's speed of 2 and its vibrato
    // values also differ from the cleared ones.
    ASSERT_EQ(0x18, player->songTables.voices[3].note);
    JumpToSongEntry(player, 1);
    for (const VoiceState& v : player->songTables.voices) {
        EXPECT_EQ(64u, v.patternPos);
        EXPECT_EQ(0, v.note);
        EXPECT_EQ(0, v.vibratoSpeed);
        EXPECT_EQ(1, v.volumeSpeed);
        EXPECT_EQ(1, v.volumeCounter);
        EXPECT_EQ(player->songTables.volumeSequences + 255 * 64, v.volumeSeq);
        EXPECT_EQ(player->songTables.frequencySequences + 255 * 64, v.freqSeq);
    }
}

// Compares whole call lists, so a voice field or counter that the jump forgot shows as soon as it
// changes a call. Entry 0 lasts 64 ticks at speed 2, so 150 ticks also reach well into entry 1 and
// its speed of 7.
TEST_F(JumpToSongEntryTest, ToEntryZeroIsTheStartAfterLoading)
{
    Module m = QuietModule();
    m.patterns = {Pattern({{0x18, 0x00}, {0, 0}, {0x1A, 0x00}}), Pattern({{0x20, 0x00}})};
    m.volumeSequences = {Instrument(1, 0, 0, 0, 0, {0x30, 0xE1})};
    m.frequencySequences = {{0xE2, 0x00, 0x00, 0xE1}};
    m.samples[0] = {16, 0, 16, {}};
    m.sequence = {Entry({0, 1, 0, 1}, 2), Entry({1, 1, 1, 1}, 7)};
    LoadAndStart(m);
    Ticks(150);
    // Has to be a copy, because the second LoadAndStart clears the recorded calls.
    const std::vector<std::string> fromLoad = mixerCalls;
    LoadAndStart(m);
    Ticks(9);
    JumpToSongEntry(player, 0);
    // The jump records a stop for each voice, which a start after loading has no counterpart for
    // in the list.
    mixerCalls.clear();
    Ticks(150);
    EXPECT_EQ(fromLoad, mixerCalls);
}

// The valid entries are 0 and 1, so 2 is the first one refused. A refused jump must not stop the
// voices either, which the empty call list shows.
TEST_F(JumpToSongEntryTest, IgnoresEntriesOutsideTheSong)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0}, 5)};
    LoadAndStart(m);
    Ticks(4);
    mixerCalls.clear();
    const int32_t position = player->songTables.songPosition;
    const uint32_t row = player->songTables.voices[1].patternPos;
    for (int32_t entry : {-1, 2, 255, 1000}) JumpToSongEntry(player, entry);
    EXPECT_EQ(position, player->songTables.songPosition);
    EXPECT_EQ(row, player->songTables.voices[1].patternPos);
    EXPECT_TRUE(mixerCalls.empty());
    EXPECT_EQ(2, SongEntryCount(player));
}

// Such a module counts as one entry, though its sequenceCount is 0, so a jump to entry 0 is
// accepted and plays the zeros of the cleared table.
TEST_F(JumpToSongEntryTest, AModuleWithoutEntriesHasEntryZero)
{
    Module m = QuietModule();
    LoadAndStart(m);
    EXPECT_EQ(1, SongEntryCount(player));
    JumpToSongEntry(player, 0);
    Ticks(1);
    EXPECT_EQ(0, player->songTables.songPosition);
    EXPECT_EQ(2u, player->songTables.voices[0].patternPos);
}

// The ticks (counted from 1) after which SongWrappedThisTick holds.
std::vector<int> WrappingTicks(int ticks)
{
    std::vector<int> wrapped;
    for (int tick = 1; tick <= ticks; ++tick) {
        // An ASSERT returns from its function without a value, so it cannot be used in one that
        // returns a vector.
        EXPECT_EQ(0, PlayerTick(player));
        if (SongWrappedThisTick(player)) wrapped.push_back(tick);
    }
    return wrapped;
}

TEST_F(SongWrappedThisTickTest, HoldsWhereEachPassBegins)
{
    // Passes of 256 and then 320 ticks (as SongPass counts them): the wraps
    // come with ticks 1, 257, 577 and 897.
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}), Entry({0, 0, 0, 0}, 5)};
    LoadAndStart(m);
    EXPECT_EQ((std::vector<int>{1, 257, 577, 897}), WrappingTicks(900));
}

// Ticks 1 and 2 play rows 0 and 1, and tick 3 finds the mark on row 2, wraps and plays row 0
// again. The song stays at position 0 throughout, so a wrap cannot be told from a change of
// position.
TEST_F(SongWrappedThisTickTest, HoldsAtEveryEndOfASongOfOneEntry)
{
    // One entry at speed 1 with an end mark on row 2 of voice 3: the song
    // moves on, and wraps, every second tick.
    Module m = QuietModule();
    Bytes marked = Pattern({});
    marked.resize(64, 0);
    marked[4] = 0x49;
    m.patterns = {Pattern({}), marked};
    m.sequence = {Entry({0, 0, 0, 1}, 1)};
    LoadAndStart(m);
    EXPECT_EQ((std::vector<int>{1, 3, 5, 7, 9}), WrappingTicks(10));
}

// A jump to entry 1 does not count as a wrap. The first one comes when that entry has played its
// 64 ticks, on tick 65. A jump to entry 0 is a wrap on the tick that takes it up.
TEST_F(SongWrappedThisTickTest, AfterAJumpOnlyToEntryZero)
{
    Module m = QuietModule();
    m.sequence = {Entry({0, 0, 0, 0}, 2), Entry({0, 0, 0, 0})};
    LoadAndStart(m);
    Ticks(5);
    JumpToSongEntry(player, 1);
    EXPECT_EQ((std::vector<int>{65}), WrappingTicks(70));  // entry 1 lasts 32 rows at 2
    JumpToSongEntry(player, 0);
    EXPECT_EQ((std::vector<int>{1}), WrappingTicks(3));
    // The answer belongs to the latest tick alone: it held after tick 1 and is gone by tick 3.
    EXPECT_FALSE(SongWrappedThisTick(player));
}
