// Bad sources: the error names the right line and column, and nothing is
// produced. Parsing stays safe on arbitrary input.
#include <gtest/gtest.h>

#include "asm/AsmTestSupport.h"

namespace {

// Each source is assembled on its own, and its position, message part and emptied output are
// checked together. Positions count from 1: in 'version 2.0' the fault is at 1:9, where the number
// begins after seven letters and a space. A pattern found too short at its end is reported at the
// line that opens it, 2:1.
TEST(FcasmErrors, LineAndColumnOfTheFault)
{
    struct Case {
        const char* source;
        const char* where;    // "LINE:COL"
        const char* message;  // a part of the message
    } cases[] = {
        {"pattern\n", "1:1", "the first statement must be"},
        {"; only a comment\n", "1:1", "no 'version"},
        {"version 2.0\n", "1:9", "unknown version"},
        {"version 1.3 extra\n", "1:13", "unexpected"},
        {"version 1.3\n  C-3\n", "2:3", "expected a section"},
        {"version 1.3\nversion 1.3\n", "2:1", "'version' is given once"},
        {"version 1.3\nsequence\n  0 0 0 | 0 | 0\n", "3:16", "missing '|' and the next voice"},
        {"version 1.3\nsequence\n  0 0 0 , 0 | 0 | 0\n", "3:9", "expected '|' before voice 1"},
        {"version 1.3\nsequence\n  0 | 0 | 0 | 0 speed 300\n", "3:23", "out of range"},
        {"version 1.3\nsequence\n  0 300 | 0 | 0 | 0\n", "3:5", "note transpose 300"},
        {"version 1.3\nsequence\n  0 0 -129 | 0 | 0 | 0\n", "3:7", "sound transpose -129"},
        {"version 1.3\nsequence\n  nowhere | 0 | 0 | 0\n", "3:3", "unknown pattern 'nowhere'"},
        {"version 1.3\npattern\n  C-3 0\n", "2:1", "the pattern has 1 row;"},
        {"version 1.3\npattern\n  --- *32\n  end\n", "4:3", "at most 32 rows"},
        {"version 1.3\npattern\n  --- *31\n  --- *2\n", "4:7", "makes 33 rows, more than the 32 of a pattern; write *1"},
        {"version 1.3\npattern\n  C-0 1\n  end\n", "3:3", "C-0 is note byte 0"},
        {"version 1.3\npattern\n  C#6 1\n  end\n", "3:3", "end mark"},
        {"version 1.3\npattern\n  H-3 1\n  end\n", "3:3", "unknown note 'H-3'; write B-3"},
        {"version 1.3\npattern\n  X-3 1\n  end\n", "3:3", "expected a row"},
        {"version 1.3\npattern\n  C-3 64\n  end\n", "3:7", "instrument 64 is out of range"},
        {"version 1.3\npattern\n  C-3 lead\n  end\n", "3:7", "unknown volume sequence 'lead'"},
        {"version 1.3\npattern\n  C-3 0 porta 2\n  C-3 0\n  end\n", "4:3", "bare '---'"},
        {"version 1.3\npattern\n  C-3 0 porta 2\n", "3:9", "the row after 'porta' is missing"},
        {"version 1.3\npattern\n  --- *31\n  C-3 0 porta 2\n", "4:9", "32nd row"},
        {"version 1.3\npattern\n  C-3 0 porta 1 *2\n  end\n", "3:17", "cannot be repeated"},
        {"version 1.3\npattern\n  C-3 info 3 portaon\n  end\n", "3:14", "cannot be combined"},
        {"version 1.3\nvolseq 70 lead\npattern\n  C-3 lead\n  end\n", "4:7",
         "only 0..63 can be used"},
        {"version 1.3\nfreqseq\n  sound 0 0 wibble\n", "3:13", "unknown item"},
        {"version 1.3\nfreqseq\n  sound w47 0\n", "3:9", "cannot be selected"},
        {"version 1.3\nfreqseq\n  vibrato 1\n", "3:12", "missing the vibrato depth"},
        {"version 1.3\nfreqseq\n  loop nowhere\n", "3:8", "unknown label 'nowhere'"},
        {"version 1.3\nfreqseq\n  goto second\n", "3:8", "unknown frequency sequence"},
        {"version 1.3\nfreqseq\n  -128\n", "3:3", "out of range -127..127"},
        {"version 1.3\nfreqseq\n  a: 1 a: 2\n", "3:8", "defined twice"},
        {"version 1.3\nfreqseq\n  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
         "  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 end\n",
         "4:67", "longer than 64 bytes"},
        {"version 1.3\nvolseq speed 1 speed 2\n", "2:16", "is given twice"},
        {"version 1.3\nvolseq\n  64 -1\n", "3:6", "volume -1 is out of range"},
        {"version 1.3\nvolseq\n  slide -2\n", "3:11", "missing the slide count"},
        {"version 1.3\nfreqseq a\nfreqseq a\n", "3:9", "is already defined"},
        {"version 1.3\npattern 3\n  end\npattern 2\n  end\n", "4:9", "already defined"},
        {"version 1.3\nwaveform\n", "2:1", "no waveforms of its own"},
        {"version 1.3\nsample\n  length 2\n  data 00 11 22\n", "4:3", "needs 4"},
        {"version 1.3\nsample\n  length 1\n  data 00 11\n", "4:3", "is empty and has no data"},
        {"version 1.3\nsample\n  data 0x00\n", "3:8", "expected a hex byte"},
        {"version 1.3\nsample\n  gen sine\n", "3:3", "'gen' needs a 'length'"},
        {"version 1.3\nsample\n  length 4\n  gen sine duty 20\n", "4:12",
         "has no parameter 'duty'"},
        {"version 1.3\nsample\n  length 4\n  gen wobble\n", "4:7", "unknown shape"},
        {"version 1.3\nsample\n  length 4\n  gen sine amp 128\n", "4:16",
         "amp 128 is out of range"},
        {"version 1.3\nsample\n  file \"kick.raw\"\n", "3:8", "reading files is not allowed"},
        {"version 1.3\nsample\n  file \"kick.raw\n", "3:8", "closing"},
        {"version 1.3\nsample\n  length 2\n  data 00 00 00 00\n  gen sine\n", "5:3", "given twice"},
        {"version 1.3\nsample\nsample\nsample\nsample\nsample\nsample\nsample\nsample\nsample\n"
         "sample\nsample\n",
         "12:1", "at most 10 samples"},
        {"version 1.3\nlayout\n  offset waveforms 10\n", "3:10", "no waveform block"},
        {"version 1.3\nlayout\n  fill 2 AA\n", "3:3", "overlaps other data at offset 0x2"},
        {"version 1.3\npattern\n  end\nlayout\n  size patterns 128\n", "5:3",
         "gives 2 patterns, but 1 are defined"},
        {"version 1.3\nlayout\n  offset patterns 0x100000000\n", "3:19", "out of range"},
        {"version 1.3\npattern\n  end\nlayout\n  offset patterns 0x80000000\n", "2:1",
         "before the start of the module"},
        {"version 1.3\nsample\n  length 2\n  tail 01 02\n  data 00 00 00 00\nlayout\n  packed\n",
         "2:1", "'packed' layout has no tail bytes"},
        {"version 1.3\nsample\n  tail 01 02\n", "2:1", "empty and has no tail bytes"},
    };
    // The array takes its size from its initializer, so it is copied to a vector that can still
    // grow by the one source built at run time.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The second line holds the ';' and 70000 letters, 70001 characters in all. The limit is
    // 65536, so the fault is at column 65537, the first character past it. The line is a comment,
    // which shows that the limit applies to ignored text too.
    const std::string longLine = "version 1.3\n;" + std::string(70000, 'x') + "\n";
    // Case stores only the pointer, so longLine must stay alive and unchanged until the loop below
    // has ended.
    all.push_back({longLine.c_str(), "2:65537", "longer than 65536 characters"});
    for (const Case& c : all) {
        // Three bytes are put in first: an empty vector afterwards proves that the failed call
        // cleared it, which a vector empty from the start could not show.
        std::vector<uint8_t> out = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(Assemble(c.source, &out, &error)) << c.source;
        EXPECT_TRUE(out.empty()) << c.source;
        // The ': ' after the column closes the number; without it an expected 1:1 would also match
        // an error at 1:13.
        const std::string prefix = std::string("test.fcs:") + c.where + ": ";
        EXPECT_EQ(error.compare(0, prefix.size(), prefix), 0) << error << "\nfor:\n" << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << "\nfor:\n" << c.source;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Arbitrary changes to a valid source never crash the assembler; each
// result is a module or one well-formed error line.
TEST(FcasmErrors, MutatedSourcesAreHandledSafely)
{
    // The base has sequence, pattern, frequency, volume, sample and layout statements, so an edit
    // can land in the parsing of each. Its names are one letter long, so a single changed
    // character is enough to break a reference.
    const std::string base = R"(version 1.3
sequence
  a 0 0 | a 0 0 | a 0 0 | a 0 0   speed 3
pattern a
  C-3 v porta 2
  ---
  end
freqseq f
  sound s 0 l: 3 loop l
volseq v speed 2 freq f vibrato 1 2 delay 3
  64 sustain 2 slide -1 5 end
sample s
  length 8
  loop 0 8
  gen kick
layout
  fill 0x400 01 02
)";
    // Inserted characters come from here: separators, the comment sign, quotes, note signs, digits
    // and letters found in keywords, so insertions tend to form nearly valid source rather than
    // noise.
    const char alphabet[] = " \n\t|;:\"*-+#0123456789xXabcdefABCDEFGHendlooprtaw";
    // A fixed start value gives the same edits in every run, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles (the lowest just alternates),
        // and the small moduli below would expose that. Dropping eight bits leaves values below
        // 2^24.
        return state >> 8;
    };
    // Counts the accepted sources; without the check at the end, the test would also pass if the
    // assembler rejected everything.
    int assembled = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string src = base;
        // One to four edits, applied one after another to the same text, so a later edit can hit
        // an earlier one.
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // The range includes src.size() itself, so text can be inserted after the last
            // character. Erasing and replacing need an existing character and therefore skip that
            // position.
            size_t at = next() % (src.size() + 1);
            switch (next() % 3) {
                case 0:
                    src.insert(at, 1, alphabet[next() % (sizeof alphabet - 1)]);
                    break;
                case 1:
                    if (at < src.size()) src.erase(at, 1 + next() % 6);
                    break;
                default:
                    // Any byte value can come up here, including NUL and bytes above 127, which
                    // the alphabet does not offer.
                    if (at < src.size()) src[at] = char(next() & 0xFF);
            }
        }
        std::vector<uint8_t> out;
        std::string error;
        if (Assemble(src, &out, &error)) {
            ++assembled;
            EXPECT_FALSE(out.empty());
        } else {
            EXPECT_EQ(error.compare(0, 9, "test.fcs:"), 0) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // Some changes (in comments, numbers, spaces) leave a valid source.
    EXPECT_GT(assembled, 0);
}

}  // namespace
