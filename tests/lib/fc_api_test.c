/*
 * The calls of libornavel-fc 0.2 from C, as an integrator uses them: exact
 * seeks forward and back against the stream from the start, float output,
 * the error codes and words of every refusal of the loader, probe against
 * open over the fuzz corpus and cuts of it, the names against fctool info,
 * bounded pass lengths on a module whose sequencer repeats only after
 * ~100 000 passes, and a jump before the first render.
 *
 * usage: fc_api_test SECTION SOURCE_DIR FCTOOL
 *   SECTION: seek, float, refusals, probe, names, passes, render, end, version,
 *            jump
 */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

#include <ornavel/fc.h>

#include "fc_test_modules.h"

/* Failed CHECKs of the whole run. CHECK only adds to it and main turns anything above zero into
   exit status 1, so a section goes on after a failure and reports the later ones too. */
static int failures;
/* Set by main from the arguments before the section runs; the helpers below build their paths from
   it. */
static const char *source_dir;
static const char *fctool;

/* A failed check does not leave the function, so code that needs the checked value must test it
   again and return by itself. The condition is evaluated once, and the message arguments only on
   failure. The do/while makes the macro one statement, so that it can stand alone after an if, as
   at the end of probe_file. */
#define CHECK(cond, ...)                                                 \
    do {                                                                 \
        if (!(cond)) {                                                   \
            ++failures;                                                  \
            fprintf(stderr, "%s:%d: CHECK(%s) failed: ", __FILE__, __LINE__, #cond); \
            fprintf(stderr, __VA_ARGS__);                                \
            fputc('\n', stderr);                                         \
        }                                                                \
    } while (0)

/* A quarter of a second at 44100 frames a second. The seek targets gather around its multiples,
   and several tests render in pieces of this size. */
enum { BLOCK = 11025 };

/* Returns a buffer that the caller frees. When the file cannot be opened it returns NULL and
   leaves *size as it was; an empty file gives a buffer and size 0, so the two can be told apart. */
static unsigned char *read_file(const char *path, size_t *size)
{
    FILE *in = fopen(path, "rb");
    if (!in) return NULL;
    size_t cap = 1 << 16, n = 0;
    unsigned char *data = malloc(cap);
    for (;;) {
        /* Growing before the read keeps cap - n above zero. Otherwise fread would be asked for no
           bytes, return 0, and a full buffer would be taken for the end of the file. */
        if (n == cap) data = realloc(data, cap *= 2);
        const size_t got = fread(data + n, 1, cap - n, in);
        if (got == 0) break;
        n += got;
    }
    fclose(in);
    *size = n;
    return data;
}

/* The failure is counted here with the loader's own words, so a caller that gets NULL need only
   return. */
static ornavel_fc *open_or_fail(const unsigned char *data, size_t size, const char *what)
{
    char why[256];
    ornavel_fc *song = ornavel_fc_open(data, size, why, sizeof why);
    CHECK(song != NULL, "%s: %s", what, why);
    return song;
}

/* The built-in music, read whole; NULL (and a failure counted) when it is missing. */
static unsigned char *read_builtin(size_t *size)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/src/assets/built/module.fc", source_dir);
    unsigned char *data = read_file(path, size);
    CHECK(data != NULL, "%s", path);
    return data;
}

/* ------------------------------------------------------------- seek --- */

struct config {
    /* -1 is mono with one sample a frame; 0 to 100 is the separation in percent, with two
       interleaved samples a frame. */
    int stereo;
    /* A bit mask of the voices that are heard, 0xF for all four. */
    unsigned voices;
    int start;
    /* The last entry played, itself included: start 8 and end 9 repeat two entries. */
    int end; /* -1: none */
};

/* A small deterministic generator for the order of the seeks. */
static uint64_t next_random(uint64_t *state)
{
    *state = *state * 6364136223846793005ull + 1442695040888963407ull;
    /* Keeps the top 31 bits, because the low bits of a generator modulo a power of two repeat in
       short cycles. */
    return *state >> 33;
}

static int compare_u64(const void *a, const void *b)
{
    const uint64_t x = *(const uint64_t *)a, y = *(const uint64_t *)b;
    /* Compares rather than subtracts: the difference of two 64-bit frames need not fit in the int
       that qsort expects. */
    return x < y ? -1 : x > y;
}

/*
 * 200 frames: block edges and their neighbours, odd frames, frames in the
 * second and third pass and far out; with each a length to render that
 * often crosses a block edge.
 */
enum { TARGETS = 200, WINDOW = 12000 };

/* Fills exactly TARGETS places, unsorted, and check_seeks seeks in this order, so that it goes
   both forward and back. The seed is fixed, so equal arguments give the same targets in every run.
   pass must be at least 1, or pass - 1 wraps round. */
static void seek_targets(uint64_t pass, uint64_t far, uint64_t *targets)
{
    uint64_t seed = 24;
    size_t n = 0;
    targets[n++] = 0;
    targets[n++] = 1;
    targets[n++] = BLOCK - 1;
    targets[n++] = BLOCK;
    targets[n++] = BLOCK + 1;
    targets[n++] = pass - 1;
    targets[n++] = pass;
    targets[n++] = pass + 1;
    /* In the third pass, seven frames after its start. */
    targets[n++] = 2 * pass + 7;
    targets[n++] = far;
    /* Ten targets stand before this loop and each round adds three. The last round begins at n =
       58 and ends at 61, with b = 114, so 139 places are left for the random ones. */
    for (uint64_t b = 2; n < 60; b += 7) {  /* edges of blocks 2, 9, 16, ... */
        targets[n++] = b * BLOCK;
        targets[n++] = b * BLOCK - 1;
        targets[n++] = b * BLOCK + 3;
    }
    while (n < TARGETS) {
        /* The remainder is at most far, but setting the lowest bit can make an even far into far +
           1. The reference stream is therefore sized by the largest target and not by far. */
        uint64_t f = next_random(&seed) % (far + 1);
        targets[n++] = f | 1;  /* odd */
    }
}

/* Plays one song straight through as the reference and seeks about in a second one with the same
   settings; after each seek the samples must equal the reference bit for bit. far_seconds sets how
   far out the targets reach, and is raised when the song's passes are long. */
static void check_seeks(const unsigned char *module, size_t size, const char *what,
                        struct config c, uint64_t far_seconds)
{
    ornavel_fc *ref = open_or_fail(module, size, what);
    ornavel_fc *song = open_or_fail(module, size, what);
    if (!ref || !song) return;
    const int channels = c.stereo < 0 ? 1 : 2;
    ornavel_fc *both[2] = {ref, song};
    for (int i = 0; i < 2; ++i) {
        /* The settings come before anything is rendered or sought, since the setters refuse after
           that. Both songs get the same ones, or their samples could not be compared. */
        CHECK(ornavel_fc_set_stereo(both[i], c.stereo) == 0, "%s", what);
        CHECK(ornavel_fc_set_voices(both[i], c.voices) == 0, "%s", what);
        CHECK(ornavel_fc_set_start(both[i], c.start) == 0, "%s", what);
        CHECK(ornavel_fc_set_end(both[i], c.end) == 0, "%s", what);
    }
    /* Asked only after the setters, because the length of a pass depends on start and end: entries
       8 to 9 of the built-in song are 338688 frames, the whole song 3386880. */
    const uint64_t pass = ornavel_fc_pass_frames(ref);
    uint64_t far = far_seconds * ORNAVEL_FC_RATE;
    /* Three passes at least, so that the targets around pass and 2 * pass + 7 lie within the
       stretch the random targets are drawn from, however long the song is. */
    if (far < 3 * pass) far = 3 * pass;
    uint64_t targets[TARGETS];
    seek_targets(pass, far, targets);

