// How a pixel packs red, green and blue: per channel the lowest kept bit and the low bits dropped.
#pragma once

#include <cstdint>

struct PixelFormat {
    int redShift;
    int redLoss;
    int greenShift;
    int greenLoss;
    int blueShift;
    int blueLoss;
    // 2 or 4.
    int bytesPerPixel;
    // 12, 16 or 24.
    int colorDepth;

    uint32_t redMask() const { return (255u >> redLoss) << redShift; }
    uint32_t greenMask() const { return (255u >> greenLoss) << greenShift; }
    uint32_t blueMask() const { return (255u >> blueLoss) << blueShift; }

    // 0xRRGGBB; the dropped low bits come back as 0.
    int toRgb(uint32_t pixel) const
    {
        return (int)((((pixel >> redShift) << redLoss) & 0xFF) << 16 | (((pixel >> greenShift) << greenLoss) & 0xFF) << 8 |
                     (((pixel >> blueShift) << blueLoss) & 0xFF));
    }
    void toChannels(uint32_t pixel, int& red, int& green, int& blue) const
    {
        red = (int)(((pixel >> redShift) << redLoss) & 0xFF);
        green = (int)(((pixel >> greenShift) << greenLoss) & 0xFF);
        blue = (int)(((pixel >> blueShift) << blueLoss) & 0xFF);
    }
    // Channels are truncated, not rounded.
    uint32_t fromRgb(int red, int green, int blue) const
    {
        return (uint32_t)((red >> redLoss) << redShift | (green >> greenLoss) << greenShift |
                          (blue >> blueLoss) << blueShift);
    }
};
