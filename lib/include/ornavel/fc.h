/*
 * <ornavel/fc.h> - Future Composer 1.3 and 1.4 modules as 16-bit PCM.
 *
 * libornavel-fc plays the song of a Future Composer module ("SMOD", version
 * 1.3, or "FC14", version 1.4) exactly as the Ornavel intro plays it: the
 * same replayer and the same four-voice mixer, 44 100 frames a second,
 * signed 16-bit samples in the machine's byte order. The stream is sample for
 * sample that of `fctool render` with the same options.
 *
 * A song is made from the bytes of a module file with ornavel_fc_open, set
 * up with the setters (two channels, voices left out, a later start), then
 * rendered piece by piece with ornavel_fc_render for as long as wanted: a
 * song never ends, it goes back to its start as the intro's music does.
 * ornavel_fc_pass_frames and ornavel_fc_frames_of_passes say how long one or
 * more passes of it are, for a player that stops after them.
 *
 *     char why[200];
 *     ornavel_fc *song = ornavel_fc_open(bytes, size, why, sizeof why);
 *     if (!song) { fprintf(stderr, "%s: %s\n", path, why); return 1; }
 *     ornavel_fc_set_stereo(song, 70);
 *     uint64_t left = ornavel_fc_frames_of_passes(song, 1);
 *     int16_t frames[2 * 4096];
 *     while (left > 0) {
 *         size_t n = left < 4096 ? (size_t)left : 4096;
 *         ornavel_fc_render(song, frames, n);
 *         write_frames(frames, n);
 *         left -= n;
 *     }
 *     ornavel_fc_close(song);
 *
 * Threads: the library has no global state. Any number of songs may be open
 * at once, and each may be used from any thread, but by one thread at a
 * time: calls on one song must not overlap (a song is not locked inside).
 * Calls on different songs may run at the same time on different threads.
 * ornavel_fc_version may be called at any time from any thread.
 *
 * Errors: opening is the only step that can fail for a reason worth words:
 * ornavel_fc_open returns NULL and writes the reason, ornavel_fc_open2 also
 * gives it as a code (ornavel_fc_error). ornavel_fc_probe tells from the
 * first bytes of a file whether it is one. The setters return -1 for a
 * value outside their range or once rendering has begun, and change nothing
 * then. A NULL song is accepted everywhere and does nothing (the setters
 * return -1, the counts are 0). Nothing is printed; nothing aborts.
 *
 * Work is bounded on any input: opening walks the song's first pass (at
 * most 256 entries of 32 rows of 255 ticks), a seek mixes at most the
 * distance from the nearest state kept (see ornavel_fc_seek), and
 * ornavel_fc_frames_of_passes walks at most the passes asked for.
 *
 * Usable from C99 and C++. Link with `pkg-config --cflags --libs ornavel-fc`.
 */
#ifndef ORNAVEL_FC_H
#define ORNAVEL_FC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header, the Ornavel release it comes from; compare
 * with ornavel_fc_version() for the library actually loaded. The calls
 * marked "since 0.2" need a library of 0.2 or later (symbol version
 * ORNAVEL_FC_0.2); a program built with this header and using them will not
 * start with an older libornavel-fc.so.0. */
#define ORNAVEL_FC_VERSION_MAJOR 0
#define ORNAVEL_FC_VERSION_MINOR 2
#define ORNAVEL_FC_VERSION_PATCH 0

/* Frames a second of every song: one frame is one sample in mono, a left
 * and a right sample in stereo. */
#define ORNAVEL_FC_RATE 44100

/* The largest module file any Ornavel program reads, in bytes: the largest
 * file a module's header can describe. ornavel_fc_open refuses larger data;
 * a reader can refuse a larger file before reading it. */
#define ORNAVEL_FC_MAX_FILE_SIZE 1449204

/* Why ornavel_fc_open2 refused a module (ornavel_fc_strerror names each). */
typedef enum ornavel_fc_error {
    ORNAVEL_FC_OK = 0,
    ORNAVEL_FC_ERROR_NOT_A_MODULE = 1,  /* no "SMOD" or "FC14" magic, or under 4 bytes */
    ORNAVEL_FC_ERROR_CUT = 2,           /* the data ends before a part its header places */
    ORNAVEL_FC_ERROR_TOO_LARGE = 3,     /* more than ORNAVEL_FC_MAX_FILE_SIZE bytes */
    ORNAVEL_FC_ERROR_LAYOUT = 4,        /* a header the player cannot hold: sizes or places out of range */
    ORNAVEL_FC_ERROR_NO_MEMORY = 5,     /* memory ran out */
    ORNAVEL_FC_ERROR_ARGUMENT = 6       /* NULL data with a size above 0 */
} ornavel_fc_error;