    /* The stream from the start, kept only in the windows at the targets. */
    uint64_t sorted[TARGETS];
    memcpy(sorted, targets, sizeof sorted);
    /* The search by value below takes the first equal entry. Should two targets be the same frame,
       their windows hold the same samples, so either one will do. */
    qsort(sorted, TARGETS, sizeof sorted[0], compare_u64);
    /* One window of 12000 frames a target, 4.8 MB in mono. Keeping the whole stream of the
       3700-second case would take over 320 MB. */
    int16_t *windows = malloc(sizeof(int16_t) * channels * WINDOW * TARGETS);
    enum { CHUNK = 44100 };
    int16_t *chunk = malloc(sizeof(int16_t) * channels * CHUNK);
    /* The end of the last window. Nothing after it is compared, so the reference stops there. */
    const uint64_t end = sorted[TARGETS - 1] + WINDOW;
    for (uint64_t at = 0; at < end; at += CHUNK) {
        /* The last chunk is cut short so that the song stops exactly at end, which the tell check
           after the loop relies on. */
        const size_t n = end - at < CHUNK ? (size_t)(end - at) : CHUNK;
        ornavel_fc_render(ref, chunk, n);
        /* Each chunk is held against all the windows, because neighbouring targets overlap: the
           windows at 11024, 11025 and 11026 share nearly all their frames, and one chunk serves
           them all. */
        for (int t = 0; t < TARGETS; ++t) {
            /* The part of window t in [at, at + n). */
            const uint64_t from = sorted[t] > at ? sorted[t] : at;
            /* A window may be spread over two chunks. The one at 176399 gets a single frame from
               the chunk at 132300, which ends at 176400, and its other 11999 frames from the next
               chunk, stored from offset 1 on. */
            const uint64_t to = sorted[t] + WINDOW < at + n ? sorted[t] + WINDOW : at + n;
            if (from >= to) continue;
            memcpy(windows + ((size_t)t * WINDOW + (size_t)(from - sorted[t])) * channels,
                   chunk + (size_t)(from - at) * channels,
                   sizeof(int16_t) * channels * (size_t)(to - from));
        }
    }
    CHECK(ornavel_fc_tell(ref) == end, "%s: tell after the stream", what);
    /* Silence compared with silence would pass every check below, so more than an eighth of the
       kept samples must be other than zero. */
    size_t heard = 0;
    for (size_t i = 0; i < (size_t)channels * WINDOW * TARGETS; ++i) heard += windows[i] != 0;
    CHECK(heard > (size_t)channels * WINDOW * TARGETS / 8, "%s: the song is heard (%zu samples)",
          what, heard);

    /* Seeks in the shuffled order: forward and back. */
    int16_t *got = malloc(sizeof(int16_t) * channels * 2 * BLOCK); /* WINDOW or two blocks */
    int wrong = 0;
    /* A fixed seed again, so that the render lengths are the same in every run. */
    uint64_t seed = 5;
    for (int i = 0; i < TARGETS; ++i) {
        const uint64_t frame = targets[i];
        /* The sorted index of the target. */
        int t = 0;
        while (sorted[t] != frame) ++t;
        /* From 1 to WINDOW frames, so the comparison stays inside the stored window of this
           target. */
        const size_t length = 1 + (size_t)(next_random(&seed) % WINDOW);
        CHECK(ornavel_fc_seek(song, frame) == 0, "%s: seek %llu", what, (unsigned long long)frame);
        /* The position must be the target at once, before anything is rendered from there. */
        CHECK(ornavel_fc_tell(song) == frame, "%s: tell %llu after seek %llu", what,
              (unsigned long long)ornavel_fc_tell(song), (unsigned long long)frame);
        /* In two calls, cut at an odd place. */
        const size_t first = length / 3;
        /* For a length of 1 or 2 the first part is empty, and this call asks for no frames at all. */
        ornavel_fc_render(song, got, first);
        ornavel_fc_render(song, got + first * channels, length - first);
        CHECK(ornavel_fc_tell(song) == frame + length, "%s: tell after rendering", what);
        /* Only a mismatch reaches wrong++, so every one is counted, but just the first five are
           printed in full. The check after the loop gives the total. */
        if (memcmp(got, windows + (size_t)t * WINDOW * channels,
                   sizeof(int16_t) * channels * length) != 0 && wrong++ < 5) {
            CHECK(0, "%s (stereo %d voices %u start %d): %zu frames after a seek to %llu differ "
                     "from the stream from the start",
                  what, c.stereo, c.voices, c.start, length, (unsigned long long)frame);
        }
    }
    CHECK(wrong == 0, "%s: %d seeks of %d differ", what, wrong, TARGETS);
    printf("%s, stereo %d, voices %X, start %d: %d seeks up to frame %llu (pass %llu)\n", what,
           c.stereo, c.voices, c.start, TARGETS, (unsigned long long)sorted[TARGETS - 1],
           (unsigned long long)pass);

    /* After a jump the stream leaves the song's course; a seek comes back. */
    const uint64_t back = targets[17];
    /* targets[17] is the frame before the edge of block 16: 16 * 11025 - 1 = 176399. Its window is
       looked up by value, as in the loop above. */
    int t = 0;
    while (sorted[t] != back) ++t;
    /* Something is rendered first, so that what follows is a jump in the middle of playing and not
       a choice of the start, which is what test_jump covers. */
    ornavel_fc_render(song, got, BLOCK);
    /* The jump goes to the last entry of the range, since an entry outside start and end is
       refused. */
    CHECK(ornavel_fc_jump(song, c.end >= 0 ? c.end : ornavel_fc_entry_count(song) - 1) == 0,
          "%s: jump", what);
    /* Two blocks let the jump take effect, so that the song really has left the reference stream
       before the seek. */
    ornavel_fc_render(song, got, 2 * BLOCK);
    CHECK(ornavel_fc_seek(song, back) == 0, "%s", what);
    ornavel_fc_render(song, got, WINDOW);
    CHECK(memcmp(got, windows + (size_t)t * WINDOW * channels,
                 sizeof(int16_t) * channels * WINDOW) == 0,
          "%s: a seek after a jump", what);
    /* A jump asked for and not yet heard is dropped by a seek. */
    CHECK(ornavel_fc_jump(song, c.start) == 0, "%s", what);
    CHECK(ornavel_fc_seek(song, back) == 0, "%s", what);
    ornavel_fc_render(song, got, WINDOW);
    CHECK(memcmp(got, windows + (size_t)t * WINDOW * channels,
                 sizeof(int16_t) * channels * WINDOW) == 0,
          "%s: a seek drops a pending jump", what);
    /* Once sought, the setters refuse. */
    ornavel_fc *fresh = open_or_fail(module, size, what);
    /* No render comes before this seek: the seek alone must be enough to close the setters. */
    CHECK(ornavel_fc_seek(fresh, 5) == 0, "%s", what);
    CHECK(ornavel_fc_set_stereo(fresh, 50) == -1, "%s: set_stereo after a seek", what);
    /* The refused setter must leave the position where the seek put it. */
    CHECK(ornavel_fc_tell(fresh) == 5, "%s", what);
    ornavel_fc_close(fresh);

    free(got);
    free(chunk);
    free(windows);
    ornavel_fc_close(ref);
    ornavel_fc_close(song);
}

/* Runs check_seeks over the built-in song with settings that differ in channels, voices and range,
   then over three corpus modules in mono and stereo. A missing corpus file is counted and the
   others still run. */
