// A screenshot read back from a PNG file for pixel checks at named places: colours, colour counts in an area, and
// whether an area of one picture turns up moved in another.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<png_byte> rgb;

    // Reads the PNG file; false when it is missing or unreadable.
    bool read(const std::string& path)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        width = (int)image.width;
        height = (int)image.height;
        return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }

    // The pixel as 0xRRGGBB; 0 outside the picture.
    uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        const png_byte* p = rgb.data() + ((size_t)y * width + x) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    // Whether two colours differ by at most tolerance in each channel.
    static bool near(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > tolerance)
                return false;
        return true;
    }

    // The number of pixels in the w x h area at (x, y) near the colour.
    int count(int x, int y, int w, int h, uint32_t color, int tolerance = 8) const
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += near(at(i, j), color, tolerance);
        return n;
    }

    // The number of different colours in the area (how much is drawn there).
    int colours(int x, int y, int w, int h) const
    {
        std::vector<uint32_t> seen;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const uint32_t c = at(i, j);
                bool known = false;
                for (uint32_t s : seen)
                    known = known || s == c;
                if (!known)
                    seen.push_back(c);
            }
        return (int)seen.size();
    }
};

// The share of the size x size block at (x, y) of a whose pixels equal those of b at (x + dx, y + dy).
inline double matching(const ScreenPicture& a, const ScreenPicture& b, int x, int y, int size, int dx, int dy)
{
    int same = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i)
            same += a.at(x + i, y + j) == b.at(x + dx + i, y + dy + j);
    return double(same) / (size * size);
}
