/*
 * Modules laid out by hand for the C tests and benchmarks of libornavel-fc:
 * a small 1.3 or 1.4 module, and a module whose sequencer comes back to where
 * it started only after about 100 000 passes of 10 052 s.
 */
#ifndef FC_TEST_MODULES_H
#define FC_TEST_MODULES_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct bytes {
    unsigned char *data;
    size_t size;
};

/* Grows (with zeros) or cuts the bytes. */
static inline void bytes_resize(struct bytes *b, size_t size)
{
    b->data = (unsigned char *)realloc(b->data, size ? size : 1);
    if (size > b->size) memset(b->data + b->size, 0, size - b->size);
    b->size = size;
}

static inline void put16(unsigned char *at, uint32_t v)
{
    at[0] = (unsigned char)(v >> 8);
    at[1] = (unsigned char)v;
}

static inline void put32(unsigned char *at, uint32_t v)
{
    put16(at, v >> 16);
    put16(at + 2, v & 0xFFFF);
}

/*
 * The header, the sequence and the blocks one after another: `entries`
 * entries of 13 bytes, `patterns` patterns, one frequency sequence (start
 * sound 0, end) and one volume sequence (volume 64, end), then sample 0 of
 * `words` words looping whole, in a 1.3 or a 1.4 module. Returns where the
 * sequence begins; the sequence and the patterns are left zero.
 */
static inline size_t lay_out(struct bytes *m, int v14, int entries, int patterns, int words)
{
    const size_t header = v14 ? 180 : 100;
    const size_t seq = header, pat = seq + 13 * (size_t)entries;
    const size_t freq = pat + 64 * (size_t)patterns, vol = freq + 64, samples = vol + 64;
    m->data = NULL;
    m->size = 0;
    bytes_resize(m, samples + 2 * (size_t)words + 2);
    memcpy(m->data, v14 ? "FC14" : "SMOD", 4);
    put32(m->data + 4, 13u * (uint32_t)entries);
    put32(m->data + 8, (uint32_t)pat);
    put32(m->data + 12, 64u * (uint32_t)patterns);
    put32(m->data + 16, (uint32_t)freq);
    put32(m->data + 20, 64);
    put32(m->data + 24, (uint32_t)vol);
    put32(m->data + 28, 64);
    put32(m->data + 32, (uint32_t)samples);
    put32(m->data + 36, 2u * (uint32_t)words + 2);
    put16(m->data + 40, (uint32_t)words);     /* sample 0: length */
    put16(m->data + 42, 0);                   /* loop start */
    put16(m->data + 44, (uint32_t)words);     /* loop length */
    const unsigned char freqseq[] = {0xE2, 0x00, 0xE1};
    memcpy(m->data + freq, freqseq, sizeof freqseq);
    const unsigned char volseq[] = {1, 0, 0, 0, 0, 64, 0xE1};
    memcpy(m->data + vol, volseq, sizeof volseq);
    for (int i = 0; i < 2 * words; ++i) m->data[samples + (size_t)i] = (unsigned char)(i * 37);
    return seq;
}

/*
 * 1.3: 315 bytes, the sequence at 100 (1 entry), the pattern at 113, the
 * frequency sequence at 177, the volume sequence at 241, sample 0 (4 words,
 * 8 bytes and 2 after it) at 305. 1.4: each 80 bytes later, 395 bytes.
 * Voice 0 plays a note at row 0.
 */
static inline void small_module(struct bytes *m, int v14)
{
    const size_t seq = lay_out(m, v14, 1, 1, 4);
    const size_t pat = seq + 13;
    m->data[pat] = 24; /* C-3, instrument 0 */
}

/*
 * 3 815 bytes: 253 entries at speed 255, voice v always on pattern v, whose
 * end mark comes after 27, 29, 31 rows, pattern 3 running its whole 32 rows.
 * The song moves on whenever a voice's pattern ends, so the four voices'
 * rows drift against one another from pass to pass.
 */
static inline void long_pass_module(struct bytes *m)
{
    const int rows[4] = {27, 29, 31, 32};
    const size_t seq = lay_out(m, 0, 253, 4, 20);
    for (int e = 0; e < 253; ++e) {
        unsigned char *entry = m->data + seq + 13 * (size_t)e;
        for (int v = 0; v < 4; ++v) entry[3 * v] = (unsigned char)v;
        entry[12] = 255;
    }
    const size_t pat = seq + 13 * 253;
    for (int v = 0; v < 4; ++v) {
        unsigned char *p = m->data + pat + 64 * (size_t)v;
        p[0] = 24; /* C-3, instrument 0 */
        if (rows[v] < 32) p[2 * rows[v]] = 0x49;
    }
}

#endif
