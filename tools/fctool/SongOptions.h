// The options that say what of a song is played and which voices are heard,
// shared by fctool render and fctool play: --loops, --start, --end, --solo,
// --mute, --text, and --instrument with --note for one note of one
// instrument.
#pragma once

#include <string>
#include <vector>

#include "ornavel/fc.h"

class ToolCommandLine;
struct SongLayout;
namespace CLI {
class Option;
}

struct SongOptions {
    int loops = 1;  // passes of the song (1 to 1000)
    std::string startText, endText;  // an entry's number or a pattern's name
    std::string soloText, muteText;  // lists of voices
    bool text = false;               // --text: FILE is the text form whatever its name
    std::string instrumentText, noteText;
    bool heard[4] = {true, true, true, true};  // after the parse: the voices heard
    CLI::Option* loopsOption = nullptr;
    CLI::Option* startOption = nullptr;
    CLI::Option* endOption = nullptr;
    CLI::Option* soloOption = nullptr;
    CLI::Option* muteOption = nullptr;
    CLI::Option* instrumentOption = nullptr;
    CLI::Option* noteOption = nullptr;

    // After ResolveSongPart: the entries played, -1 for --end not given.
    int start = 0;
    int end = -1;

    bool LoopsGiven() const;
    bool StartGiven() const;
    bool EndGiven() const;
    bool InstrumentGiven() const;
    unsigned HeardMask() const;  // bit v for voice v heard, as ornavel_fc_set_voices takes it
};

enum : int {
    MaxSongLoops = 1000,
    InstrumentPreviewSeconds = 3,  // --instrument without --seconds: how long it plays
};

// Adds the options to the command line; once it has been parsed,
// options->heard holds the voices heard. A --solo or --mute list that is not
// voices 0 to 3 is refused by the parse ("--mute: '4' is not a list of
// voices 0 to 3, such as 0,2"); --solo and --mute cannot both be given;
// --instrument needs --note and goes with none of --start, --end, --loops.
void AddSongOptions(ToolCommandLine& commandLine, SongOptions* options,
                    const std::string& loopsDescription);

// Where --start and --end name entries of the song of `layout`: sets
// options->start and options->end. False with *why set ("--end 5: the song
// has 2 entries (0 to 1)", "--end 1: before --start 3") when they name none.
bool ResolveSongPart(SongOptions* options, const SongLayout& layout, std::string* why);

// --instrument and --note: replaces *module by the module of that one note
// (MakeOneNoteModule). False with *why set when the module has no such
// instrument or the note is no note.
bool MakeInstrumentPreview(const SongOptions& options, std::vector<uint8_t>* module,
                           std::string* why);

// Before the song's first frame: the voices heard, and the part played
// (ornavel_fc_set_start, or ornavel_fc_set_range for --end). False with
// *why set when the library refuses.
bool ApplySongOptions(const SongOptions& options, ornavel_fc* song, std::string* why);

// The voices of "--mute 0,2": true for each voice named. False when the text
// is not a comma-separated list of voices 0 to 3.
bool ParseVoiceList(const std::string& text, bool voices[4]);
