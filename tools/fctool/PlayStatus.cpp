#include "fctool/PlayStatus.h"

#include <cstdio>
#include <vector>

namespace {

enum : int { WidestLevelBar = 8 };

std::string Clock(uint64_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string Printed(const char* format, int a, int b = 0)
{
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string LevelBars(const int levels[4], int width)
{
    std::string bars;
    for (int v = 0; v < 4; ++v) {
        int level = levels[v] < 0 ? 0 : levels[v] > 64 ? 64 : levels[v];
        int filled = (level * width + 63) / 64;
        bars += " [";
        bars.append(size_t(filled), '#');
        bars.append(size_t(width - filled), ' ');
        bars += "]";
    }
    return bars;
}

}  // namespace

std::string FormatStatusLine(const PlayStatus& s, int width)
{
    const size_t room = width > 1 ? size_t(width - 1) : 0;
    const std::string time = (s.paused ? "paused " : "") + Clock(s.playedSeconds);
    // In the order they are shown; each is dropped before the one above it.
    struct Field {
        std::string text;
        int keep;  // the higher, the longer it stays
    };
    const int digits = s.entries > 99 ? 3 : s.entries > 9 ? 2 : 1;
    std::vector<Field> fields = {
        {"  song " + Clock(s.songSeconds), 3},
        {"  loop " + std::to_string(s.loops), 4},
        {"  pos " + Printed("%*d", digits, s.position) + "/" + std::to_string(s.entries), 5},
        {"  row " + Printed("%2d", s.row), 2},
        {"  speed " + Printed("%3d", s.speed), 1},
    };
    for (int dropped = 0; dropped <= 5; ++dropped) {
        std::string head = time;
        for (const Field& f : fields) {
            if (f.keep > dropped) head += f.text;
        }
        if (head.size() > room) continue;
        if (dropped == 0) {
            // Level bars of at most 8, at least 2 columns each, after a space.
            const size_t left = room - head.size();
            int bar = left >= 5 ? int((left - 1) / 4) - 3 : 0;
            if (bar > WidestLevelBar) bar = WidestLevelBar;
            if (bar >= 2) head += " " + LevelBars(s.levels, bar);
        }
        return head;
    }
    return time.substr(0, room);
}

PlayKey KeyDecoder::Feed(char byte)
{
    const unsigned char c = static_cast<unsigned char>(byte);
    switch (state_) {
        case 1:  // after ESC
            if (c == '[' || c == 'O') {
                state_ = 2;
                return PlayKey::None;
            }
            state_ = 0;
            break;  // ESC and a key: the key counts
        case 2:     // after ESC [ or ESC O
            if (c == 'C' || c == 'D') {
                state_ = 0;
                return c == 'C' ? PlayKey::Next : PlayKey::Previous;
            }
            // Parameters of a longer sequence (ESC [ 1 ; 5 C and the like).
            state_ = (c >= 0x40 && c <= 0x7E) ? 0 : 3;
            return PlayKey::None;
        case 3:  // inside a longer sequence: up to its final byte
            if (c >= 0x40 && c <= 0x7E) state_ = 0;
            return PlayKey::None;
        default:
            break;
    }
    if (c == 0x1B) {
        state_ = 1;
        return PlayKey::None;
    }
    if (c == ' ') return PlayKey::Pause;
    if (c == 'q' || c == 'Q') return PlayKey::Quit;
    return PlayKey::None;
}
