// The length of a song pass in words.
#include <cstdio>

#include "player/SongTables.h"

void FormatSongLength(char* out, size_t size, long long entries, long long rows, long long ticks)
{
    if (size == 0) return;
    char minutes[48] = "";
    if (ticks >= 60 * 50) {
        std::snprintf(minutes, sizeof minutes, " (%lld:%02lld.%02lld)", ticks / 3000,
                      ticks / 50 % 60, ticks % 50 * 2);
    }
    std::snprintf(out, size,
                  "%lld sequence %s, %lld %s, %lld %s: %lld.%02lld seconds%s at 50 ticks a second, "
                  "then it loops",
                  entries, entries == 1 ? "entry" : "entries", rows, rows == 1 ? "row" : "rows",
                  ticks, ticks == 1 ? "tick" : "ticks", ticks / 50, ticks % 50 * 2, minutes);
}
