/*
 * Turns the command line's choice of loops, start and voices into a SongOptions and applies the
 * start to a song. AddSongOptions registers options that write into the struct, and a check that
 * fills heard from --solo or --mute, so HeardMask tells the user's choice only after the parse.
 * The struct must stay in place until then, because the options and the check keep its address.
 */
#include "fctool/SongOptions.h"

#include "common/Cli.h"

// The count tells a given "--loops 1" from the default 1; the null test covers a struct whose
// options were not added.
bool SongOptions::LoopsGiven() const { return loopsOption && loopsOption->count() > 0; }

bool SongOptions::StartGiven() const { return startOption && startOption->count() > 0; }

unsigned SongOptions::HeardMask() const
{
    // Voices 0 and 2 heard give 1 + 4 = 5.
    unsigned mask = 0;
    for (int v = 0; v < 4; ++v) {
        if (heard[v]) mask |= 1u << v;
    }
    return mask;
}

bool ParseVoiceList(const std::string& text, bool voices[4])
{
    if (text.empty()) return false;
    bool named[4] = {false, false, false, false};
    size_t at = 0;
    // Goes on while at equals the size, so that an empty last item is seen: "0," leaves at = 2,
    // and the empty item is refused, as is an empty one between commas.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        if (item.size() != 1 || item[0] < '0' || item[0] > '3') return false;
        named[item[0] - '0'] = true;
        at = comma + 1;
    }
    // Reached only when the whole list is good, so a refused list leaves voices alone. A repeated
    // voice, as in 0,0, is accepted.
    for (int v = 0; v < 4; ++v) voices[v] = voices[v] || named[v];
    return true;
}

void AddSongOptions(ToolCommandLine& cl, SongOptions* options, const std::string& loopsDescription)
{
    options->loopsOption =
        cl.AddWholeNumber("--loops", &options->loops, 1, int(MaxSongLoops), "N", loopsDescription);
    options->startOption = cl.AddWholeNumber("--start", &options->start, 0, 999999999, "POSITION",
                                             "begin at sequence entry POSITION (0: the first)");
    options->soloOption =
        cl.AddWholeNumber("--solo", &options->solo, 0, 3, "V", "only voice V (0 to 3) is heard");
    options->muteOption =
        cl.App()
            .add_option("--mute", options->muteText, "leave out the voices listed (0 to 3)")
            ->option_text("V[,V...]");
    options->soloOption->excludes(options->muteOption);
    cl.AddCheck([options]() -> std::string {
        if (options->soloOption->count() > 0) {
            for (int v = 0; v < 4; ++v) options->heard[v] = v == options->solo;
        }
        if (options->muteOption->count() > 0) {
            bool muted[4] = {false, false, false, false};
            if (!ParseVoiceList(options->muteText, muted))
                return "--mute: '" + options->muteText +
                       "' is not a list of voices 0 to 3, such as 0,2";
            for (int v = 0; v < 4; ++v) options->heard[v] = !muted[v];
        }
        return std::string();
    });
}

bool ApplySongStart(const SongOptions& options, ornavel_fc* song, std::string* why)
{
    if (!options.StartGiven()) return true;
    if (ornavel_fc_set_start(song, options.start) != 0) {
        const int entries = ornavel_fc_entry_count(song);
        *why =
            "--start " + std::to_string(options.start) + ": the song has " +
            std::to_string(entries) +
            (entries == 1 ? " entry (0)" : " entries (0 to " + std::to_string(entries - 1) + ")");
        return false;
    }
    return true;
}