/* A song: a module loaded and its play position. Opaque. */
typedef struct ornavel_fc ornavel_fc;

/*
 * Checks the `size` bytes at `data` as a Future Composer 1.3 or 1.4 module,
 * with the player's checked loader, and makes a song of it, in mono, all four
 * voices heard, from sequence entry 0. The song keeps a copy of what it needs:
 * `data` may be freed as soon as this returns.
 *
 * Data of more than ORNAVEL_FC_MAX_FILE_SIZE bytes is refused, whatever it
 * holds ("1449205 bytes: larger than any module file (at most 1449204
 * bytes)"). Data after the module's last part (such as the names that
 * `fctool asm` keeps there) is no fault.
 *
 * Returns the song, or NULL when the module is refused (or memory ran out).
 * Then, when `error` is not NULL and `error_size` is above 0, writes there
 * the reason in one line without a newline, as `fctool` gives it after the
 * file name, e.g. "not a Future Composer module (magic \"RIFF\", not \"SMOD\"
 * or \"FC14\")"; the text is cut to `error_size` - 1 bytes and always ends
 * with a NUL. On success `error` is set to the empty string.
 */
ornavel_fc *ornavel_fc_open(const void *data, size_t size, char *error, size_t error_size);

/*
 * As ornavel_fc_open, and also gives the reason as a code: `*code` (when
 * `code` is not NULL) is ORNAVEL_FC_OK for a song, else one of
 * ornavel_fc_error. The words written to `error` are those of
 * ornavel_fc_open for the same data. Since 0.2.
 */
ornavel_fc *ornavel_fc_open2(const void *data, size_t size, int *code, char *error,
                             size_t error_size);

/* A short fixed text for an error code: "no error", "not a Future Composer
 * module", "cut", "too large", "unsupported layout", "out of memory", "no
 * data"; "unknown error" for a value not in ornavel_fc_error. Never NULL;
 * may be called from any thread. Since 0.2. */
const char *ornavel_fc_strerror(int code);

/*
 * Is this a module? `head` holds the first `size` bytes of a file of
 * `file_size` bytes (`size` <= `file_size`; pass `size` for both when the
 * length of the whole is not known). Returns 0 when it is not a module (no
 * magic), 1 when it has the magic but ornavel_fc_open would refuse the file
 * (too large, a header it cannot hold, or cut: a part placed past
 * `file_size`), 2 when it is a module as far as `head` shows. With the whole
 * file as `head`, 2 is given exactly when ornavel_fc_open succeeds (memory
 * aside). The header (100 bytes for "SMOD", 180 for "FC14") is all it looks
 * at: with the whole header in `head` and the true `file_size` it answers as
 * for the whole file; with less it judges the magic and the size alone.
 * Reads nothing past `head + size`; may be called from any thread. Since
 * 0.2.
 */
int ornavel_fc_probe(const void *head, size_t size, uint64_t file_size);

/* Frees the song and everything it holds. NULL does nothing. */
void ornavel_fc_close(ornavel_fc *song);

/*
 * Two channels instead of one: -1 is mono (the default); 0..100 is stereo
 * with the Amiga's panning (voices 0 and 3 left, 1 and 2 right) and that
 * separation, exactly as `fctool render --stereo=PERCENT`. At 100 each side
 * is the 16-bit sum of its two voices as the mono mix adds them; below, each
 * side is (100 + percent) / 200 of its own sum plus (100 - percent) / 200 of
 * the other's, rounded to the nearest integer with halves away from zero and
 * clipped to 16 bits; at 0 both sides are the same.
 *
 * Returns 0; -1 (and nothing changes) for a value outside -1..100 or once
 * ornavel_fc_render has written a frame.
 */
int ornavel_fc_set_stereo(ornavel_fc *song, int percent);

/*
 * The voices heard: bit v (0..3) set means voice v is heard; the default is
 * 0xF, all four. A voice left out plays on unheard, exactly as with
 * `fctool render --solo` and `--mute`: the renders of the four single voices
 * add up to the render of all four, modulo 65536.
 *
 * Returns 0; -1 (and nothing changes) for a mask with bits above 3 or once
 * ornavel_fc_render has written a frame.
 */
