// The web layer's browser-free parts: page events as messages, and the
// 5-6-5 pixels as canvas bytes. Expected values are worked out by hand from
// the Windows key codes and the bit layout of a pixel.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/web/WebEventsCore.h"
#include "platform/web/WebFrameCore.h"

namespace {

PlatformWindow const Window = reinterpret_cast<PlatformWindow>(0x1234);

struct KeyCase {
    const char* key;
    uintptr_t code;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << '"' << c.key << "\" -> 0x" << std::hex << c.code;
}

class VirtualKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKey, IsTheWindowsCode)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(c.code, WebVirtualKey(c.key, std::strlen(c.key)));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKey,
    ::testing::Values(KeyCase{"Escape", 0x1B}, KeyCase{"Esc", 0x1B}, KeyCase{"a", 0x41},
                      KeyCase{"z", 0x5A}, KeyCase{"Q", 0x51}, KeyCase{"0", 0x30},
                      KeyCase{"9", 0x39}, KeyCase{" ", 0x20}, KeyCase{"Enter", 0x0D},
                      KeyCase{"Tab", 0x09}, KeyCase{"Backspace", 0x08}, KeyCase{"ArrowLeft", 0x25},
                      KeyCase{"ArrowUp", 0x26}, KeyCase{"ArrowRight", 0x27},
                      KeyCase{"ArrowDown", 0x28}, KeyCase{"Shift", 0x10}, KeyCase{"Control", 0x11},
                      KeyCase{"Alt", 0x12}, KeyCase{"F1", 0x70}, KeyCase{"F9", 0x78},
                      KeyCase{"F10", 0x79}, KeyCase{"F12", 0x7B},
                      // Keys without a code here, and names that only look like one.
                      KeyCase{"F13", 0}, KeyCase{"F0", 0}, KeyCase{"Fn", 0}, KeyCase{"F", 0x46},
                      KeyCase{"!", 0}, KeyCase{"\xC3\xA9", 0}, KeyCase{"Dead", 0},
                      KeyCase{"escape", 0}, KeyCase{"EscapeX", 0}, KeyCase{"", 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        std::string name;
        for (const char* p = info.param.key; *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            name += std::isalnum(c) ? std::string(1, char(c)) : "x" + std::to_string(c);
        }
        return name.empty() ? std::string("Empty") : name;
    });

TEST(VirtualKey, ReadsOnlyTheGivenLength)
{
    EXPECT_EQ(0x1Bu, WebVirtualKey("Escape and more", 6));
    EXPECT_EQ(0x41u, WebVirtualKey("ab", 1));
    EXPECT_EQ(0u, WebVirtualKey(nullptr, 3));
}

// One step of what the page says of itself, and the activation it must give
// (-1: none).
struct PageStep {
    bool visible;
    int activation;
};

void ExpectSteps(const std::vector<PageStep>& steps)
{
    WebPageState state;
    for (size_t i = 0; i < steps.size(); ++i) {
        const PageStep& s = steps[i];
        PlatformMessage m{nullptr, 0, 99, 99};
        bool posted = WebPageChanged(&state, s.visible, Window, &m);
        if (s.activation < 0) {
            EXPECT_FALSE(posted) << "step " << i;
            EXPECT_EQ(0u, m.message) << "step " << i << " touched the message";
            continue;
        }
        ASSERT_TRUE(posted) << "step " << i;
        EXPECT_EQ(Window, m.window) << "step " << i;
        EXPECT_EQ(uint32_t(PlatformMsgActivate), m.message) << "step " << i;
        EXPECT_EQ(uintptr_t(s.activation), m.wParam) << "step " << i;
        EXPECT_EQ(0, m.lParam) << "step " << i;
    }
}

TEST(PageActivity, ActiveWhileShown)
{
    ExpectSteps({{true, 1},     // shown
                 {true, -1},    // said again (the focus came or went): nothing new
                 {false, 0},    // another tab in front, or minimised
                 {false, -1},   // said again
                 {true, 1}});   // back in front
}

TEST(PageActivity, StartsInactive)
{
    WebPageState state;
    EXPECT_FALSE(state.active);
    PlatformMessage m{};
    EXPECT_FALSE(WebPageChanged(&state, false, Window, &m));
    EXPECT_TRUE(WebPageChanged(&state, true, Window, &m));
    EXPECT_EQ(uintptr_t(PlatformActivateActive), m.wParam);
}

