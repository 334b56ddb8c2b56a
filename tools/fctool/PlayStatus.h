// fctool play's terminal side, free of the terminal itself: the status line
// fitted to a width, and the keys read from the keyboard.
#pragma once

#include <cstdint>
#include <string>

struct PlayStatus {
    uint64_t playedSeconds = 0;    // sound heard so far
    uint64_t songSeconds = 0;      // one pass of the song
    int64_t loops = 0;             // times the song has gone back to entry 0
    int position = 0;              // the sequence entry heard
    int entries = 1;               // entries in the song
    int row = 0;                   // 0..31
    int speed = 0;                 // ticks per row
    int levels[4] = {0, 0, 0, 0};  // 0..64 per voice
    bool paused = false;
};

// The status line for a terminal `width` columns wide: at most width - 1
// characters (the last column is left free, so that no terminal wraps), no
// control characters. What does not fit is left out in this order: the level
// bars narrow and go, then the speed, the row, the song's length, the loop
// count and the position; the time (and "paused") stay, cut if need be.
std::string FormatStatusLine(const PlayStatus& status, int width);

enum class PlayKey {
    None,
    Pause,     // space: pause or go on
    Previous,  // left arrow: the previous sequence entry
    Next,      // right arrow: the next sequence entry
    Quit,      // q
};

// Turns the bytes a terminal sends into keys, one byte at a time: the arrows
// come as ESC [ D / ESC [ C (or ESC O D / ESC O C), which may be split
// across reads. Other keys and sequences are ignored.
class KeyDecoder {
public:
    PlayKey Feed(char byte);

private:
    int state_ = 0;  // 0: plain; 1: after ESC; 2: after ESC [ or ESC O; 3: inside another sequence
};
