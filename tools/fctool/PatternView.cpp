/*
 * Turns a position in a song into lines of text that fit the terminal, and writes them with escape
 * sequences so that only changed lines are sent. PatternViewRows gives the row count that
 * PatternViewLines takes, and the lines it returns can go to ScreenRegion::Draw. Draw compares
 * them with the lines and mark it kept from the last call, and relies on the cursor still standing
 * on the region's last line. Other output to the terminal therefore needs Clear first.
 */
#include "fctool/PatternView.h"

#include <algorithm>

#include "fctool/SongLayout.h"
#include "player/ModuleFormat.h"

namespace {

enum : int { RowNumberColumns = 4 };  // "> 12" and a space after it come from the voices

std::string Fit(std::string text, size_t width)
{
    // Cutting first keeps the unsigned subtraction below from wrapping.
    if (text.size() > width) text.resize(width);
    text.append(width - text.size(), ' ');
    return text;
}

std::string Printable(const std::string& text)
{
    std::string out;
    // Control bytes such as escape become '?', so a name from the module cannot move the cursor,
    // and each byte takes one column.
    for (char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

std::string Signed(int v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

std::string RowCell(const SongLayout& layout, int pattern, int row)
{
    const uint8_t note = layout.Note(pattern, row);
    const uint8_t info = layout.Info(pattern, row);
    const int instrument = info & InfoInstrumentMask;
    if (note == PatternEndMark) return "end";
    // The row after one with portamento on holds its value, no instrument.
    if (row > 0 && (layout.Info(pattern, row - 1) & InfoPortamentoOn) != 0 && note == 0)
        return "---";
    std::string text = note == 0 ? "---" : NoteText(note & NoteMask);
    // A note shows its instrument even when that is 0; without a note, 0 means nothing to show.
    if (note != 0 || instrument != 0) text += " " + Printable(layout.InstrumentLabel(instrument));
    return text;
}

}  // namespace

int PatternViewRows(int lines)
{
    int rows = lines - 4;  // the keys, the head, the status and a spare line
    if (rows > 15) rows = 15;
    // An odd count leaves as many rows above the heard row as below: 12 lines give 8, then 7.
    if (rows % 2 == 0) --rows;
    return rows < 1 ? 1 : rows;
}

std::vector<std::string> PatternViewLines(const SongLayout& layout, int entry, int row, int rows,
                                          int width)
{
    const size_t room = width > 1 ? size_t(width - 1) : 0;
    // Width 80 gives room 79 and cells of (79 - 4) / 4 = 18. The test avoids unsigned wrap on
    // narrow widths, where cells become empty.
    const size_t cell = room > RowNumberColumns ? (room - RowNumberColumns) / 4 : 0;
    std::vector<std::string> lines;
    const bool known = entry >= 0 && size_t(entry) < layout.entries.size();
    std::string head(RowNumberColumns, ' ');
    if (known) {
        for (int v = 0; v < 4; ++v) {
            const SongLayout::Voice& voice = layout.entries[size_t(entry)].voice[v];
            head += Fit(" " + Printable(layout.PatternLabel(voice.pattern)) + " " +
                            Signed(voice.noteTranspose) + " " + Signed(voice.soundTranspose),
                        cell);
        }
    }
    lines.push_back(head.substr(0, room));
    for (int i = 0; i < rows; ++i) {
        // With 15 rows and row 3, r runs from -4 to 10, so the first four lines stay blank but
        // still count.
        const int r = row - rows / 2 + i;
        std::string line;
        if (known && r >= 0 && r < PatternRows) {
            char number[8];
            std::snprintf(number, sizeof number, "%c %2d", r == row ? '>' : ' ', r);
            line = number;
            for (int v = 0; v < 4; ++v) {
                const int pattern = layout.entries[size_t(entry)].voice[v].pattern;
                line += Fit(" " + RowCell(layout, pattern, r), cell);
            }
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line.substr(0, room));
    }
    return lines;
}

void ScreenRegion::Draw(const std::vector<std::string>& lines, int markedLine)
{
    if (lines.empty()) return;
    std::string out;
    if (shown_.size() != lines.size()) {
        // Everything, from the line the cursor is on.
        out += "\r";
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) out += "\n";
            if (int(i) == markedLine) out += "\033[7m" + lines[i] + "\033[0m";
            else out += lines[i];
            out += "\033[K";
        }
    } else {
        // The cursor stands on the last line: up to each line that changed.
        int at = int(lines.size()) - 1;
        for (size_t i = 0; i < lines.size(); ++i) {
            // A moved mark changes two lines whose text may be the same: the one that lost it and
            // the one that gained it.
            const bool markChanged = (int(i) == markedLine) != (int(i) == marked_);
            if (lines[i] == shown_[i] && !markChanged) continue;
            // With three lines and the first two changed, the cursor goes up 2, then down 1.
            const int up = at - int(i);
            if (up > 0) out += "\033[" + std::to_string(up) + "A";
            if (up < 0) out += "\033[" + std::to_string(-up) + "B";
            at = int(i);
            out += "\r";
            if (int(i) == markedLine) out += "\033[7m" + lines[i] + "\033[0m";
            else out += lines[i];
            out += "\033[K";
        }
        const int last = int(lines.size()) - 1;
        if (!out.empty() && at != last) {
            // Back to the end of the last line.
            out += "\033[" + std::to_string(last - at) + "B\r";
            // An empty line is skipped because terminals take a count of 0 as 1.
            if (!lines.back().empty()) out += "\033[" + std::to_string(lines.back().size()) + "C";
        }
    }
    shown_ = lines;
    marked_ = markedLine;
    if (!out.empty()) {
        std::fputs(out.c_str(), out_);
        std::fflush(out_);
    }
}

void ScreenRegion::Clear()
{
    if (shown_.empty()) return;
    std::string out = "\r";
    if (shown_.size() > 1) out += "\033[" + std::to_string(shown_.size() - 1) + "A";
    out += "\033[J";
    std::fputs(out.c_str(), out_);
    std::fflush(out_);
    shown_.clear();
    marked_ = -1;
}

// Writes nothing, unlike Clear; the emptied copy makes the next Draw take its full path.
void ScreenRegion::Forget()
{
    shown_.clear();
    marked_ = -1;
}