TEST(MouseMove, PacksXLowAndYHigh)
{
    PlatformMessage m = WebMouseMoveMessage(Window, 239, 319);
    EXPECT_EQ(Window, m.window);
    EXPECT_EQ(uint32_t(PlatformMsgMouseMove), m.message);
    EXPECT_EQ(0u, m.wParam);
    EXPECT_EQ(intptr_t(0x013F00EF), m.lParam);
    // Outside the screen to the left and above: each word keeps its low 16 bits.
    EXPECT_EQ(intptr_t(0xFFFEFFFF), WebMouseMoveMessage(Window, -1, -2).lParam);
}

struct PixelCase {
    uint16_t pixel;
    uint8_t r, g, b;
};

void PrintTo(const PixelCase& c, std::ostream* out)
{
    *out << "0x" << std::hex << c.pixel << std::dec << " -> (" << int(c.r) << ", " << int(c.g)
         << ", " << int(c.b) << ")";
}

class RgbaOf565 : public ::testing::TestWithParam<PixelCase> {};

TEST_P(RgbaOf565, RepeatsTheTopBitsOfEachChannel)
{
    const PixelCase& c = GetParam();
    uint32_t word = WebRgbaOf565(c.pixel);
    EXPECT_EQ(c.r, word & 0xFF);
    EXPECT_EQ(c.g, (word >> 8) & 0xFF);
    EXPECT_EQ(c.b, (word >> 16) & 0xFF);
    EXPECT_EQ(0xFFu, word >> 24);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, RgbaOf565,
    ::testing::Values(PixelCase{0x0000, 0, 0, 0}, PixelCase{0xFFFF, 255, 255, 255},
                      PixelCase{0xF800, 255, 0, 0}, PixelCase{0x07E0, 0, 255, 0},
                      PixelCase{0x001F, 0, 0, 255},
                      // r5 = 16, g6 = 32, b5 = 16: 128 + 4, 128 + 2, 128 + 4
                      PixelCase{0x8410, 132, 130, 132},
                      // r5 = 1, g6 = 1, b5 = 1: only the shifted bit
                      PixelCase{0x0821, 8, 4, 8},
                      // r5 = 0b01111, g6 = 0b011111, b5 = 0b00011
                      PixelCase{0x7BE3, 123, 125, 24}),
    [](const ::testing::TestParamInfo<PixelCase>& info) {
        char name[16];
        std::snprintf(name, sizeof name, "Pixel%04X", unsigned(info.param.pixel));
        return std::string(name);
    });

TEST(RgbaTable, EveryPixelComesBackFromTheTopBitsOfItsChannels)
{
    // The browser tests read the canvas back this way; it must give every
    // pixel value once.
    std::vector<uint32_t> table(WebRgbaTableSize);
    WebBuildRgbaTable(table.data());
    size_t wrong = 0;
    for (size_t p = 0; p < WebRgbaTableSize; ++p) {
        uint32_t w = table[p];
        uint32_t back =
            ((w & 0xFF) >> 3) << 11 | (((w >> 8) & 0xFF) >> 2) << 5 | ((w >> 16) & 0xFF) >> 3;
        if (back != p || (w >> 24) != 0xFF) {
            if (wrong++ < 3) ADD_FAILURE() << "pixel " << p << " comes back as " << back;
        }
    }
    EXPECT_EQ(0u, wrong);
}

TEST(ConvertFrame, MapsEachPixelAndWritesNothingBeyond)
{
    std::vector<uint32_t> table(WebRgbaTableSize);
    WebBuildRgbaTable(table.data());
    const uint16_t frame[4] = {0xF800, 0x07E0, 0x001F, 0x0000};
    uint32_t rgba[5] = {1, 1, 1, 1, 0xDEADBEEF};
    WebConvertFrame(frame, table.data(), rgba, 4);
    EXPECT_EQ(0xFF0000FFu, rgba[0]);
    EXPECT_EQ(0xFF00FF00u, rgba[1]);
    EXPECT_EQ(0xFFFF0000u, rgba[2]);
    EXPECT_EQ(0xFF000000u, rgba[3]);
    EXPECT_EQ(0xDEADBEEFu, rgba[4]);
}

}  // namespace