int ornavel_fc_set_voices(ornavel_fc *song, unsigned mask);

/*
 * Begins the song at sequence entry `entry` (0 is the song's own start), at
 * the speed in force there, as `fctool render --start` does; the first pass
 * then runs from there (see ornavel_fc_pass_frames).
 *
 * Returns 0; -1 (and nothing changes) for an entry outside
 * 0..ornavel_fc_entry_count(song) - 1, after the end of a part that
 * ornavel_fc_set_end or ornavel_fc_set_range set (the part then begins at
 * `entry`), or once ornavel_fc_render has written a frame.
 */
int ornavel_fc_set_start(ornavel_fc *song, int entry);

/*
 * Plays only entries start..`entry` (start: the entry ornavel_fc_set_start
 * set) over and over, as `fctool render --start A --end B` does: the same as
 * ornavel_fc_set_range(song, start, `entry`) before the first render (see
 * there: after entry `entry` the song goes back to the start of the start
 * entry, and a pass is start..`entry`). -1 (the default) sets no part: the
 * song plays to its last entry and goes back to entry 0. The order of
 * ornavel_fc_set_start and this call does not matter: each refuses the
 * other's contradiction. Since 0.2.
 *
 * Returns 0; -1 (and nothing changes) for an entry outside -1..count - 1,
 * one before the start entry, or once ornavel_fc_render has written a frame
 * or ornavel_fc_seek has been called.
 */
int ornavel_fc_set_end(ornavel_fc *song, int entry);

/*
 * Writes the next `frames` frames at `out` (`frames` samples in mono,
 * 2 * `frames` in stereo, left then right) and returns how many it wrote:
 * `frames`, or 0 for a NULL song or `out`. The song goes on past its end as
 * the intro plays it, so there is always more.
 *
 * The mixer's tick timing depends on where its calls end, so the song is
 * mixed in blocks of 11 025 frames from its first tick and handed out of
 * them: the stream is the same, byte for byte, however it is cut into calls
 * (and the same as `fctool render` with the same options). The first call
 * that asks for at least one frame starts the song; the setters refuse
 * from then on.
 */
size_t ornavel_fc_render(ornavel_fc *song, int16_t *out, size_t frames);

/*
 * The length of the song's first pass in frames: from its start (the entry
 * ornavel_fc_set_start set) up to where it goes back to entry 0, as
 * `fctool info` counts a pass, at ORNAVEL_FC_RATE frames a second. It does
 * not change as the song is rendered.
 */
uint64_t ornavel_fc_pass_frames(const ornavel_fc *song);

/*
 * The length of the first `passes` passes in frames: the length of
 * `fctool render --loops PASSES` with the same options. Passes can differ
 * in length (a speed set late in the song carries into the next pass), so
 * this is not simply `passes` times ornavel_fc_pass_frames. 0 for 0 passes.
 * It does not change as the song is rendered.
 *
 * Work: the passes are walked one by one up to `passes`, or up to where the
 * sequencer comes back to a place it stood at the end of an earlier pass
 * (from there the passes repeat and any number is worked out), whichever
 * comes first, and remembered for the next call. Real songs repeat from
 * their second or third pass; two passes of any song take a few ms. Only a
 * song made to drift (its voices' patterns of different lengths) with a
 * large `passes` takes long: up to about 100 000 pass walks. Should memory
 * run out on the way, the answer is UINT64_MAX.
 */
uint64_t ornavel_fc_frames_of_passes(const ornavel_fc *song, unsigned passes);

/* The library's version, e.g. "0.2.0": the Ornavel release it comes from. */
const char *ornavel_fc_version(void);

/* ------------------------------------------------------------------------
 * For players that show where the song is and let the listener move in it.
 * ---------------------------------------------------------------------- */

/* The sequence entries of the song (1..256): the values ornavel_fc_set_start
 * and ornavel_fc_jump take are 0..count - 1. */
int ornavel_fc_entry_count(const ornavel_fc *song);

/*
 * Where the song stands after the last block of 11 025 frames mixed (the
 * block the last frame that ornavel_fc_render wrote comes from): the sequence
 * entry, the row (0..31) voice 0 plays, and the speed (ticks a row, 1..255).
 * Before the first render: entry and row 0 and the speed the song starts
 * with. Any pointer may be NULL.
 */
void ornavel_fc_position(const ornavel_fc *song, int *entry, int *row, int *speed);