static void test_seek(void)
{
    char path[4096];
    size_t size = 0;
    unsigned char *builtin = read_builtin(&size);
    if (!builtin) return;
    /* In order: mono with all voices; stereo with one voice left out; full separation from entry
       3; no separation with two voices; and mono over entries 8 to 9 only, whose short pass
       repeats many times before the farthest target. */
    const struct config configs[] = {
        {-1, 0xF, 0, -1}, {70, 0xB, 0, -1}, {100, 0xF, 3, -1}, {0, 0x6, 0, -1}, {-1, 0xF, 8, 9}};
    /* 3700 seconds are 163170000 frames. The other cases go to 400 seconds, which is still more
       than five passes of 76.8 seconds. */
    for (size_t i = 0; i < sizeof configs / sizeof configs[0]; ++i) {
        /* Past an hour for the first, some minutes for the others. */
        check_seeks(builtin, size, "built-in", configs[i], i == 0 ? 3700 : 400);
    }
    free(builtin);
    const char *others[] = {"hazards13.fc", "small14.fc", "programs13.fc"};
    for (size_t i = 0; i < sizeof others / sizeof others[0]; ++i) {
        snprintf(path, sizeof path, "%s/fuzz/corpus/module/%s", source_dir, others[i]);
        unsigned char *m = read_file(path, &size);
        CHECK(m != NULL, "%s", path);
        if (!m) continue;
        const struct config mono = {-1, 0xF, 0, -1}, stereo = {30, 0xD, 0, -1};
        check_seeks(m, size, others[i], mono, 120);
        check_seeks(m, size, others[i], stereo, 120);
        free(m);
    }
    CHECK(ornavel_fc_seek(NULL, 10) == -1, "a NULL song");
    CHECK(ornavel_fc_tell(NULL) == 0, "a NULL song");
}

/* ------------------------------------------------------------ float --- */

static void test_float(void)
{
    size_t size = 0;
    unsigned char *builtin = read_builtin(&size);
    if (!builtin) return;
    /* Mono and stereo, because the second render_float call has to be offset by the number of
       channels. */
    const int stereo[] = {-1, 70};
    for (int s = 0; s < 2; ++s) {
        ornavel_fc *a = open_or_fail(builtin, size, "built-in");
        ornavel_fc *b = open_or_fail(builtin, size, "built-in");
        ornavel_fc_set_stereo(a, stereo[s]);
        ornavel_fc_set_stereo(b, stereo[s]);
        const int channels = stereo[s] < 0 ? 1 : 2;
        /* 33092 frames: the 17 extra ones make the stream end in the middle of a block. */
        enum { N = 3 * BLOCK + 17 };
        int16_t *ints = malloc(sizeof(int16_t) * channels * N);
        float *floats = malloc(sizeof(float) * channels * N);
        CHECK(ornavel_fc_render(a, ints, N) == N, "render");
        /* Cut differently: the stream is the same. */
        CHECK(ornavel_fc_render_float(b, floats, 1000) == 1000, "render_float");
        /* Goes on from frame 1000. The pointer moves by samples, so in stereo it moves by 2000. */
        CHECK(ornavel_fc_render_float(b, floats + 1000 * channels, N - 1000) == N - 1000,
              "render_float");
        int wrong = 0, loud = 0;
        for (size_t i = 0; i < (size_t)N * channels; ++i) {
            /* Compared without a tolerance: a 16-bit value fits exactly in a float, and dividing
               by a power of two loses nothing. */
            if (floats[i] != (float)ints[i] / 32768.0f) ++wrong;
            if (ints[i] != 0) ++loud;
            /* The range is closed below and open above: -32768 gives -1, while 32767 gives 32767 /
               32768, just under 1. */
            if (floats[i] < -1.0f || floats[i] >= 1.0f) ++wrong;
        }
        CHECK(wrong == 0, "%d float samples are not the 16-bit ones / 32768", wrong);
        /* Guards against two silent streams that agree. */
        CHECK(loud > N / 2, "the song is heard");
        CHECK(ornavel_fc_tell(b) == N, "tell after render_float");
        CHECK(ornavel_fc_render_float(b, NULL, 5) == 0, "NULL out");
        CHECK(ornavel_fc_render_float(NULL, floats, 5) == 0, "NULL song");
        free(ints);
        free(floats);
        ornavel_fc_close(a);
        ornavel_fc_close(b);
    }
    /* Exactness of the scale at the ends: -32768 is -1, 16384 is 0.5. */
    CHECK((float)-32768 / 32768.0f == -1.0f, "scale");
    free(builtin);
}

/* --------------------------------------------------------- refusals --- */

struct refusal {
    /* More than a label: refusal_module chooses the change to the module by this string, in places
       by a part of it such as "v14" or "past the end". A renamed case must be renamed there too,
       or its module is built differently. */
    const char *what;
    int code;
    /* Compared in full, so the numbers here follow from the offsets and sizes that refusal_module
       writes. Changing one side means working out the other anew. */
    const char *words;  /* exactly */
};

/* Each row is run by test_refusals through both open calls and probe. The code tells bytes that
   are missing (CUT) from values that cannot be right in a file of any length (LAYOUT). */
static const struct refusal refusals[] = {
    {"three bytes", ORNAVEL_FC_ERROR_NOT_A_MODULE, "3 bytes, too short for a module"},
    {"no bytes", ORNAVEL_FC_ERROR_NOT_A_MODULE, "0 bytes, too short for a module"},
    {"null data", ORNAVEL_FC_ERROR_ARGUMENT, "0 bytes, too short for a module"},
    {"riff", ORNAVEL_FC_ERROR_NOT_A_MODULE,
     "not a Future Composer module (magic \"RIFF\", not \"SMOD\" or \"FC14\")"},
    {"control bytes", ORNAVEL_FC_ERROR_NOT_A_MODULE,
     "not a Future Composer module (magic \"?MOD\", not \"SMOD\" or \"FC14\")"},
    {"short header", ORNAVEL_FC_ERROR_CUT,
     "the 99-byte module is shorter than its 100-byte header"},
    {"short 1.4 header", ORNAVEL_FC_ERROR_CUT,
     "the 179-byte module is shorter than its 180-byte header"},
    {"patterns past the end", ORNAVEL_FC_ERROR_CUT,
     "pattern data at offset 1234 (640 bytes) ends past the end of the 1000-byte module"},
    {"patterns before the start", ORNAVEL_FC_ERROR_LAYOUT,
     "pattern data at offset -8 (64 bytes) begins before the start of the module"},
    {"frequency sequences past the end", ORNAVEL_FC_ERROR_CUT,
     "frequency sequences at offset 990 (64 bytes) ends past the end of the 1000-byte module"},
    {"volume sequences past the end", ORNAVEL_FC_ERROR_CUT,
     "volume sequences at offset 241 (1280 bytes) ends past the end of the 1000-byte module"},
    {"sequence past the end", ORNAVEL_FC_ERROR_CUT,
     "sequence at offset 100 (910 bytes) ends past the end of the 1000-byte module"},
    {"sample offset past the end", ORNAVEL_FC_ERROR_CUT,
     "sample data at offset 995 (8 bytes) ends past the end of the 1000-byte module"},
    {"sample past the end", ORNAVEL_FC_ERROR_CUT,
     "sample data at offset 305 (8 bytes) ends past the end of the 312-byte module"},
    {"negative 1.3 pattern count", ORNAVEL_FC_ERROR_CUT,
     "pattern data at offset 113 (16320 bytes) ends past the end of the 1000-byte module"},
    {"v13 samples over 80576", ORNAVEL_FC_ERROR_LAYOUT,
     "samples take 80586 bytes, more than the 80576 that fit beside the built-in waveforms"},
    {"v14 waveforms past the end", ORNAVEL_FC_ERROR_CUT,
     "waveform data at offset 395 (32 bytes) ends past the end of the 425-byte module"},
    {"v14 300 entries", ORNAVEL_FC_ERROR_LAYOUT,
     "sequence of 300 entries is more than the 256 the player holds"},
    {"v14 negative sequence size", ORNAVEL_FC_ERROR_LAYOUT, "sequence size -13 is negative"},
    {"one byte too large", ORNAVEL_FC_ERROR_TOO_LARGE,
     "1449205 bytes: larger than any module file (at most 1449204 bytes)"},
    {"too large, no magic", ORNAVEL_FC_ERROR_TOO_LARGE,
     "1449300 bytes: larger than any module file (at most 1449204 bytes)"},
};

