/*
 * Turns a player's state into one line of text and a terminal's bytes into keys. FormatStatusLine
 * joins the time and the fields that fit, then gives the columns left over to LevelBars. It keeps
 * nothing between calls, whereas KeyDecoder::Feed carries its state from byte to byte, so one
 * decoder has to see the whole input in order. After Mute or Solo the caller reads Voice() before
 * feeding the next byte.
 */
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

// Each voice takes width + 3 columns: a space, two brackets and the bar. FormatStatusLine's
// arithmetic for the bar width relies on this.
std::string LevelBars(const int levels[4], unsigned heard, int width)
{
    std::string bars;
    for (int v = 0; v < 4; ++v) {
        bars += " [";
        if ((heard >> v & 1u) == 0) {
            bars.append(size_t(width), '-');
        } else {
            int level = levels[v] < 0 ? 0 : levels[v] > 64 ? 64 : levels[v];
            // Rounds up, so that a quiet voice still shows: at width 8, level 1 gives (8 + 63) /
            // 64 = 1 column, level 0 none and level 64 all 8.
            int filled = (level * width + 63) / 64;
            bars.append(size_t(filled), '#');
            bars.append(size_t(width - filled), ' ');
        }
        bars += "]";
    }
    return bars;
}

}  // namespace

const char* const PlayKeysLine =
    "keys: space pause, left/right entry, 1-4 mute, s 1-4 solo, l loop entry, q stop";

int BeatsPerMinute(int speed)
{
    if (speed <= 0) return 0;
    // Half the divisor is added first to round to nearest: speed 4 gives 752 / 4 = 188 for 187.5.
    return (750 + speed / 2) / speed;
}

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
    std::vector<Field> fields;
    if (s.sourceErrors) fields.push_back({"  source has errors", 7});
    fields.push_back({"  song " + Clock(s.songSeconds), 3});
    fields.push_back({"  loop " + std::to_string(s.loops), 4});
    if (s.loopedEntry >= 0) fields.push_back({"  looping " + std::to_string(s.loopedEntry), 5});
    fields.push_back(
        {"  pos " + Printed("%*d", digits, s.position) + "/" + std::to_string(s.entries), 6});
    fields.push_back({"  row " + Printed("%2d", s.row), 2});
    fields.push_back({"  speed " + Printed("%3d %3d bpm", s.speed, BeatsPerMinute(s.speed)), 1});
    // Round 0 keeps every field, and each later round drops the next lowest keep value. Round 7
    // leaves the time alone, as no keep is above 7.
    for (int dropped = 0; dropped <= 7; ++dropped) {
        std::string head = time;
        for (const Field& f : fields) {
            if (f.keep > dropped) head += f.text;
        }
        if (head.size() > room) continue;
        if (dropped == 0) {
            // Level bars of at most 8, at least 2 columns each, after a space.
            const size_t left = room - head.size();
            // Solves 1 + 4 * (bar + 3) <= left: 21 free columns give bars of 2, 45 give 8. Testing
            // left first keeps the unsigned left - 1 from wrapping at 0.
            int bar = left >= 5 ? int((left - 1) / 4) - 3 : 0;
            if (bar > WidestLevelBar) bar = WidestLevelBar;
            if (bar >= 2) head += " " + LevelBars(s.levels, s.heard, bar);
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
            // A second ESC also comes this way and starts a new sequence below.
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
        solo_ = false;
        return PlayKey::None;
    }
    // The s is used up by whatever key follows, so it is cleared before that key is looked at.
    const bool solo = solo_;
    solo_ = false;
    if (c >= '1' && c <= '4') {
        voice_ = c - '1';
        return solo ? PlayKey::Solo : PlayKey::Mute;
    }
    if (c == 's' || c == 'S') {
        solo_ = true;
        return PlayKey::None;
    }
    if (c == 'l' || c == 'L') return PlayKey::Loop;
    if (c == ' ') return PlayKey::Pause;
    if (c == 'q' || c == 'Q') return PlayKey::Quit;
    return PlayKey::None;
}
