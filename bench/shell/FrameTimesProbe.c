/* Preloaded into the ornavel program to measure its frame rate: every frame
 * handed to SDL (SDL_UpdateTexture) is stamped with CLOCK_MONOTONIC, and when
 * the program ends the stamps are written, one a line in nanoseconds, to the
 * file named by ORNAVEL_FRAME_TIMES_FILE. Nothing is written to a file while
 * the intro runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*UpdateTextureFunction)(void*, const void*, const void*, int);

enum { MaxStamps = 1 << 16 }; /* about 12 minutes at 91 frames a second */
static long long stamps[MaxStamps];
static int count;

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch)
{
    static UpdateTextureFunction real;
    if (!real) real = (UpdateTextureFunction)dlsym(RTLD_NEXT, "SDL_UpdateTexture");
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (count < MaxStamps) stamps[count++] = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    return real(texture, rect, pixels, pitch);
}

__attribute__((destructor)) static void WriteStamps(void)
{
    const char* path = getenv("ORNAVEL_FRAME_TIMES_FILE");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (!f) return;
    for (int i = 0; i < count; ++i) fprintf(f, "%lld\n", stamps[i]);
    fclose(f);
}