/* The module of a case; *data NULL for "null data". */
static void refusal_module(const char *what, struct bytes *m)
{
    /* Claims five bytes without giving any. The code must blame the argument, while the words
       still speak of 0 bytes. */
    if (!strcmp(what, "null data")) {
        m->data = NULL;
        m->size = 5;
        return;
    }
    /* Decides both the header size and which changes apply further down; the cases for 1.3 get the
       module with the 100-byte header. */
    const int v14 = !strncmp(what, "v14", 3) || !strcmp(what, "short 1.4 header");
    small_module(m, v14);
    /* Only the size handed to the library shrinks. The buffer keeps its contents, so the magic is
       still there behind the three bytes and must not be used. */
    if (!strcmp(what, "three bytes")) m->size = 3;
    if (!strcmp(what, "no bytes")) m->size = 0;
    if (!strcmp(what, "riff")) memcpy(m->data, "RIFF", 4);
    /* The message shows this unprintable byte as "?". */
    if (!strcmp(what, "control bytes")) m->data[0] = 0x01;
    if (!strcmp(what, "short header")) m->size = 99;
    if (!strcmp(what, "short 1.4 header")) m->size = 179;
    /* Leaves 312 bytes, one fewer than the 305 + 8 = 313 that the sample needs. */
    if (!strcmp(what, "sample past the end")) m->size -= 3;
    /* 40287 words are 80574 bytes; with 2 more for this sample and the 10 before it the sum is
       80586, ten over the limit. The small file holds nowhere near that much, so the expected
       LAYOUT code also fixes that the limit is reported before the missing bytes. */
    if (!strcmp(what, "v13 samples over 80576")) {
        /* Sample 1 of 40287 words: 10 + 80576 bytes by the layout rule. */
        put16(m->data + 40 + 6 + 0, 40287);
        put16(m->data + 40 + 6 + 4, 1);
    }
    if (!strcmp(what, "v14 waveforms past the end")) {
        m->data[100] = 16;  /* waveform 0: 16 words at 395, in a 425-byte module */
        /* The waveform would end at 395 + 32 = 427, two bytes after the end. */
        bytes_resize(m, 425);
    }
    /* An entry takes 13 bytes, so this is a sequence of 3900 bytes. */
    if (!strcmp(what, "v14 300 entries")) put32(m->data + 4, 13 * 300);
    /* A whole entry's size with the sign turned, so that the sign is the only thing wrong with it. */
    if (!strcmp(what, "v14 negative sequence size")) put32(m->data + 4, (uint32_t)-13);
    if (!strcmp(what, "one byte too large")) bytes_resize(m, ORNAVEL_FC_MAX_FILE_SIZE + 1);
    if (!strcmp(what, "too large, no magic")) {
        /* 1449300 bytes without a known magic: the expected code is TOO_LARGE, so the size is
           judged before the magic. */
        bytes_resize(m, ORNAVEL_FC_MAX_FILE_SIZE + 96);
        memcpy(m->data, "RIFF", 4);
    }
    /* Picks by words in the name the cases that need a module of exactly 1000 bytes, the length
       their messages quote. */
    const int padded = strstr(what, "past the end") || strstr(what, "before") ||
                       strstr(what, "pattern count");
    /* "sample past the end" and the 1.4 waveform case match the words too, but they have set their
       own length already and must keep it. */
    if (!padded || !strcmp(what, "sample past the end") || v14) return;
    bytes_resize(m, 1000);
    if (!strcmp(what, "patterns past the end")) {
        /* The patterns begin after the end already, so their length does not matter here. */
        put32(m->data + 8, 1234);
        put32(m->data + 12, 640);
    }
    /* The 32-bit field holds the two's complement of -8, and the message must show it as a signed
       offset. */
    if (!strcmp(what, "patterns before the start")) put32(m->data + 8, (uint32_t)-8);
    /* 990 + 64 = 1054, past the 1000 bytes. */
    if (!strcmp(what, "frequency sequences past the end")) put32(m->data + 16, 990);
    /* Twenty sequences of 64 bytes are 1280, and from offset 241 they would end at 1521. */
    if (!strcmp(what, "volume sequences past the end")) put32(m->data + 28, 64 * 20);
    /* Seventy entries are 910 bytes, which from offset 100 end at 1010. */
    if (!strcmp(what, "sequence past the end")) put32(m->data + 4, 13 * 70);
    /* 995 + 8 = 1003, three bytes too far. */
    if (!strcmp(what, "sample offset past the end")) put32(m->data + 32, 995);
    /* Minus one pattern of 64 bytes. The expected message counts it as 255 patterns, 255 * 64 =
       16320 bytes, which run past the end. */
    if (!strcmp(what, "negative 1.3 pattern count")) put32(m->data + 12, (uint32_t)-64);
}

/* For each case open2 must give the right code and words, open the same words, and probe must
   never answer 2. After the table come the edges: a short word buffer, the largest file that
   opens, and the texts of the codes. */
static void test_refusals(void)
{
    for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; ++i) {
        const struct refusal *r = &refusals[i];
        struct bytes m = {NULL, 0};
        refusal_module(r->what, &m);
        char why[256], words[256];
        /* If open2 left the code unwritten, the comparison below would show -7. */
        int code = -7;
        ornavel_fc *song = ornavel_fc_open2(m.data, m.size, &code, why, sizeof why);
        CHECK(song == NULL, "%s: opened", r->what);
        CHECK(code == r->code, "%s: code %d, not %d", r->what, code, r->code);
        CHECK(!strcmp(why, r->words), "%s: '%s', not '%s'", r->what, why, r->words);
        ornavel_fc *plain = ornavel_fc_open(m.data, m.size, words, sizeof words);
        CHECK(plain == NULL, "%s: opened", r->what);
        CHECK(!strcmp(why, words), "%s: open2 '%s', open '%s'", r->what, why, words);
        /* Without a place for the code or the words. */
        CHECK(ornavel_fc_open2(m.data, m.size, NULL, NULL, 0) == NULL, "%s", r->what);
        /* probe of the whole: 0 without the magic, else 1. */
        const int magic = m.data && m.size >= 4 &&
                          (!memcmp(m.data, "SMOD", 4) || !memcmp(m.data, "FC14", 4));
        const int probed = ornavel_fc_probe(m.data, m.size, m.size);
        /* A refused module never gets 2. Probe goes by the magic first, so the oversized file that
           begins with "RIFF" gives 0 here although open calls it too large. */
        CHECK(probed == (magic ? 1 : 0), "%s: probe %d", r->what, probed);
        const char *text = ornavel_fc_strerror(code);
        CHECK(text != NULL && text[0] != '\0', "%s: strerror", r->what);
        free(m.data);
    }
    /* The words are cut to the room given, and end in a NUL. */
    struct bytes m;
    small_module(&m, 0);
    memcpy(m.data, "RIFF", 4);
    /* Room for seven characters and the NUL, so the words stop inside "Future". */
    char tiny[8];
    int code = 0;
    CHECK(ornavel_fc_open2(m.data, m.size, &code, tiny, sizeof tiny) == NULL, "riff");
    CHECK(!strcmp(tiny, "not a F"), "cut words '%s'", tiny);
    free(m.data);
    /* The largest file there is opens; the small module is fine. */
    small_module(&m, 0);
    /* The limit itself is still allowed, and the bytes added after the module's data do not make
       it invalid. */
    bytes_resize(&m, ORNAVEL_FC_MAX_FILE_SIZE);
    /* Filled beforehand, as the code is below, to show that a successful open writes both: an
       empty string and ORNAVEL_FC_OK. */
    char why[256] = "untouched";
    code = -1;
    ornavel_fc *song = ornavel_fc_open2(m.data, m.size, &code, why, sizeof why);
    CHECK(song != NULL && code == ORNAVEL_FC_OK && why[0] == '\0', "the largest file: %s", why);
    CHECK(ornavel_fc_probe(m.data, m.size, m.size) == 2, "probe of the largest file");
    ornavel_fc_close(song);
    free(m.data);
    /* Each code has words of its own. */
    const int codes[] = {ORNAVEL_FC_OK, ORNAVEL_FC_ERROR_NOT_A_MODULE, ORNAVEL_FC_ERROR_CUT,
                         ORNAVEL_FC_ERROR_TOO_LARGE, ORNAVEL_FC_ERROR_LAYOUT,
                         ORNAVEL_FC_ERROR_NO_MEMORY, ORNAVEL_FC_ERROR_ARGUMENT};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        /* Only earlier codes are compared, so each pair is tested once and no code is compared
           with itself. */
        for (size_t j = 0; j < i; ++j) {
            CHECK(strcmp(ornavel_fc_strerror(codes[i]), ornavel_fc_strerror(codes[j])) != 0,
                  "codes %d and %d share words", codes[i], codes[j]);
        }
        CHECK(strcmp(ornavel_fc_strerror(codes[i]), "unknown error") != 0, "code %d", codes[i]);
    }
    CHECK(!strcmp(ornavel_fc_strerror(7), "unknown error"), "7");
    CHECK(!strcmp(ornavel_fc_strerror(-1), "unknown error"), "-1");
    CHECK(!strcmp(ornavel_fc_strerror(ORNAVEL_FC_ERROR_CUT), "cut"), "'%s'",
          ornavel_fc_strerror(ORNAVEL_FC_ERROR_CUT));
}