/* How often the song has gone back to entry 0 up to the end of the last
 * block mixed, not counting the start of a jump to entry 0. */
uint64_t ornavel_fc_loops(const ornavel_fc *song);

/* The level of voice `voice` (0..3) at the end of the last block mixed: its
 * volume 0..64 while it sounds, 0 while it is silent or for another index. */
int ornavel_fc_voice_level(const ornavel_fc *song, int voice);

/*
 * Moves the song to the start of sequence entry `entry`, at the speed in
 * force there, from the next block of 11 025 frames on: the frames of the
 * block being handed out are rendered first. A player that renders whole
 * blocks (11 025 frames a call) hears the jump at once.
 *
 * Before the first frame is rendered or sought the song has not begun: a
 * jump then begins the song there, as ornavel_fc_set_start does
 * (ornavel_fc_pass_frames and ornavel_fc_position describe the pass from
 * there), but keeps a part that ornavel_fc_set_range or ornavel_fc_set_end
 * set.
 *
 * Returns 0; -1 (and nothing changes) for an entry outside
 * 0..ornavel_fc_entry_count(song) - 1, or outside the part that
 * ornavel_fc_set_range or ornavel_fc_set_end set.
 */
int ornavel_fc_jump(ornavel_fc *song, int entry);

/* ------------------------------------------------------------------------
 * Since 0.2 (symbol version ORNAVEL_FC_0.2).
 * ---------------------------------------------------------------------- */

/*
 * Moves the song to frame `frame` counted from its start (0 is the first
 * frame the song ever gives, at the entry ornavel_fc_set_start set): the
 * next ornavel_fc_render begins with exactly the frames a render from the
 * start would give from there on, forward or back, for any frame. The
 * setters keep refusing once a frame has been rendered or sought.
 *
 * The frames counted are those of the song played from its start without
 * jumps: a seek drops a jump not yet heard, and after one heard it brings
 * the song back onto its course.
 *
 * Work: the song keeps states of its player at block boundaries along the
 * way it has been mixed (a few hundred at most, in all under 300 KB,
 * thinned out as the song goes on), and a seek mixes, without sound, from
 * the nearest one at or before `frame` (or from where the song stands, when
 * that is nearer). A seek past anywhere the song has been mixes unheard up
 * to there: about 15 ms for an hour of song on a current PC; later seeks
 * back and forth in that hour take well under a millisecond.
 *
 * Returns 0; -1 for a NULL song. Since 0.2.
 */
int ornavel_fc_seek(ornavel_fc *song, uint64_t frame);

/* The frame the next ornavel_fc_render begins with: the frames rendered
 * since the song began, or since the last seek plus the frame sought. A jump
 * does not change it (it goes on counting frames given, while the song has
 * left the course ornavel_fc_seek counts along). 0 for a NULL song. Since
 * 0.2. */
uint64_t ornavel_fc_tell(const ornavel_fc *song);

/* As ornavel_fc_render, with each sample as a float: the 16-bit sample
 * divided by 32768, so from -1 up to just under 1; the same stream, however
 * calls of the two are mixed. Since 0.2. */
size_t ornavel_fc_render_float(ornavel_fc *song, float *out, size_t frames);

/* The module's format version: 13 for a 1.3 module ("SMOD"), 14 for 1.4
 * ("FC14"); 0 for a NULL song. Since 0.2. */
int ornavel_fc_format(const ornavel_fc *song);

/* The kinds of numbered things in a module that can carry a name, as
 * `fctool info --json` lists them in "nameList" ("pattern",
 * "frequencySequence", "volumeSequence", "sample"; its "waveform" K is
 * ORNAVEL_FC_SAMPLE 10 + K). Since 0.2. */
typedef enum ornavel_fc_name_kind {
    ORNAVEL_FC_PATTERN = 0,             /* 0..patterns - 1 */
    ORNAVEL_FC_FREQUENCY_SEQUENCE = 1,  /* 0..frequency sequences - 1 */
    ORNAVEL_FC_VOLUME_SEQUENCE = 2,     /* instruments: 0..volume sequences - 1 */
    ORNAVEL_FC_SAMPLE = 3               /* 0..9 the sample slots, 10.. the 1.4 waveforms */
} ornavel_fc_name_kind;

