// The GIF decoder against giflib, both producing Rgb565 from the same
// giflib-encoded pictures: a 1024 x 1024 picture with runs and noise, and
// pictures of the built-in sizes (256 x 30 font sheet, 240 x 80 logo).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/GifDecoder.h"
#include "image/GiflibCodec.h"

namespace {

// Something like a screen shot with a photo in it: flat bands and shapes
// (long runs), a dithered gradient (short repeats), and a noisy area.
IndexedPicture ScenePicture(int width, int height)
{
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.palette.resize(768);
    for (int i = 0; i < 256; ++i) {
        picture.palette[3 * i] = static_cast<uint8_t>(i);
        picture.palette[3 * i + 1] = static_cast<uint8_t>((i * 7) & 0xFF);
        picture.palette[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The fixed seed keeps the picture, and so the encoded size, the same from run to run.
    Random random{2024};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v;
            const int dx = x - width / 3, dy = y - height / 3;
            const int ex = x - 3 * width / 4, ey = y - height / 5;
            // The first branch that matches wins, so the discs lie over the bands. At 1024 x 1024
            // this one is centred on (341, 341) with radius 170; comparing squares avoids a root.
            if (dx * dx + dy * dy < (width / 6) * (width / 6)) {
                v = 200;  // a filled disc
            } else if (ex * ex + ey * ey < (width / 10) * (width / 10)) {
                v = 30 + ((x / 8 + y / 8) & 3);  // a checked disc
            } else if (y < height / 2) {
                // At height 1024 a band is 16 rows deep, and the upper half steps through the even
                // indices 0 to 62.
                v = (y * 64 / height) * 2;  // flat bands
            } else if (x < width / 2) {
                // dithered gradient
                v = ((x + y) * 128 / (width + height)) +
                    static_cast<int>((random.Next() >> 30) & 1);
            } else {
                v = static_cast<int>(random.Next() >> 24);  // noise
            }
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] = static_cast<uint8_t>(v);
        }
    }
    return picture;
}

// Font-sheet-like and logo-like content for the built-in sizes.
IndexedPicture SmallPicture(int width, int height, bool glyphs)
{
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.palette.assign(768, 0);
    // Entry 0 stays black as the background; the others have a red of at least 64, so drawn pixels
    // stand out from it.
    for (int i = 1; i < 256; ++i) {
        picture.palette[3 * i] = static_cast<uint8_t>(64 + i / 2);
        picture.palette[3 * i + 1] = static_cast<uint8_t>(i);
        picture.palette[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v;
            if (glyphs) {
                const int cx = x % 16, cy = y % 15;
                // Each 16 x 15 cell keeps an empty margin, and x / 16 varies the shape from cell
                // to cell. Pixel (18, 2) has cx 2 and cy 2: (6 + 10 + 1) % 7 is 3, so it is lit
                // with index 17.
                v = (cx > 1 && cx < 14 && cy > 1 && cy < 13 && ((cx * 3 + cy * 5 + x / 16) % 7 < 4))
                        ? 1 + (y % 15) * 8
                        : 0;
            } else {
                const int band = (x / 20 + y / 10) % 5;
                // Blocks of 20 x 10 pixels are background or one of four levels; the small (x + y)
                // % 6 ripple breaks up the runs inside them. Indices reach 165 at most.
                v = band == 0 ? 0 : 40 + band * 30 + (x + y) % 6;
            }
            picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] = static_cast<uint8_t>(v);
        }
    }
    return picture;
}

// An encoded picture with its size in pixels. The benchmarks size their output buffers from width
// and height, because plain Decode is handed no buffer length.
struct Fixture {
    int width;
    int height;
    std::vector<uint8_t> gif;
};

