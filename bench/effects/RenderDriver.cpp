// RenderFrame as a plain program, for instruction counts under callgrind:
//   valgrind --tool=callgrind --toggle-collect='RenderFrame(Scene*)' effects_driver 1000
// counts only what the frames cost; divide by the number of frames.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "RenderWorkload.h"
#include "effects/Effects.h"
#include "frame/FrameBuffer.h"

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::printf(
            "usage: effects_driver [frames]   (default 1000)\n"
            "Renders that many frames with the benchmark's pictures, then prints a checksum.\n");
        return 0;
    }
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    if (frames <= 0) {
        std::fprintf(stderr, "effects_driver: frame count '%s' is not a positive number\n",
                     argv[1]);
        return 1;
    }
    static Scene scene;
    const RenderWorkload load = SetUpRenderWorkload(&scene);
    unsigned long sum = 0;
    for (long n = 0; n < frames; ++n) {
        RenderFrame(&scene);
        sum = sum * 31 + scene.frame.FrameBuffer[(n * 7919) % FramePixels];
    }
    ClearFrame(&scene.frame, 0);
    std::printf("%ld frames, %s pictures, checksum %lu\n", frames,
                load.realPictures ? "built-in" : "synthetic", sum);
    return 0;
}