/* How many things of a kind the module holds: its patterns, frequency and
 * volume sequences (0..255 each); for ORNAVEL_FC_SAMPLE the ten sample
 * slots, and in a 1.4 module its 80 waveforms after them (90). 0 for another
 * kind or a NULL song. Since 0.2. */
int ornavel_fc_count(const ornavel_fc *song, int kind);

/*
 * The name the module carries for thing `index` of `kind` (the names that
 * `fctool asm` keeps after the module's data and `fctool info` lists), as a
 * NUL-terminated string that lives as long as the song; NULL when the module
 * names none, for an index outside 0..255 or a kind out of range, or for a
 * NULL song. (The names block numbers things with one byte, and may name one
 * the module does not hold; it is given all the same, as fctool info shows
 * it.) Names are printable ASCII, exactly as `fctool info` shows them
 * between its quotes: a byte below 0x20 or from 0x7F on is written \xNN.
 * Since 0.2.
 */
const char *ornavel_fc_name(const ornavel_fc *song, int kind, int index);

/* ------------------------------------------------------------------------
 * Since 0.2, for players that loop a part, change the voices heard while
 * they play and show the row heard (symbol version ORNAVEL_FC_0.2).
 * ---------------------------------------------------------------------- */

/*
 * Plays sequence entries `start`..`end` over and over: whenever the song
 * would move on from entry `end` (to the next entry, or back to entry 0 when
 * `end` is the last), it goes to the start of entry `start` instead, as
 * ornavel_fc_jump does: every voice back to its start, at the speed in force
 * there when the song reaches it from its start. So every pass of the part
 * lasts the same and sounds the same. `end` -1 sets no part: the song plays
 * to its own end and goes back to entry 0 as without this call.
 *
 * Before the first render it also begins the song at `start` (as
 * ornavel_fc_set_start does), and ornavel_fc_pass_frames and
 * ornavel_fc_frames_of_passes then count passes of the part: a pass runs
 * from the start of entry `start` to the end of entry `end`, so
 * `passes` passes are exactly `passes` times ornavel_fc_pass_frames. The
 * stream is the same however it is cut into calls. ornavel_fc_loops counts
 * each return to `start`. ornavel_fc_set_start afterwards moves the part's
 * start and keeps its end (and refuses an entry after it);
 * ornavel_fc_set_end(song, -1) takes the part away. ornavel_fc_jump before
 * the first render begins the song at its entry and keeps the part (the
 * first pass then runs from there to the end of `end`); ornavel_fc_jump
 * refuses an entry outside the part, before and after the first render.
 *
 * Once rendering has begun the part holds from the next block of 11 025
 * frames on; the song is not moved (it goes on from where it stands and goes
 * back to `start` when it leaves `end`; ornavel_fc_jump moves it), and the
 * pass counts keep counting what was set before the first render.
 *
 * Returns 0; -1 (and nothing changes) for a `start` outside
 * 0..ornavel_fc_entry_count(song) - 1, an `end` that is neither -1 nor one of
 * `start`..ornavel_fc_entry_count(song) - 1, or a NULL song.
 */
int ornavel_fc_set_range(ornavel_fc *song, int start, int end);

/*
 * The voices heard, as ornavel_fc_set_voices sets them, but at any time:
 * while the song is rendered the mask holds from the next block of 11 025
 * frames mixed (a player that renders whole blocks hears it with the next
 * call). Voices left out play on unheard.
 *
 * Returns 0; -1 (and nothing changes) for a mask with bits above 3 or a
 * NULL song.
 */
int ornavel_fc_change_voices(ornavel_fc *song, unsigned mask);

/*
 * Where the song stood at frame `frame` (counted from the first frame the
 * song gave, 0): the sequence entry, the row (0..31) voice 0 plays and the
 * speed, as ornavel_fc_position gives them, as they stand while that frame
 * is heard (the player's tick changes them every 882 frames). For a player
 * that shows the row being heard while the frames it has rendered are still
 * queued for the device. Any pointer may be NULL.
 *
 * The song keeps the positions of its last 512 ticks (10.24 seconds): a
 * frame that ornavel_fc_render has already written, at most 9 seconds
 * before the last frame written, is always found.
 *
 * Returns 0; -1 (and nothing is written) for a frame not yet written, one
 * older than the positions kept, before the first render, or a NULL song.
 */
int ornavel_fc_position_at(const ornavel_fc *song, uint64_t frame, int *entry, int *row,
                           int *speed);

#ifdef __cplusplus
}
#endif

#endif /* ORNAVEL_FC_H */
