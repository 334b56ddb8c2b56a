/*
 * fc-render: the first passes of a Future Composer module's song as a WAV
 * file, with libornavel-fc. A small example of <ornavel/fc.h>:
 *
 *   cc -std=c99 -Wall -Wextra -pedantic fc-render.c \
 *      $(pkg-config --cflags --libs ornavel-fc) -o fc-render
 *   ./fc-render song.fc song.wav              # one pass, mono
 *   ./fc-render song.fc song.wav 2 70         # two passes, stereo at 70 %
 *
 * The WAV file holds the very samples of `fctool render song.fc -o song.wav
 * --loops 2 --stereo=70`. A file that is no module, or one the player
 * cannot take, is refused with the library's words and exit status 2 (3
 * when memory ran out).
 *
 * Installed with libornavel-fc-dev in
 * /usr/share/doc/libornavel-fc-dev/examples/.
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ornavel/fc.h>

/* Reads the file whole, up to one byte past the largest module file there
 * is: ornavel_fc_open2 then refuses a larger one with its own words. */
static unsigned char *read_module(const char *path, size_t *size)
{
    FILE *in = fopen(path, "rb");
    unsigned char *data = malloc(ORNAVEL_FC_MAX_FILE_SIZE + 1);
    if (!in || !data) {
        fprintf(stderr, "fc-render: %s: %s\n", path, strerror(errno));
        if (in) fclose(in);
        free(data);
        return NULL;
    }
    *size = fread(data, 1, ORNAVEL_FC_MAX_FILE_SIZE + 1, in);
    fclose(in);
    return data;
}

static void put16(unsigned char *at, unsigned v)
{
    at[0] = (unsigned char)(v & 0xFF);
    at[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *at, uint32_t v)
{
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

/* The canonical 44-byte header of 16-bit PCM. */
static void wav_header(unsigned char header[44], unsigned channels, uint32_t frames)
{
    const uint32_t bytes = frames * channels * 2;
    memcpy(header, "RIFF\0\0\0\0WAVEfmt ", 16);
    put32(header + 4, 36 + bytes);
    put32(header + 16, 16);
    put16(header + 20, 1); /* PCM */
    put16(header + 22, channels);
    put32(header + 24, ORNAVEL_FC_RATE);
    put32(header + 28, ORNAVEL_FC_RATE * channels * 2);
    put16(header + 32, channels * 2);
    put16(header + 34, 16);
    memcpy(header + 36, "data", 4);
    put32(header + 40, bytes);
}

int main(int argc, char **argv)
{
    enum { CHUNK = 4096 };
    int16_t samples[2 * CHUNK];
    unsigned char bytes[4 * CHUNK];
    unsigned char header[44];
    char why[200];
    int code = ORNAVEL_FC_OK;
    size_t size = 0;
    unsigned passes = 1;
    int stereo = -1;

    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: fc-render MODULE OUT.wav [PASSES [STEREO_PERCENT]]\n");
        return 2;
    }
    if (argc > 3) passes = (unsigned)strtoul(argv[3], NULL, 10);
    if (argc > 4) stereo = atoi(argv[4]);

    unsigned char *module = read_module(argv[1], &size);
    if (!module) return 2;
    ornavel_fc *song = ornavel_fc_open2(module, size, &code, why, sizeof why);
    free(module); /* the song keeps what it needs */
    if (!song) {
        fprintf(stderr, "fc-render: %s: %s\n", argv[1], why);
        return code == ORNAVEL_FC_ERROR_NO_MEMORY ? 3 : 2;
    }
    if (ornavel_fc_set_stereo(song, stereo) != 0 || passes == 0) {
        fprintf(stderr, "fc-render: passes from 1 on, stereo -1 (mono) or 0 to 100\n");
        ornavel_fc_close(song);
        return 2;
    }

    const unsigned channels = stereo < 0 ? 1 : 2;
    const uint64_t frames = ornavel_fc_frames_of_passes(song, passes);
    printf("libornavel-fc %s (header %d.%d.%d)\n", ornavel_fc_version(), ORNAVEL_FC_VERSION_MAJOR,
           ORNAVEL_FC_VERSION_MINOR, ORNAVEL_FC_VERSION_PATCH);
    printf("Future Composer 1.%d module, %d patterns\n", ornavel_fc_format(song) - 10,
           ornavel_fc_count(song, ORNAVEL_FC_PATTERN));
    printf("%s: one pass %.2f s, %u %s %.2f s (%llu frames)\n", argv[1],
           (double)ornavel_fc_pass_frames(song) / ORNAVEL_FC_RATE, passes,
           passes == 1 ? "pass" : "passes", (double)frames / ORNAVEL_FC_RATE,
           (unsigned long long)frames);

    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        fprintf(stderr, "fc-render: %s: %s\n", argv[2], strerror(errno));
        ornavel_fc_close(song);
        return 2;
    }
    wav_header(header, channels, (uint32_t)frames);
    int ok = fwrite(header, 1, sizeof header, out) == sizeof header;
    for (uint64_t done = 0; ok && done < frames;) {
        const size_t n = frames - done < CHUNK ? (size_t)(frames - done) : CHUNK;
        ornavel_fc_render(song, samples, n);
        for (size_t i = 0; i < n * channels; ++i) put16(bytes + 2 * i, (uint16_t)samples[i]);
        ok = fwrite(bytes, 2 * channels, n, out) == n;
        done += n;
    }
    ornavel_fc_close(song);
    if (fclose(out) != 0 || !ok) {
        fprintf(stderr, "fc-render: %s: could not be written\n", argv[2]);
        return 2;
    }
    printf("wrote %s: %s\n", argv[2], channels == 2 ? "stereo" : "mono");
    return 0;
}
