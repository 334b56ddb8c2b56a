/* Preloaded into the ornavel program to time its start: on the second frame
 * handed to SDL (the first is the start-up's black frame, the second the
 * first frame drawn by the frame loop) it writes the wall-clock time in
 * nanoseconds to the file named by ORNAVEL_FIRST_FRAME_FILE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*UpdateTextureFunction)(void*, const void*, const void*, int);

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch)
{
    static UpdateTextureFunction real;
    static int calls;
    if (!real) real = (UpdateTextureFunction)dlsym(RTLD_NEXT, "SDL_UpdateTexture");
    int result = real(texture, rect, pixels, pitch);
    if (++calls == 2) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const char* path = getenv("ORNAVEL_FIRST_FRAME_FILE");
        FILE* f = path ? fopen(path, "w") : NULL;
        if (f) {
            fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            fclose(f);
        }
    }
    return result;
}