// Encodes a picture and proves it usable before it is timed; any failure ends the process with
// status 1.
Fixture Encode(const IndexedPicture& picture)
{
    Fixture f{picture.width, picture.height, GiflibEncode(picture)};
    // A GIF's 13 header bytes, a 768-byte colour table and a 10-byte image descriptor put the LZW
    // minimum code size at offset 791, and it is 8 for 256 colours. The length is tested first, so
    // an empty or short result is never indexed.
    if (f.gif.size() <= 792 || f.gif[791] != 8) {
        std::fprintf(stderr, "image_gif_bench: giflib could not encode the picture\n");
        std::exit(1);
    }
    // Both decoders must agree, or the timing means nothing.
    std::vector<Rgb565> reference;
    std::vector<Rgb565> ours(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    GifDecoder decoder;
    // The vector comparison covers the length too, so a picture of another size also counts as a
    // disagreement.
    if (!GiflibDecodeRgb565(f.gif, &reference) ||
        decoder.DecodeSized(f.gif.data(), f.gif.size(), ours.data(), ours.size(), nullptr) !=
            GifOk ||
        reference != ours) {
        std::fprintf(stderr, "image_gif_bench: the decoders disagree\n");
        std::exit(1);
    }
    return f;
}

// The three fixtures are each encoded on the first call and then returned by reference, so later
// calls from the benchmarks cost no encoding.
const Fixture& Scene()
{
    static const Fixture f = Encode(ScenePicture(1024, 1024));
    return f;
}
const Fixture& Font()
{
    static const Fixture f = Encode(SmallPicture(256, 30, true));
    return f;
}
const Fixture& Logo()
{
    static const Fixture f = Encode(SmallPicture(240, 80, false));
    return f;
}

// Shared by the benchmarks of our decoder, so that making a decoder is not part of the measured
// time.
GifDecoder benchDecoder;

// Times Decode, which gets neither the input length nor the output size. The fixture comes as a
// function, so registering a benchmark does not encode its picture.
void OursDecode(benchmark::State& state, const Fixture& (*fixture)())
{
    const Fixture& f = fixture();
    std::vector<Rgb565> out(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    for (auto _ : state) {
        // These two calls keep the compiler from dropping a decode whose pixels nobody reads.
        benchmark::DoNotOptimize(benchDecoder.Decode(f.gif.data(), out.data()));
        benchmark::ClobberMemory();
    }
    // An item is one pixel, so the reported rate is pixels per second and can be compared across
    // picture sizes; the font counts 7680 per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
    state.counters["bytes"] = static_cast<double>(f.gif.size());
}

// The same work through DecodeSized, which is told both buffer lengths; set beside OursDecode it
// shows what that entry point costs.
void OursDecodeSized(benchmark::State& state, const Fixture& (*fixture)())
{
    const Fixture& f = fixture();
    std::vector<Rgb565> out(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            benchDecoder.DecodeSized(f.gif.data(), f.gif.size(), out.data(), out.size(), nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

// giflib's usual path: open from memory, find the image, read it row by row
// and map each row through the global colour table into Rgb565.
bool GiflibToRgb565(const Fixture& f, std::vector<GifPixelType>& row, std::vector<Rgb565>& out)
{
    giflibcodec::Source source{f.gif.data(), f.gif.size(), 0};
    int error = 0;
    GifFileType* file = DGifOpen(&source, giflibcodec::Read, &error);
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    bool ok = file != nullptr;
    // Records before the image are passed over, and reaching the terminator first is a failure.
    while (ok && DGifGetRecordType(file, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE) {
        ok = type != TERMINATE_RECORD_TYPE;
    }
    // The type is tested again because a failed DGifGetRecordType ends the loop with ok still
    // true.
    ok = ok && type == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(file) == GIF_OK;
    // Zeroed so that an index beyond the file's colour count maps to 0. The table is rebuilt in
    // each call, so its cost belongs to the measured time.
    Rgb565 colours[256] = {};
    if (ok) {
        const ColorMapObject* map = file->SColorMap;
        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            colours[i] =
                ReferenceColour(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        }
    }
    // The row buffer must hold f.width entries and out the whole picture. A failed row ends the
    // loop, and the false result tells the caller not to count the picture.
    for (int y = 0; ok && y < f.height; ++y) {
        ok = DGifGetLine(file, row.data(), f.width) == GIF_OK;
        Rgb565* dest = out.data() + static_cast<size_t>(y) * static_cast<size_t>(f.width);
        for (int x = 0; x < f.width; ++x) {
            dest[x] = colours[row[static_cast<size_t>(x)]];
        }
    }
    // Closed on failure as well as success; only a failed open leaves nothing to close.
    if (file != nullptr) {
        DGifCloseFile(file, &error);
    }
    return ok;
}

void GiflibDecode(benchmark::State& state, const Fixture& (*fixture)())
{
    const Fixture& f = fixture();
    std::vector<Rgb565> out(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    // Both buffers are made once outside the loop, so allocating them is not timed.
    std::vector<GifPixelType> row(static_cast<size_t>(f.width));
    for (auto _ : state) {
        if (!GiflibToRgb565(f, row, out)) {
            // After SkipWithError the loop has to be left at once, hence the break.
            state.SkipWithError("giflib failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

// Both decoders in turn within each iteration, each timed on its own: the
// counter ours_over_giflib is the ratio of their summed times, which a
// changing load on the machine affects alike.
void Paired(benchmark::State& state, const Fixture& (*fixture)())
{
    const Fixture& f = fixture();
    std::vector<Rgb565> out(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    std::vector<GifPixelType> row(static_cast<size_t>(f.width));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(benchDecoder.Decode(f.gif.data(), out.data()));
        benchmark::ClobberMemory();
        // One stamp ends our share and starts giflib's, so no time falls between the two.
        const auto t1 = std::chrono::steady_clock::now();
        if (!GiflibToRgb565(f, row, out)) {
            state.SkipWithError("giflib failed");
            break;
        }
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        // Added only once both decoders have finished, so a failed iteration counts in neither
        // sum.
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    // Guards the division when no iteration completed. A ratio below 1 means our decoder was
    // faster: 0.3 s against 0.6 s gives 0.5.
    if (theirs > 0) {
        state.counters["ours_over_giflib"] = ours / theirs;
        // Seconds in total become microseconds per picture: 0.002 s over 100 iterations is 20.
        state.counters["ours_us"] = 1e6 * ours / static_cast<double>(state.iterations());
        state.counters["giflib_us"] = 1e6 * theirs / static_cast<double>(state.iterations());
    }
}

// With --benchmark_repetitions=N, the fastest run is also reported ("_min"):
// on a shared machine it is the steadiest figure.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Registers a function with one fixture under a name such as OursDecode/scene_1024x1024 and adds
// the "min" statistic to it.
#define GIF_BENCH(function, name, fixture) \
    BENCHMARK_CAPTURE(function, name, fixture)->ComputeStatistics("min", Fastest)

GIF_BENCH(OursDecode, scene_1024x1024, Scene);
GIF_BENCH(OursDecodeSized, scene_1024x1024, Scene);
GIF_BENCH(GiflibDecode, scene_1024x1024, Scene);
GIF_BENCH(OursDecode, font_256x30, Font);
GIF_BENCH(OursDecodeSized, font_256x30, Font);
GIF_BENCH(GiflibDecode, font_256x30, Font);
GIF_BENCH(OursDecode, logo_240x80, Logo);
GIF_BENCH(OursDecodeSized, logo_240x80, Logo);
GIF_BENCH(GiflibDecode, logo_240x80, Logo);
GIF_BENCH(Paired, scene_1024x1024, Scene);
GIF_BENCH(Paired, font_256x30, Font);
GIF_BENCH(Paired, logo_240x80, Logo);

}  // namespace

int main(int argc, char** argv)
{
    // Encode the pictures (and check that both decoders agree on them) before
    // any timing, so that no benchmark counts that work.
    Scene();
    Font();
    Logo();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the options it knows, so whatever is left is a mistake and ends the
    // program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
