/*
 * Turns the command line's choice of what to hear into settings on a library song. AddSongOptions
 * registers the options and a check that fills heard. What depends on a module comes after the
 * parse: MakeInstrumentPreview swaps the module for a one-note one, ResolveSongPart turns the
 * texts of --start and --end into entry numbers, and ApplySongOptions passes voices and entries to
 * the song, so it has to follow ResolveSongPart. They share one SongOptions, which must stay in
 * place through the parse, since the parser and the check write through pointers into it.
 */
#include "fctool/SongOptions.h"

#include "common/Cli.h"
#include "fctool/SongLayout.h"

// Asks the parser's count rather than the value, so an explicit --loops 1 differs from the default
// 1. The null test makes it false for a SongOptions that never went through AddSongOptions.
bool SongOptions::LoopsGiven() const { return loopsOption && loopsOption->count() > 0; }

bool SongOptions::StartGiven() const { return startOption && startOption->count() > 0; }

bool SongOptions::EndGiven() const { return endOption && endOption->count() > 0; }

bool SongOptions::InstrumentGiven() const
{
    return instrumentOption && instrumentOption->count() > 0;
}

// With voices 0 and 2 heard the mask is 1 | 4 = 5; with all four it is 15.
unsigned SongOptions::HeardMask() const
{
    unsigned mask = 0;
    for (int v = 0; v < 4; ++v) {
        if (heard[v]) mask |= 1u << v;
    }
    return mask;
}

// Adds to `voices` rather than replacing it: entries already true stay true, so callers pass an
// all-false array. On false the array is untouched, because the names are gathered in `named`
// first. Naming a voice twice is accepted.
bool ParseVoiceList(const std::string& text, bool voices[4])
{
    if (text.empty()) return false;
    bool named[4] = {false, false, false, false};
    size_t at = 0;
    // The <= lets a trailing comma be seen: for "0," `at` reaches 2, the size, and the empty item
    // there is refused. After a last item without a comma, `at` is size + 1 and the loop ends.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        if (item.size() != 1 || item[0] < '0' || item[0] > '3') return false;
        named[item[0] - '0'] = true;
        at = comma + 1;
    }
    for (int v = 0; v < 4; ++v) voices[v] = voices[v] || named[v];
    return true;
}

void AddSongOptions(ToolCommandLine& cl, SongOptions* options, const std::string& loopsDescription)
{
    CLI::App& app = cl.App();
    options->loopsOption =
        cl.AddWholeNumber("--loops", &options->loops, 1, int(MaxSongLoops), "N", loopsDescription);
    options->startOption =
        app.add_option("--start", options->startText,
                       "begin at sequence entry ENTRY (0: the first), or at the first entry "
                       "that plays the pattern named")
            ->option_text("ENTRY|PATTERN");
    options->endOption =
        app.add_option("--end", options->endText,
                       "play entries START to ENTRY (a number or a pattern's name, as --start), "
                       "then go back to START")
            ->option_text("ENTRY|PATTERN");
    options->soloOption = app.add_option("--solo", options->soloText,
                                         "only the voices listed (0 to 3) are heard")
                              ->option_text("V[,V...]");
    options->muteOption =
        app.add_option("--mute", options->muteText, "leave out the voices listed (0 to 3)")
            ->option_text("V[,V...]");
    // One exclusion is enough for both orders on the command line, as CLI11 records it on both
    // options.
    options->soloOption->excludes(options->muteOption);
    app.add_flag("--text", options->text,
                 "FILE is the text form (docs/fcasm.md) whatever its name; a file without a "
                 "module's magic whose name ends in .fcs is taken so without it");
    options->instrumentOption =
        app.add_option("--instrument", options->instrumentText,
                       "one note of instrument NAME or N (a volume sequence) on voice 0, from "
                       "the module's own sequences; needs --note")
            ->option_text("NAME|N");
    options->noteOption =
        app.add_option("--note", options->noteText, "the note --instrument plays: A-2, C#3, ...")
            ->option_text("NOTE");
    // Unlike excludes, needs works one way only, so it is stated from both sides: neither
    // --instrument nor --note is accepted alone.
    options->instrumentOption->needs(options->noteOption);
    options->noteOption->needs(options->instrumentOption);
    options->instrumentOption->excludes(options->startOption);
    options->instrumentOption->excludes(options->endOption);
    options->instrumentOption->excludes(options->loopsOption);
    // Runs on the parsed texts; the string returned is the error, and an empty one lets the
    // command line pass. `options` is captured as a pointer, so results land in the caller's
    // object.
    cl.AddCheck([options]() -> std::string {
        if (options->soloOption->count() > 0) {
            bool solo[4] = {false, false, false, false};
            if (!ParseVoiceList(options->soloText, solo))
                return "--solo: '" + options->soloText +
                       "' is not a list of voices 0 to 3, such as 0,2";
            for (int v = 0; v < 4; ++v) options->heard[v] = solo[v];
        }
        if (options->muteOption->count() > 0) {
            bool muted[4] = {false, false, false, false};
            if (!ParseVoiceList(options->muteText, muted))
                return "--mute: '" + options->muteText +
                       "' is not a list of voices 0 to 3, such as 0,2";
            // Overwrites all four flags, which loses nothing because --solo cannot have been given
            // as well. Muting 0,2 leaves voices 1 and 3 heard.
            for (int v = 0; v < 4; ++v) options->heard[v] = !muted[v];
        }
        // The note is parsed here only to refuse a bad one early; its number is dropped and
        // MakeInstrumentPreview parses the text again.
        int note = 0;
        if (options->noteOption->count() > 0 && !ParseNoteText(options->noteText, &note))
            return "--note: '" + options->noteText +
                   "' is not a note such as A-2 or C#3 (C-1 to B-9; C-0 starts no note)";
        return std::string();
    });
}