/* ------------------------------------------------------------ probe --- */

static int opens(const unsigned char *data, size_t size)
{
    /* Also shows that open takes no place for the words. When it refuses, the close that follows
       is called with NULL. */
    ornavel_fc *song = ornavel_fc_open(data, size, NULL, 0);
    ornavel_fc_close(song);
    return song != NULL;
}

/* probe against open on one file: whole, and with only its head. */
static void probe_file(const unsigned char *data, size_t size, const char *what, int *modules)
{
    /* The rule that ties probe to open: 2 exactly when open succeeds. A refused file may give 0 or
       1, depending on its magic. */
    const int whole = ornavel_fc_probe(data, size, size);
    const int open = opens(data, size);
    CHECK((whole == 2) == open, "%s (%zu bytes): probe %d, open %s", what, size, whole,
          open ? "succeeds" : "refuses");
    /* Counts files that open. The caller gives a throwaway counter for changed copies. */
    if (open) ++*modules;
    /* The header is all probe reads: a head that holds it tells as much. */
    const size_t header = size >= 4 && !memcmp(data, "FC14", 4) ? 180 : 100;
    if (size >= header) {
        /* Only the header's bytes are passed, but with the true file size, and the answer must be
           the same as for the whole file. */
        const int head = ornavel_fc_probe(data, header, size);
        CHECK(head == whole, "%s: probe of the %zu-byte head %d, of the whole %d", what, header,
              head, whole);
    }
    /* A shorter head: the magic alone, as far as it shows. */
    if (size >= 4 && whole != 0) {
        const int four = ornavel_fc_probe(data, 4, size);
        /* With four bytes probe can weigh nothing but the magic and the file size, so it gives 2
           even for a file that the header shows to be broken. This holds up to the size limit;
           above it the magic alone gives 1, as test_probe checks. */
        CHECK(four == (size < header ? 1 : 2), "%s: probe of the magic %d", what, four);
    }
    /* A file without the magic stays at 0 when only its first bytes are given, also when it has
       fewer than four. */
    if (whole == 0) CHECK(ornavel_fc_probe(data, size < 4 ? size : 4, size) == 0, "%s", what);
}

/* Adds to both counters rather than setting them, so that test_probe can sum over two folders.
   Besides each file itself it checks 60 changed copies, for which only the agreement of probe and
   open matters. */
static void probe_folder(const char *folder, int *files, int *modules)
{
    DIR *dir = opendir(folder);
    CHECK(dir != NULL, "%s", folder);
    if (!dir) return;
    struct dirent *e;
    while ((e = readdir(dir)) != NULL) {
        /* Passes over "." and ".." and hidden files. */
        if (e->d_name[0] == '.') continue;
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
        size_t size = 0;
        unsigned char *data = read_file(path, &size);
        if (!data) continue;
        ++*files;
        probe_file(data, size, path, modules);
        /* Cuts and changed bytes of it. */
        uint64_t seed = size;
        unsigned char *copy = malloc(size + 1);
        /* Copies 0 to 29 are cut to a random length, 30 to 44 get three bytes changed among the
           first 40, where the magic and the block sizes and offsets are, and 45 to 59 get them
           changed anywhere. The seed is the file's size, so a failing change number can be run
           again. */
        for (int k = 0; k < 60; ++k) {
            size_t n = size;
            /* Starts from the unchanged file each time, so the changes do not add up from one copy
               to the next. */
            memcpy(copy, data, size);
            if (k < 30) {
                n = (size_t)(next_random(&seed) % (size + 1));
            } else {
                for (int j = 0; j < 3; ++j) {
                    const size_t at = (size_t)(next_random(&seed) % (k < 45 ? 40 : size));
                    copy[at] = (unsigned char)next_random(&seed);
                }
            }
            /* Longer than path, to leave room for the change number. */
            char name[4200];
            snprintf(name, sizeof name, "%s, change %d", path, k);
            /* Changed copies that still open must not count towards the minimum of real modules in
               test_probe. */
            int ignored = 0;
            probe_file(copy, n, name, &ignored);
        }
        free(copy);
        free(data);
    }
    closedir(dir);
}

static void test_probe(void)
{
    char folder[4096];
    int files = 0, modules = 0;
    snprintf(folder, sizeof folder, "%s/fuzz/corpus/module", source_dir);
    probe_folder(folder, &files, &modules);
    snprintf(folder, sizeof folder, "%s/fuzz/regressions/module", source_dir);
    probe_folder(folder, &files, &modules);
    /* An empty or misplaced folder would otherwise pass without a single comparison. */
    CHECK(files >= 15 && modules >= 10, "%d files, %d modules", files, modules);

    struct bytes m;
    small_module(&m, 0);
    /* Not a module: no magic, fewer than four bytes, NULL. */
    CHECK(ornavel_fc_probe("RIFF", 4, 1000) == 0, "RIFF");
    CHECK(ornavel_fc_probe("SMO", 3, 3) == 0, "three bytes");
    CHECK(ornavel_fc_probe(NULL, 0, 1000) == 0, "NULL");
    /* The magic and a size that no module has. */
    CHECK(ornavel_fc_probe(m.data, 4, ORNAVEL_FC_MAX_FILE_SIZE + 1) == 1, "too large");
    /* 2 to the 40th does not fit in 32 bits; a size cut down to them would be 0 and look like a
       different case. */
    CHECK(ornavel_fc_probe(m.data, m.size, (uint64_t)1 << 40) == 1, "far too large");
    CHECK(ornavel_fc_probe(m.data, 4, 99) == 1, "shorter than the header");
    CHECK(ornavel_fc_probe(m.data, 4, 4) == 1, "the magic alone as the whole file");
    /* One byte more than in the 99-byte case above: a file as long as the header is enough for 2
       when only the magic is seen. */
    CHECK(ornavel_fc_probe(m.data, 4, 100) == 2, "the magic of a file as long as the header");
    CHECK(ornavel_fc_probe(m.data, 4, 0) == 1, "a file size below the head's is the head's");
    /* The whole header of a cut file: the blocks are checked against the file size. */
    CHECK(ornavel_fc_probe(m.data, 100, m.size) == 2, "the header of the whole");
    /* The same three bytes missing as in "sample past the end", noticed here from the header and
       the file size alone. */
    CHECK(ornavel_fc_probe(m.data, 100, m.size - 3) == 1, "the header of a cut file");
    CHECK(ornavel_fc_probe(m.data, m.size, m.size + 500) == 2, "data after the module");
    free(m.data);
}

