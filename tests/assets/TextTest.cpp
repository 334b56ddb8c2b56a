// The font's character order and the scroll text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/Assets.h"
#include "common/ToolSupport.h"

namespace {

// Holds a second copy of the font's character order and checks both FontCharset and ScrollText
// against it, then compares ScrollText with its source file.
const char kCharset[] =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZ-+'()@abcdefghijklmnopqrstuvwxyz0123456789!,.#^$%&*/:<>";

TEST(FontOrder, IsTheEightyTwoCharactersInCellOrder)
{
    EXPECT_EQ(std::strlen(FontCharset), 82u);
    EXPECT_STREQ(FontCharset, kCharset);
    // The scroll text ends with this mark, so it must not be a drawable character.
    EXPECT_EQ(std::strchr(FontCharset, '|'), nullptr);
}

TEST(ScrollText, IsTwoHundredTwentyThreeFontCharactersAndTheEndMark)
{
    // Stops here on a wrong length, as the indexes below rely on it.
    ASSERT_EQ(std::strlen(ScrollText), 224u);
    EXPECT_EQ(ScrollText[0], ' ');
    EXPECT_EQ(ScrollText[223], '|');
    EXPECT_EQ(ScrollText[224], '\0');
    for (int i = 0; i < 223; ++i) {
        // strchr would also match a zero byte, but the length check has ruled that out.
        EXPECT_NE(std::strchr(kCharset, ScrollText[i]), nullptr)
            << "character " << i << " (0x" << std::hex << (ScrollText[i] & 0xFF)
            << ") is not in the font";
    }
}

TEST(ScrollText, IsTheSourceTextWithoutItsFinalLineBreak)
{
    std::vector<uint8_t> source;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(std::string(ORNAVEL_ASSETS_DIR) + "/scrolltext.txt", &source, &error))
        << error;
    std::string text(source.begin(), source.end());
    // Line feed first, then carriage return, so either ending is removed, but only one line break.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    EXPECT_EQ(std::string(ScrollText), text);
}

}  // namespace