// Without --start the part begins at entry 0, and an `end` of -1 means no end was given. After a
// false return start or end may hold -1, so the options must not be applied.
bool ResolveSongPart(SongOptions* options, const SongLayout& layout, std::string* why)
{
    options->start = 0;
    options->end = -1;
    if (options->StartGiven()) {
        std::string reason;
        options->start = FindSongEntry(layout, options->startText, &reason);
        if (options->start < 0) {
            *why = "--start " + options->startText + ": " + reason;
            return false;
        }
    }
    if (options->EndGiven()) {
        std::string reason;
        options->end = FindSongEntry(layout, options->endText, &reason);
        if (options->end < 0) {
            *why = "--end " + options->endText + ": " + reason;
            return false;
        }
        // Equal numbers pass: --start 2 --end 2 plays that single entry. Both are compared as
        // resolved numbers, so a pattern's name counts as the first entry that plays it.
        if (options->end < options->start) {
            *why = "--end " + options->endText + " (entry " + std::to_string(options->end) +
                   ") comes before --start (entry " + std::to_string(options->start) + ")";
            return false;
        }
    }
    return true;
}

// Works on a separate buffer and swaps it in as the last step, so *module keeps its old bytes on
// every failure.
bool MakeInstrumentPreview(const SongOptions& options, std::vector<uint8_t>* module,
                           std::string* why)
{
    SongLayout layout;
    if (!ReadSongLayout(*module, &layout)) {
        *why = "not a well-formed module";
        return false;
    }
    std::string reason;
    const int instrument = FindInstrument(layout, options.instrumentText, &reason);
    if (instrument < 0) {
        *why = "--instrument " + options.instrumentText + ": " + reason;
        return false;
    }
    int note = 0;
    if (!ParseNoteText(options.noteText, &note)) {
        *why = "--note: '" + options.noteText + "' is not a note";
        return false;
    }
    std::vector<uint8_t> preview;
    if (!MakeOneNoteModule(*module, instrument, note, &preview, why)) return false;
    module->swap(preview);
    return true;
}

// The voices are set before the range, so a refused range leaves the song with its new voice mask.
bool ApplySongOptions(const SongOptions& options, ornavel_fc* song, std::string* why)
{
    if (ornavel_fc_set_voices(song, options.HeardMask()) != 0) {
        *why = "the voices could not be set";
        return false;
    }
    // An end decides for set_range, even with start at 0; a start alone uses set_start. With
    // neither, no call is made and 0 stands for success.
    const int result = options.end >= 0 ? ornavel_fc_set_range(song, options.start, options.end)
                       : options.start > 0 ? ornavel_fc_set_start(song, options.start)
                                           : 0;
    if (result != 0) {
        *why = "the song could not begin at entry " + std::to_string(options.start);
        return false;
    }
    return true;
}
