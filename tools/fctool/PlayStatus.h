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
    unsigned heard = 0xF;          // bit v: voice v is heard; a voice left out shows "-" for its bar
    int loopedEntry = -1;          // the entry 'l' loops, or -1
    bool paused = false;
    bool sourceErrors = false;     // --watch: the source's last save has errors
};

// Beats a minute at four rows a beat: 750 / speed (50 ticks a second),
// rounded to the nearest whole number; 0 for a speed of 0.
int BeatsPerMinute(int speed);

// The status line for a terminal `width` columns wide: at most width - 1
// characters (the last column is left free, so that no terminal wraps), no
// control characters. What does not fit is left out in this order: the level
// bars narrow and go, then the speed (with its beats a minute), the row, the
// song's length, the loop count, the entry looped, the position and the
// note that the source has errors; the time (and "paused") stay, cut if need
// be.
std::string FormatStatusLine(const PlayStatus& status, int width);

enum class PlayKey {
    None,
    Pause,     // space: pause or go on
    Previous,  // left arrow: the previous sequence entry
    Next,      // right arrow: the next sequence entry
    Quit,      // q
    Mute,      // 1..4: mute or unmute voice 0..3 (KeyDecoder::Voice)
    Solo,      // s, then 1..4: hear only that voice (again: all voices)
    Loop,      // l: loop the entry playing (again: no more)
};

// Turns the bytes a terminal sends into keys, one byte at a time: the arrows
// come as ESC [ D / ESC [ C (or ESC O D / ESC O C), which may be split
// across reads. The voice keys 1 to 4 give Mute, and after s Solo (s and any
// other key: the s is dropped); Voice() then says which voice (0..3). Other
// keys and sequences are ignored.
class KeyDecoder {
public:
    PlayKey Feed(char byte);
    int Voice() const { return voice_; }

private:
    int state_ = 0;  // 0: plain; 1: after ESC; 2: after ESC [ or ESC O; 3: inside another sequence
    bool solo_ = false;  // s came last
    int voice_ = 0;
};

// The line of keys shown above the status.
extern const char* const PlayKeysLine;
