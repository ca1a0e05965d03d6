// bench-libs: mawt mutil mbase platform jpeg
// Decoding the same 256 x 256 JPEG tile with our glue and with libjpeg-turbo straight into its fastest pixel format.
#include <cstdio>

#include <jpeglib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "mawt/JpegCodec.h"
#include "mawt/PixelFormat.h"
#include "SideBySide.h"

namespace {

const int SIDE = 256;
const PixelFormat FORMAT16 = {11, 3, 5, 2, 0, 3, 2, 16};
const PixelFormat FORMAT24 = {16, 0, 8, 0, 0, 0, 4, 24};

// A photo-like tile (smooth gradients and texture, as an aerial picture), compressed at quality 75.
std::vector<uint8_t> makeTile() {
    std::vector<uint8_t> rgb(SIDE * SIDE * 3);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            uint8_t* p = &rgb[(y * SIDE + x) * 3];
            p[0] = (uint8_t)(90 + (x * 3 + y) % 80 + ((x * y) % 13));
            p[1] = (uint8_t)(110 + (x + y * 2) % 70 + ((x ^ y) % 17));
            p[2] = (uint8_t)(60 + (x * y / 64) % 60);
        }
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = SIDE;
    c.image_height = SIDE;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[c.next_scanline * SIDE * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> jpeg(out, out + size);
    free(out);
    return jpeg;
}

const std::vector<uint8_t>& tile() {
    static const std::vector<uint8_t> jpeg = makeTile();
    return jpeg;
}

void decodeOurs(const PixelFormat& f, std::vector<uint8_t>& pixels) {
    JpegCodec::decode(tile().data(), (int)tile().size(), pixels.data(), f, SIDE * f.bytesPerPixel);
}

// libjpeg-turbo on its own: memory source, output straight in the target layout (BGRX words or RGB565), many rows
// per call.
void decodeTurbo(const PixelFormat& f, std::vector<uint8_t>& pixels) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, tile().data(), (unsigned long)tile().size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = f.bytesPerPixel == 4 ? JCS_EXT_BGRX : JCS_RGB565;
    d.dither_mode = JDITHER_NONE;
    jpeg_start_decompress(&d);
    int stride = SIDE * f.bytesPerPixel;
    JSAMPROW rows[16];
    while (d.output_scanline < d.output_height) {
        int n = 0;
        for (; n < 16 && d.output_scanline + n < d.output_height; n++) {
            rows[n] = &pixels[(d.output_scanline + n) * stride];
        }
        jpeg_read_scanlines(&d, rows, n);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

void BM_JpegDecodeOurs(benchmark::State& state) {
    const PixelFormat& f = state.range(0) == 16 ? FORMAT16 : FORMAT24;
    std::vector<uint8_t> pixels(SIDE * SIDE * 4);
    for (auto _ : state) {
        decodeOurs(f, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_JpegDecodeTurbo(benchmark::State& state) {
    const PixelFormat& f = state.range(0) == 16 ? FORMAT16 : FORMAT24;
    std::vector<uint8_t> pixels(SIDE * SIDE * 4);
    for (auto _ : state) {
        decodeTurbo(f, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Both in turn on the same tile; the counter is libjpeg-turbo's time over ours (below 1: the library alone is faster).
void BM_JpegDecodeRatio(benchmark::State& state) {
    const PixelFormat& f = state.range(0) == 16 ? FORMAT16 : FORMAT24;
    std::vector<uint8_t> pixels(SIDE * SIDE * 4);
    timeSideBySide(
        state, "turbo/ours", [&] {
            decodeOurs(f, pixels);
            benchmark::DoNotOptimize(pixels.data());
        },
        [&] {
            decodeTurbo(f, pixels);
            benchmark::DoNotOptimize(pixels.data());
        });
}

}  // namespace

BENCHMARK(BM_JpegDecodeOurs)->Arg(16)->Arg(24);
BENCHMARK(BM_JpegDecodeTurbo)->Arg(16)->Arg(24);
BENCHMARK(BM_JpegDecodeRatio)->Arg(16)->Arg(24);