/* ------------------------------------------------------------ names --- */

/* fctool info's names of a file: lines "  KIND N   'NAME'" after "names:". */
static void test_names_of(const char *path)
{
    /* Checks both ways: every name that fctool prints must be the library's, and the library must
       not have more names than fctool printed. */
    size_t size = 0;
    unsigned char *data = read_file(path, &size);
    CHECK(data != NULL, "%s", path);
    if (!data) return;
    ornavel_fc *song = open_or_fail(data, size, path);
    /* The bytes go before the song is used, so everything below also relies on open having kept
       what it needs. */
    free(data);
    if (!song) return;
    char command[8400];
    snprintf(command, sizeof command, "'%s' info '%s'", fctool, path);
    FILE *info = popen(command, "r");
    CHECK(info != NULL, "%s", command);
    if (!info) return;
    char line[2048];
    /* in_names is set by the line "names:" and cleared by the first line that is not indented;
       version stays 0 if neither version line turns up, and then the format check at the end
       fails. */
    int listed = 0, in_names = 0, version = 0;
    while (fgets(line, sizeof line, info)) {
        line[strcspn(line, "\n")] = '\0';
        /* The 32 characters compared end just after "1.3", so anything that follows on the line is
           ignored. */
        if (!strncmp(line, "version:     Future Composer 1.3", 32)) version = 13;
        if (!strncmp(line, "version:     Future Composer 1.4", 32)) version = 14;
        if (!strncmp(line, "names:", 6)) {
            in_names = 1;
            continue;
        }
        if (!in_names) continue;
        if (strncmp(line, "  ", 2) != 0) {
            in_names = 0;
            continue;
        }
        /* offset turns fctool's number into the library's: waveforms come after the ten sample
           slots, so waveform 3 is sound 13. */
        static const struct {
            const char *word;
            int kind, offset;
        } kinds[] = {{"pattern ", ORNAVEL_FC_PATTERN, 0},
                     {"frequency sequence ", ORNAVEL_FC_FREQUENCY_SEQUENCE, 0},
                     {"volume sequence ", ORNAVEL_FC_VOLUME_SEQUENCE, 0},
                     {"sample ", ORNAVEL_FC_SAMPLE, 0},
                     {"waveform ", ORNAVEL_FC_SAMPLE, 10}};
        for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
            const size_t w = strlen(kinds[k].word);
            if (strncmp(line + 2, kinds[k].word, w) != 0) continue;
            const int number = atoi(line + 2 + w);
            /* The first and the last quote on the line, so that a name which itself contains
               quotes is read whole. */
            const char *open = strchr(line, '\'');
            const char *close = strrchr(line, '\'');
            CHECK(open && close > open, "%s: '%s'", path, line);
            /* Tested again because CHECK goes on after a failure, and a missing quote would give a
               wrong length below. */
            if (!open || close <= open) break;
            char shown[1024];
            snprintf(shown, sizeof shown, "%.*s", (int)(close - open - 1), open + 1);
            const char *name = ornavel_fc_name(song, kinds[k].kind, number + kinds[k].offset);
            CHECK(name && !strcmp(name, shown), "%s: %s%d is '%s', fctool info says '%s'", path,
                  kinds[k].word, number, name ? name : "(NULL)", shown);
            ++listed;
            break;
        }
    }
    pclose(info);
    /* Nothing beyond what info lists. */
    int named = 0;
    for (int kind = 0; kind < 4; ++kind) {
        /* Runs from one below the first index to 256, so that a name given for an index out of
           range would be counted too. */
        for (int i = -1; i <= 256; ++i) {
            const char *name = ornavel_fc_name(song, kind, i);
            if (!name) continue;
            ++named;
            for (const char *c = name; *c; ++c) {
                CHECK(*c >= 0x20 && *c < 0x7F, "%s: a name with byte %d", path, *c);
            }
        }
    }
    /* Every listed name was compared above, so equal counts leave no room for one that fctool does
       not show. */
    CHECK(named == listed, "%s: %d names, fctool info lists %d", path, named, listed);
    CHECK(ornavel_fc_name(song, 4, 0) == NULL && ornavel_fc_name(song, -1, 0) == NULL, "%s", path);
    CHECK(ornavel_fc_format(song) == version, "%s: format %d, info says %d", path,
          ornavel_fc_format(song), version);
    ornavel_fc_close(song);
}

/* First compares the library with fctool over several modules, then checks names and counts
   against numbers written out here, so that a mistake shared by library and tool would still show. */
static void test_names(void)
{
    const char *files[] = {"names13-named.fc", "hostilenames13-named.fc", "small14-named.fc",
                           "hazards13-named.fc", "small13.fc", "cut14-named.fc", "builtin.fc"};
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/fuzz/corpus/module/%s", source_dir, files[i]);
        test_names_of(path);
    }
    /* By hand: names13-named.fc (fuzz/seeds/names13.fcs). */
    char path[4096];
    snprintf(path, sizeof path, "%s/fuzz/corpus/module/names13-named.fc", source_dir);
    size_t size = 0;
    unsigned char *data = read_file(path, &size);
    /* A missing file is already counted by test_names_of, which has this same file first in its
       list. */
    ornavel_fc *song = data ? open_or_fail(data, size, path) : NULL;
    free(data);
    if (song) {
        const char *p1 = ornavel_fc_name(song, ORNAVEL_FC_PATTERN, 1);
        const char *v0 = ornavel_fc_name(song, ORNAVEL_FC_VOLUME_SEQUENCE, 0);
        const char *s1 = ornavel_fc_name(song, ORNAVEL_FC_SAMPLE, 1);
        CHECK(p1 && !strcmp(p1, "bass"), "pattern 1");
        CHECK(v0 && !strcmp(v0, "lead"), "volume sequence 0");
        CHECK(s1 && !strcmp(s1, "hat"), "sample 1");
        CHECK(ornavel_fc_name(song, ORNAVEL_FC_SAMPLE, 2) == NULL, "sample 2");
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_PATTERN) == 2, "patterns");
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_FREQUENCY_SEQUENCE) == 2, "frequency sequences");
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_VOLUME_SEQUENCE) == 2, "volume sequences");
        /* Counts slots and not names: the slot of sample 2 is included although it has no name. */
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_SAMPLE) == 10, "1.3: the ten sample slots");
        CHECK(ornavel_fc_count(song, 4) == 0, "another kind");
        ornavel_fc_close(song);
    }
    /* The built-in music: 20 entries, 35 patterns, 15 + 17 sequences (fctool info). */
    snprintf(path, sizeof path, "%s/src/assets/built/module.fc", source_dir);
    data = read_file(path, &size);
    song = data ? open_or_fail(data, size, path) : NULL;
    free(data);
    if (song) {
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_PATTERN) == 35, "patterns");
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_FREQUENCY_SEQUENCE) == 15, "frequency");
        CHECK(ornavel_fc_count(song, ORNAVEL_FC_VOLUME_SEQUENCE) == 17, "volume");
        CHECK(ornavel_fc_format(song) == 13, "format");
        ornavel_fc_close(song);
    }
    /* A 1.4 module: the ten slots and its 80 waveforms. */
    struct bytes m;
    small_module(&m, 1);
    song = open_or_fail(m.data, m.size, "small 1.4");
    CHECK(ornavel_fc_format(song) == 14, "1.4");
    /* Ten sample slots and 80 waveforms, counted as one kind. */
    CHECK(ornavel_fc_count(song, ORNAVEL_FC_SAMPLE) == 90, "1.4 sounds");
    CHECK(ornavel_fc_name(song, ORNAVEL_FC_PATTERN, 0) == NULL, "no names block");
    ornavel_fc_close(song);
    free(m.data);
    CHECK(ornavel_fc_format(NULL) == 0 && ornavel_fc_count(NULL, 0) == 0 &&
              ornavel_fc_name(NULL, 0, 0) == NULL,
          "a NULL song");
}

