// fctool play's pattern view, free of the terminal: the rows around the row
// being heard, the four voices side by side, as lines of text that fit a
// width; and a screen region that redraws only the lines that changed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct SongLayout;

enum : int {
    PatternViewMinColumns = 80,  // narrower terminals get the status line alone
    PatternViewMinLines = 12,
};

// The rows shown for a terminal of `lines` lines: an odd number, the row
// heard in the middle, at most 15, leaving room for the line of keys, the
// head of the view and the status line.
int PatternViewRows(int lines);

// The view of sequence entry `entry` at `row` (0..31) of `layout`: a head
// line (for each voice its pattern, by name where the module names it, with
// its note and sound transposes: "bass +12 +0"), then `rows` rows centred on
// `row`: the row number, and for each voice the note ("A-2", "---", "end")
// and the instrument, by name where the module names it, by number
// otherwise. The row heard begins with '>', the others with a space; rows
// before 0 or after 31 are blank. Each line is at most width - 1 characters
// of printable ASCII. An entry outside the song gives blank lines.
std::vector<std::string> PatternViewLines(const SongLayout& layout, int entry, int row, int rows,
                                          int width);

// A region of lines at the bottom of a terminal that the program redraws in
// place: Draw writes only the lines that differ from what is shown; the
// cursor stays at the end of the last line. A line may carry a marking
// (reverse video) that does not count towards its width.
class ScreenRegion {
public:
    explicit ScreenRegion(FILE* out) : out_(out) {}

    // Shows `lines` (the same number each time unless Forget was called).
    void Draw(const std::vector<std::string>& lines, int markedLine);

    // Clears the region and leaves the cursor at its first line, so that
    // messages printed now stand above the region when it is drawn again
    // (all of it).
    void Clear();

    // After a resize: the next Draw draws everything, below what is there.
    void Forget();

    bool Shown() const { return !shown_.empty(); }

private:
    FILE* out_;
    std::vector<std::string> shown_;
    int marked_ = -1;
};
