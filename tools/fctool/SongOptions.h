// The options that say which part of a song is played and which voices are
// heard, shared by fctool render and fctool play: --loops, --start, --solo,
// --mute.
#pragma once

#include <string>

#include "ornavel/fc.h"

class ToolCommandLine;
namespace CLI {
class Option;
}

struct SongOptions {
    int loops = 1;  // passes of the song (1 to 1000)
    int start = 0;  // the sequence entry to begin at
    int solo = -1;  // the only voice heard, or -1
    std::string muteText;
    bool heard[4] = {true, true, true, true};  // after the parse: the voices heard
    CLI::Option* loopsOption = nullptr;
    CLI::Option* startOption = nullptr;
    CLI::Option* soloOption = nullptr;
    CLI::Option* muteOption = nullptr;

    bool LoopsGiven() const;
    bool StartGiven() const;
    unsigned HeardMask() const;  // bit v for voice v heard, as ornavel_fc_set_voices takes it
};

enum : int { MaxSongLoops = 1000 };

// Adds the four options to the command line; once it has been parsed,
// options->heard holds the voices heard. A --mute list that is not voices 0
// to 3 is refused by the parse ("--mute: '4' is not a list of voices 0 to 3,
// such as 0,2"); --solo and --mute cannot both be given.
void AddSongOptions(ToolCommandLine& commandLine, SongOptions* options,
                    const std::string& loopsDescription);

// Before the song's first frame: begins it at --start's entry. False, with
// *why set ("--start 5: the song has 2 entries (0 to 1)"), when the song has
// no such entry.
bool ApplySongStart(const SongOptions& options, ornavel_fc* song, std::string* why);

// The voices of "--mute 0,2": true for each voice named. False when the text
// is not a comma-separated list of voices 0 to 3.
bool ParseVoiceList(const std::string& text, bool voices[4]);
