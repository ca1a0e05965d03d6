// bench-libs: mawt mutil mbase platform gif
// Decoding the same 256 x 256 map-like GIF tile with our decoder and with giflib into 16 and 24-bit pixels.
#include <gif_lib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "mawt/GifCodec.h"
#include "mawt/PixelFormat.h"
#include "SideBySide.h"
#include "mbase/Memory.h"

namespace {

// A synthetic tile is painted as 32-bit pixels, encoded once to GIF and kept in memory, so no file
// access enters the decoding. One decoder writes the wanted pixel format directly; the giflib side
// first unpacks palette indices and then converts them through a table. Two benchmarks time the
// decoders separately and a third compares them in turn, all through the same two decode
// functions.
const int SIDE = 256;
const PixelFormat FORMAT16 = {11, 3, 5, 2, 0, 3, 2, 16};
// The 24-bit format takes four bytes per pixel, which is why makeTile() can pass its uint32_t
// array with a stride of SIDE * 4.
const PixelFormat FORMAT24 = {16, 0, 8, 0, 0, 0, 4, 24};

// A tile like a street map: pale areas, a park, a river, roads of a few widths and some label-like dots.
std::vector<uint8_t> makeTile() {
    // The tests below run from background to foreground, and a later match overwrites an earlier
    // one. They use seven colours in total, well within a GIF palette's 256.
    std::vector<uint32_t> rgb(SIDE * SIDE);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            uint32_t c = ((x / 64 + y / 64) % 2) ? 0xF2EFE9 : 0xEDEAE2;
            // A disc of radius 40, as 40 * 40 = 1600.
            if ((x - 180) * (x - 180) + (y - 60) * (y - 60) < 1600) c = 0xC8FACC;
            // A band 13 rows high that drops one row every 16 columns and jumps back after six
            // steps.
            if (y > 200 + (x / 16) % 6 && y < 214 + (x / 16) % 6) c = 0xAAD3DF;
            if (x % 48 < 5 || (x + y) % 90 < 4) c = 0xFFFFFF;
            if (x % 48 == 2 || y % 120 < 3) c = 0xF7FABF;
            if ((x * 7 + y * 13) % 97 == 0) c = 0x333333;
            rgb[y * SIDE + x] = c;
        }
    }
    // The encoder hands back its buffer through these arguments; the bytes are copied into the
    // vector before the buffer is released with mbaseFree().
    uint8_t* buffer = nullptr;
    int capacity = 0, length = 0;
    GifCodec::encode((const uint8_t*)rgb.data(), FORMAT24, SIDE * 4, SIDE, SIDE, 0, 0, SIDE, SIDE, buffer, capacity,
                     length);
    std::vector<uint8_t> gif(buffer, buffer + length);
    mbaseFree(buffer);
    return gif;
}

const std::vector<uint8_t>& tile() {
    static const std::vector<uint8_t> gif = makeTile();
    return gif;
}

void decodeOurs(const std::vector<uint8_t>& gif, const PixelFormat& f, std::vector<uint8_t>& pixels) {
    int transparent = -1;
    GifCodec::decode(gif.data(), (int)gif.size(), pixels.data(), f, SIDE * f.bytesPerPixel, SIDE, SIDE,
                     transparent);
}

// The read position for giflib's callback, which finds it through UserData.
struct Reader {
    const std::vector<uint8_t>* data;
    size_t position;
};

int readMemory(GifFileType* gif, GifByteType* out, int n) {
    Reader* r = (Reader*)gif->UserData;
    size_t left = r->data->size() - r->position;
    // Near the end fewer bytes are delivered than asked for: with 10 left and 255 wanted, 10 are
    // returned, and 0 after that. Position therefore never passes the size, and the unsigned
    // subtraction above cannot wrap.
    if ((size_t)n > left) n = (int)left;
    memcpy(out, r->data->data() + r->position, n);
    r->position += n;
    return n;
}

// giflib's usual road: read the file, then map the indices through the palette into the same pixel format.
void decodeGiflib(const std::vector<uint8_t>& gif, const PixelFormat& f, std::vector<uint8_t>& pixels) {
    Reader reader{&gif, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, readMemory, &error);
    if (file == nullptr) return;
    if (DGifSlurp(file) == GIF_OK && file->ImageCount > 0) {
        // Has an entry for any byte value; indices beyond the palette, or a missing palette, give
        // 0.
        uint32_t table[256] = {};
        ColorMapObject* map = file->SColorMap;
        for (int i = 0; map != nullptr && i < map->ColorCount; i++) {
            GifColorType c = map->Colors[i];
            // Drops each channel's low bits, then moves it into place. In FORMAT16, 0xC8FACC
            // becomes 25 << 11 | 62 << 5 | 25 = 0xCFD9.
            table[i] = (uint32_t)((c.Red >> f.redLoss) << f.redShift | (c.Green >> f.greenLoss) << f.greenShift |
                                  (c.Blue >> f.blueLoss) << f.blueShift);
        }
        const GifByteType* raster = file->SavedImages[0].RasterBits;
        if (f.bytesPerPixel == 4) {
            uint32_t* out = (uint32_t*)pixels.data();
            for (int i = 0; i < SIDE * SIDE; i++) out[i] = table[raster[i]];
        } else {
            uint16_t* out = (uint16_t*)pixels.data();
            for (int i = 0; i < SIDE * SIDE; i++) out[i] = (uint16_t)table[raster[i]];
        }
    }
    // Also reached when reading fails. It frees the saved images, so raster is invalid afterwards.
    DGifCloseFile(file, &error);
}

void BM_GifDecodeOurs(benchmark::State& state) {
    const PixelFormat& f = state.range(0) == 16 ? FORMAT16 : FORMAT24;
    // Four bytes per pixel is enough for either format.
    std::vector<uint8_t> pixels(SIDE * SIDE * 4);
    for (auto _ : state) {
        decodeOurs(tile(), f, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    // The reported rate counts compressed GIF bytes, not decoded pixels.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)tile().size());
}

void BM_GifDecodeGiflib(benchmark::State& state) {
    const PixelFormat& f = state.range(0) == 16 ? FORMAT16 : FORMAT24;
    std::vector<uint8_t> pixels(SIDE * SIDE * 4);
    for (auto _ : state) {
        decodeGiflib(tile(), f, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)tile().size());
}

// Both decoders in turn on the same tile; the counter is giflib's time over ours (above 1: ours is faster).
void BM_GifDecodeRatio(benchmark::State& state) {
    const PixelFormat& f = state.range(0) == 16 ? FORMAT16 : FORMAT24;
    std::vector<uint8_t> pixels(SIDE * SIDE * 4);
    timeSideBySide(
        state, "giflib/ours", [&] {
            decodeOurs(tile(), f, pixels);
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            decodeGiflib(tile(), f, pixels);
            benchmark::DoNotOptimize(pixels.data());
        });
}

}  // namespace

BENCHMARK(BM_GifDecodeOurs)->Arg(16)->Arg(24);
BENCHMARK(BM_GifDecodeGiflib)->Arg(16)->Arg(24);
BENCHMARK(BM_GifDecodeRatio)->Arg(16)->Arg(24);
