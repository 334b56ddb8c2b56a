// The length of a song pass in words.
#include <cstdio>

#include "player/Player.h"

void FormatSongLength(char* out, size_t size, long long entries, long long rows, long long ticks)
{
    if (size == 0) return;
    char minutes[48] = "";
    // Hundredths of a second: a tick is two of them at 50 ticks a second.
    static_assert(PlayerTicksPerSecond == 50, "the text counts 2/100 s a tick");
    const long long rate = PlayerTicksPerSecond;
    if (ticks >= 60 * rate) {
        std::snprintf(minutes, sizeof minutes, " (%lld:%02lld.%02lld)", ticks / (60 * rate),
                      ticks / rate % 60, ticks % rate * 2);
    }
    std::snprintf(out, size,
                  "%lld sequence %s, %lld %s, %lld %s: %lld.%02lld seconds%s at %lld ticks a second, "
                  "then it loops",
                  entries, entries == 1 ? "entry" : "entries", rows, rows == 1 ? "row" : "rows",
                  ticks, ticks == 1 ? "tick" : "ticks", ticks / rate, ticks % rate * 2, minutes,
                  rate);
}