/* ----------------------------------------------------------- passes --- */

static double seconds_since(const struct timespec *start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    /* The nanosecond part can be negative and the sum is still right: from 1.9 s to 3.1 s it is 2
       - 0.8 = 1.2. */
    return (double)(now.tv_sec - start->tv_sec) + (double)(now.tv_nsec - start->tv_nsec) / 1e9;
}

static void test_passes(void)
{
    struct bytes m;
    long_pass_module(&m);
    /* The numbers below hold for this module only; the size shows a change in its builder before
       they fail for no clear reason. */
    CHECK(m.size == 3815, "the module is %zu bytes", m.size);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    ornavel_fc *song = open_or_fail(m.data, m.size, "253 entries");
    if (!song) return;
    const uint64_t one = ornavel_fc_pass_frames(song);
    const uint64_t two = ornavel_fc_frames_of_passes(song, 2);
    const uint64_t three = ornavel_fc_frames_of_passes(song, 3);
    /* Covers opening as well as the three measurements, so work moved from one to the other is
       still timed. */
    const double took = seconds_since(&start);
    /* A generous bound: walking to the repeat takes about 100 s. */
    CHECK(took < 5.0, "open and two and three passes took %.2f s", took);
    /* One pass lasts 10 052 s; every pass a whole number of rows of 255 ticks. */
    CHECK(one / ORNAVEL_FC_RATE == 10052, "one pass %llu",
          (unsigned long long)one);
    /* A tick is 882 frames, a fiftieth of a second, so a row of 255 ticks is 224910 frames or 5.1
       s. Together with the check on whole seconds above only 1971 rows fit: 443297610 frames. */
    CHECK(one % (255 * 882) == 0, "one pass in whole rows");
    /* The second pass is measured by itself, as the difference, and need not be as long as the
       first. */
    CHECK(two > one && two - one >= 10000ull * ORNAVEL_FC_RATE && (two - one) % (255 * 882) == 0,
          "two passes %llu", (unsigned long long)two);
    CHECK(three > two && (three - two) % (255 * 882) == 0, "three passes");
    CHECK(ornavel_fc_frames_of_passes(song, 1) == one, "1");
    CHECK(ornavel_fc_frames_of_passes(song, 0) == 0, "0");
    ornavel_fc_close(song);
    free(m.data);
}

/*
 * fctool render --loops 2 of that module: it measures the passes with the
 * library and refuses at once, two passes lasting more than 3600 s.
 */
static void test_render_refuses(void)
{
    struct bytes m;
    long_pass_module(&m);
    /* The directory given by the environment if there is one, else /tmp. */
    const char *tmp = getenv("TEST_TMPDIR");
    char module[4096], out[4096], err[4096], command[16384];
    snprintf(module, sizeof module, "%s/long-pass13.fc", tmp ? tmp : "/tmp");
    snprintf(out, sizeof out, "%s/long-pass13.wav", tmp ? tmp : "/tmp");
    snprintf(err, sizeof err, "%s/long-pass13.txt", tmp ? tmp : "/tmp");
    FILE *f = fopen(module, "wb");
    /* The condition does the work: it writes the module and closes it. The result of fclose counts
       because buffered bytes may fail to be written only then, and fctool is to read a complete
       file. */
    CHECK(f && fwrite(m.data, 1, m.size, f) == m.size && fclose(f) == 0, "%s", module);
    free(m.data);
    /* A file left by an earlier run would make the last check report output that this run did not
       write. */
    remove(out);
    snprintf(command, sizeof command, "'%s' render '%s' --loops 2 -o '%s' -q 2>'%s'", fctool,
             module, out, err);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int status = system(command);
    const double took = seconds_since(&start);
    /* system returns a wait status and not the exit code, so it is taken apart here. A tool ended
       by a signal fails the check as well. */
    CHECK(status != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 2, "exit status %d", status);
    /* Two passes are more than 20000 seconds of sound; the short bound holds only if fctool
       refuses before rendering them. */
    CHECK(took < 10.0, "fctool render --loops 2 took %.2f s to refuse", took);
    size_t size = 0;
    unsigned char *text = read_file(err, &size);
    CHECK(text != NULL, "%s", err);
    if (text) {
        char expected[8192];
        snprintf(expected, sizeof expected,
                 "fctool render: %s: 2 passes of the song last more than 3600 seconds; give "
                 "--seconds\n",
                 module);
        /* Length and bytes are both compared, since the text read from the file has no NUL at its
           end. Any further line on stderr fails the test. */
        CHECK(size == strlen(expected) && !memcmp(text, expected, size), "stderr '%.*s'",
              (int)size, (const char *)text);
        free(text);
    }
    FILE *written = fopen(out, "rb");
    CHECK(written == NULL, "%s was written", out);
    if (written) fclose(written);
}

/* ---------------------------------------------------------- version --- */

/* The header's macros, the library's string and the project's version. */
static void test_version(void)
{
    char macros[64];
    snprintf(macros, sizeof macros, "%d.%d.%d", ORNAVEL_FC_VERSION_MAJOR, ORNAVEL_FC_VERSION_MINOR,
             ORNAVEL_FC_VERSION_PATCH);
    CHECK(!strcmp(macros, ornavel_fc_version()), "header %s, library %s", macros,
          ornavel_fc_version());
    CHECK(!strcmp(macros, ORNAVEL_VERSION), "header %s, project %s", macros, ORNAVEL_VERSION);
    /* Later minor versions pass as well; a change of the major number does not. */
    CHECK(ORNAVEL_FC_VERSION_MAJOR == 0 && ORNAVEL_FC_VERSION_MINOR >= 2, "the 0.2 calls");
    /* The messages in the table of refusals spell this number out, so a new limit means new words
       there. */
    CHECK(ORNAVEL_FC_MAX_FILE_SIZE == 1449204, "the file-size limit");
}

/* -------------------------------------------------------------- end --- */

/*
 * The built-in song: entries of 32 rows at speed 6 (192 ticks, 169 344
 * frames) each. Entries 8..9 over and over: passes of 338 688 frames, and
 * the first pass is that of the song from entry 8.
 */
