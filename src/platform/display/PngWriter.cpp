// Writes a bitmap as an 8-bit RGB PNG file.
#include "platform/display/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace plat {

namespace {

// Turns a bitmap into a PNG row by row through libpng. save fills a PngFile step by step, and its
// destructor releases whatever was acquired by then, so an early return leaves no open file or
// libpng structure behind.
struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngFile()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            fclose(file);
    }
};

} // namespace

bool PngWriter::save(const Bitmap& bitmap, const std::string& path)
{
    PngFile out;
    out.file = fopen(path.c_str(), "wb");
    if (!out.file)
        return false;
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!out.png)
        return false;
    out.info = png_create_info_struct(out.png);
    if (!out.info)
        return false;
    std::vector<png_byte> row((size_t)bitmap.width() * 3);
    // libpng reports errors by jumping back here, where setjmp then answers non-zero; out and row
    // are made before it, so this return still runs their destructors.
    if (setjmp(png_jmpbuf(out.png)))
        return false;
    png_init_io(out.png, out.file);
    png_set_IHDR(out.png, out.info, bitmap.width(), bitmap.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (int y = 0; y < bitmap.height(); y++) {
        for (int x = 0; x < bitmap.width(); x++) {
            ColorRef c = bitmap.toColorRef(bitmap.rawPixel(x, y));
            row[x * 3] = (png_byte)colorRefRed(c);
            row[x * 3 + 1] = (png_byte)colorRefGreen(c);
            row[x * 3 + 2] = (png_byte)colorRefBlue(c);
        }
        png_write_row(out.png, row.data());
    }
    png_write_end(out.png, nullptr);
    // Buffered bytes are pushed out now, while a failed write can still turn the result false; the
    // destructor closes the file afterwards.
    bool ok = fflush(out.file) == 0;
    return ok;
}

} // namespace plat
