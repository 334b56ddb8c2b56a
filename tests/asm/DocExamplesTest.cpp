// The examples of docs/fcasm.md: each complete module (a block fenced as
// ```fcs) assembles without errors or warnings, the closing one plays as
// long as the text says, and the pieces of the walk-through are the lines
// of the closing module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fcasm/FcAsm.h"
#include "player/Player.h"

namespace {

std::string ReadDoc()
{
    std::ifstream in(std::string(ORNAVEL_SOURCE_DIR) + "/docs/fcasm.md", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of every fenced block whose opening fence is exactly `fence`
// ("```" for a block without a language, "```fcs"), in order; `from` and
// `to` bound the part of the document searched.
std::vector<std::string> Blocks(const std::string& doc, const std::string& fence, size_t from = 0,
                                size_t to = std::string::npos)
{
    std::vector<std::string> blocks;
    std::string block, opening;
    bool open = false;
    size_t at = 0;
    while (at < doc.size()) {
        size_t end = doc.find('\n', at);
        if (end == std::string::npos) end = doc.size();
        const std::string line = doc.substr(at, end - at);
        const bool inRange = at >= from && at < to;
        if (line.compare(0, 3, "```") == 0) {
            if (!open) {
                open = true;
                opening = line;
                block.clear();
            } else {
                open = false;
                if (opening == fence && inRange) blocks.push_back(block);
            }
        } else if (open) {
            block += line + "\n";
        }
        at = end + 1;
    }
    return blocks;
}

// Lines without comments and trailing blanks, blank lines left out.
std::vector<std::string> CodeLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        const size_t comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

class DocExamples : public ::testing::Test {
protected:
    // Every module is measured in a fresh player, its song tables cleared as
    // the loader expects.
    std::unique_ptr<Player> player{new Player()};

    std::vector<uint8_t> AssembleClean(const std::string& text)
    {
        AsmOptions options;
        options.allowFileReads = false;
        std::vector<uint8_t> module;
        AsmDiagnostics d;
        EXPECT_TRUE(AssembleModule(text, "fcasm.md", options, &module, &d))
            << (d.errors.empty() ? "" : d.errors[0]) << "\n"
            << text;
        EXPECT_TRUE(d.warnings.empty()) << d.warnings[0] << "\n" << text;
        return module;
    }
};

TEST_F(DocExamples, CompleteModulesAssembleWithoutWarnings)
{
    const std::vector<std::string> modules = Blocks(ReadDoc(), "```fcs");
    ASSERT_GE(modules.size(), 1u);
    for (const std::string& text : modules) AssembleClean(text);
}

// Section 10: two entries of 16 rows at speed 6 (all four patterns of each
// end on row 16): 2 x 16 = 32 rows, 32 x 6 = 192 ticks, 3.84 seconds.
TEST_F(DocExamples, TheClosingModulePlaysAsLongAsTheTextSays)
{
    const std::string doc = ReadDoc();
    const size_t closing = doc.find("## 10. A small 1.3 module");
    ASSERT_NE(closing, std::string::npos);
    const std::vector<std::string> blocks = Blocks(doc, "```fcs", closing);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<uint8_t> module = AssembleClean(blocks[0]);
    ModuleProblem problem;
    ASSERT_EQ(PlayerLoadModuleChecked(player.get(), module.data(), module.size(), &problem), 0)
        << problem.text;
    const SongPass pass = MeasureSongPass(player.get());
    EXPECT_EQ(pass.rows, 32);
    EXPECT_EQ(pass.ticks, 192);
    EXPECT_NE(doc.find("2 × 16 × 6 = 192 ticks, 3.84 seconds"), std::string::npos);
    EXPECT_NE(doc.find("2 sequence entries, 32 rows, 192 ticks: 3.84 seconds"), std::string::npos);
}

// The walk-through shows pieces of the closing module: every line of its
// blocks (comments aside) is a line of that module.
TEST_F(DocExamples, TheWalkThroughShowsTheClosingModule)
{
    const std::string doc = ReadDoc();
    const size_t steps = doc.find("### Step by step"), reference = doc.find("## 1. Lexical rules");
    const size_t closing = doc.find("## 10. A small 1.3 module");
    ASSERT_NE(steps, std::string::npos);
    const std::vector<std::string> pieces = Blocks(doc, "```", steps, reference);
    ASSERT_GE(pieces.size(), 3u);
    const std::vector<std::string> whole = CodeLines(Blocks(doc, "```fcs", closing)[0]);
    for (const std::string& piece : pieces) {
        for (const std::string& line : CodeLines(piece)) {
            EXPECT_NE(std::find(whole.begin(), whole.end(), line), whole.end()) << line;
        }
    }
}

}  // namespace