static void test_end(void)
{
    size_t size = 0;
    unsigned char *data = read_builtin(&size);
    if (!data) return;
    ornavel_fc *part = open_or_fail(data, size, "built-in");
    ornavel_fc *from8 = open_or_fail(data, size, "built-in");
    /* The order of the setters does not matter; each refuses the other's contradiction. */
    CHECK(ornavel_fc_set_end(part, 9) == 0, "set_end(9)");
    /* The entry exists, but it lies after the end set above. The refusal must change nothing, as
       the pass of two entries below shows. */
    CHECK(ornavel_fc_set_start(part, 10) == -1, "set_start after the end");
    CHECK(ornavel_fc_set_start(part, 8) == 0, "set_start(8)");
    CHECK(ornavel_fc_set_end(part, 7) == -1, "set_end before the start");
    /* The song has 20 entries, 0 to 19. */
    CHECK(ornavel_fc_set_end(part, 20) == -1, "set_end past the last entry");
    /* -1 is the only negative value with a meaning, no end. */
    CHECK(ornavel_fc_set_end(part, -2) == -1, "set_end(-2)");
    CHECK(ornavel_fc_set_start(from8, 8) == 0, "set_start(8)");
    CHECK(ornavel_fc_pass_frames(part) == 338688, "a pass of entries 8..9: %llu",
          (unsigned long long)ornavel_fc_pass_frames(part));
    CHECK(ornavel_fc_frames_of_passes(part, 3) == 3 * 338688ull, "three passes: %llu",
          (unsigned long long)ornavel_fc_frames_of_passes(part, 3));
    /* 338688000000 frames do not fit in 32 bits, so this needs a 64-bit count. */
    CHECK(ornavel_fc_frames_of_passes(part, 1000000) == 1000000ull * 338688, "a million passes");
    /* Entries 8 to 19. With no end set the pass runs to the end of the song. */
    CHECK(ornavel_fc_pass_frames(from8) == 12 * 169344ull, "from entry 8: 12 entries");
    enum { PASS = 338688, N = 3 * PASS + 5000 };
    /* set_stereo is not called here, so a frame is one sample and the buffers can be counted in
       frames. */
    int16_t *a = malloc(sizeof(int16_t) * N), *b = malloc(sizeof(int16_t) * PASS);
    /* Block by block: the entry never leaves 8..9, and it wraps once a pass. */
    int outside = 0;
    /* The position is read after every block. entry starts at -1, so a call that wrote nothing
       would count as outside. */
    for (size_t done = 0; done < N;) {
        const size_t n = N - done < BLOCK ? N - done : BLOCK;
        ornavel_fc_render(part, a + done, n);
        int entry = -1;
        ornavel_fc_position(part, &entry, NULL, NULL);
        if (entry < 8 || entry > 9) ++outside;
        done += n;
    }
    CHECK(outside == 0, "%d blocks outside entries 8..9", outside);
    /* The stream ends 5000 frames into the fourth pass, when three have been completed. */
    CHECK(ornavel_fc_loops(part) == 3, "loops %llu", (unsigned long long)ornavel_fc_loops(part));
    /* One pass only: after that this song goes on to entry 10 while the other returns to entry 8. */
    ornavel_fc_render(from8, b, PASS);
    CHECK(memcmp(a, b, sizeof(int16_t) * PASS) == 0, "the first pass is the song from entry 8");
    CHECK(ornavel_fc_set_end(part, -1) == -1, "set_end after render");
    /* Entry 10 exists in the song and is still refused, because jumps are held to the range of
       start and end. */
    CHECK(ornavel_fc_jump(part, 10) == -1 && ornavel_fc_jump(part, 7) == -1, "jump outside");
    CHECK(ornavel_fc_jump(part, 9) == 0, "jump inside");
    /* -1 takes the end away again: the whole song from entry 8. */
    ornavel_fc *undone = open_or_fail(data, size, "built-in");
    CHECK(ornavel_fc_set_start(undone, 8) == 0 && ornavel_fc_set_end(undone, 9) == 0 &&
              ornavel_fc_set_end(undone, -1) == 0,
          "set_end(-1)");
    CHECK(ornavel_fc_pass_frames(undone) == 12 * 169344ull, "no end");
    /* Overwrites the first pass in a; b still holds the song from entry 8. */
    ornavel_fc_render(undone, a, PASS);
    CHECK(memcmp(a, b, sizeof(int16_t) * PASS) == 0, "no end: the song from entry 8");
    CHECK(ornavel_fc_set_end(NULL, 3) == -1, "a NULL song");
    ornavel_fc_close(undone);
    ornavel_fc_close(part);
    ornavel_fc_close(from8);
    free(a);
    free(b);
    free(data);
}

/* ------------------------------------------------------------- jump --- */

static void test_jump(void)
{
    size_t size = 0;
    unsigned char *data = read_builtin(&size);
    if (!data) return;
    ornavel_fc *jumped = open_or_fail(data, size, "built-in");
    ornavel_fc *started = open_or_fail(data, size, "built-in");
    /* The built-in song: entry 10 on is 1 693 440 frames (38.40 s) a pass. */
    CHECK(ornavel_fc_jump(jumped, 10) == 0, "jump");
    /* The second song gets to entry 10 by the setter, and the two must then agree in pass length,
       loops and every sample. */
    CHECK(ornavel_fc_set_start(started, 10) == 0, "set_start");
    /* Ten entries, 10 to 19, of 169344 frames each. A jump before the first render counts as the
       start, so it changes the length of a pass. */
    CHECK(ornavel_fc_pass_frames(jumped) == 1693440, "pass after jump(10): %llu",
          (unsigned long long)ornavel_fc_pass_frames(jumped));
    CHECK(ornavel_fc_pass_frames(started) == 1693440, "pass after set_start(10)");
    int entry = -1, row = -1, speed = -1;
    /* Asked before anything is rendered: the jump must show in the position at once. */
    ornavel_fc_position(jumped, &entry, &row, &speed);
    CHECK(entry == 10 && row == 0, "position after jump(10): entry %d row %d", entry, row);
    /* 55224 frames, ending inside a block. */
    enum { N = 5 * BLOCK + 99 };
    int16_t *a = malloc(sizeof(int16_t) * N), *b = malloc(sizeof(int16_t) * N);
    ornavel_fc_render(jumped, a, N);
    ornavel_fc_render(started, b, N);
    CHECK(memcmp(a, b, sizeof(int16_t) * N) == 0, "jump(10) before the first render is set_start");
    CHECK(ornavel_fc_loops(jumped) == ornavel_fc_loops(started), "loops");
    /* A seek counts from the start it set. */
    CHECK(ornavel_fc_seek(jumped, 777) == 0, "seek");
    ornavel_fc_render(jumped, a, 1000);
    /* Frame 777 counts from entry 10 and not from the beginning of the song, so it is the other
       stream's sample 777. */
    CHECK(memcmp(a, b + 777, sizeof(int16_t) * 1000) == 0, "seek after jump before render");
    /* After the first render a jump is a jump: the setters still refuse. */
    CHECK(ornavel_fc_set_start(jumped, 3) == -1, "set_start after render");
    ornavel_fc *plain = open_or_fail(data, size, "built-in");
    /* All 20 entries: 20 * 169344 frames. */
    CHECK(ornavel_fc_pass_frames(plain) == 3386880, "the whole pass: 76.80 s");
    ornavel_fc_close(plain);
    free(a);
    free(b);
    free(data);
    ornavel_fc_close(jumped);
    ornavel_fc_close(started);
}

/* Runs one section in a process and returns 0 when all its checks held, 1 when some failed, and 2
   for wrong arguments or an unknown section, so that a mistyped name is not taken for a pass. */
int main(int argc, char **argv)
{
    /* All three arguments are required, also by sections that use neither the source folder nor
       fctool. */
    if (argc != 4) {
        fprintf(stderr, "usage: fc_api_test SECTION SOURCE_DIR FCTOOL\n");
        return 2;
    }
    source_dir = argv[2];
    fctool = argv[3];
    static const struct {
        const char *name;
        void (*run)(void);
    } sections[] = {{"seek", test_seek},       {"float", test_float}, {"refusals", test_refusals},
                    {"probe", test_probe},     {"names", test_names}, {"passes", test_passes},
                    {"render", test_render_refuses},
                    {"end", test_end},
                    {"version", test_version},
                    {"jump", test_jump}};
    for (size_t i = 0; i < sizeof sections / sizeof sections[0]; ++i) {
        if (strcmp(argv[1], sections[i].name) != 0) continue;
        sections[i].run();
        if (failures) fprintf(stderr, "fc_api_test %s: %d failures\n", argv[1], failures);
        /* Returns after the first section whose name matches, so getting past the loop means that
           none did. */
        return failures ? 1 : 0;
    }
    fprintf(stderr, "fc_api_test: no section '%s'\n", argv[1]);
    return 2;
}
