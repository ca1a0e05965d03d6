// A box of the median-cut colour quantizer: a run of colour entries with its sums, means and spreads.
#pragma once

#include <cstdint>

#include "mawt/ColorSampler.h"

// One region pixel: its place in the index output and its colour 0x00RRGGBB.
struct ColorEntry {
    uint32_t ordinal;
    uint32_t color;
};

// Sum, Spread and Key are 32 or 64-bit unsigned types, as wide as the region's pixel count requires; the narrow
// builds keep small regions in 32-bit arithmetic and give the same results as the wide ones.
template <typename Sum, typename Spread, typename Key>
struct ColorBox {
    uint32_t meanRed;
    uint32_t meanGreen;
    uint32_t meanBlue;
    Sum sumRed;
    Sum sumGreen;
    Sum sumBlue;
    Spread spreadRed;
    Spread spreadGreen;
    Spread spreadBlue;
    Key key;
    ColorEntry* entries;
    uint32_t count;

    static const int SAMPLES = 128;

    void setMeans() {
        meanRed = (uint32_t)(sumRed / count);
        meanGreen = (uint32_t)(sumGreen / count);
        meanBlue = (uint32_t)(sumBlue / count);
    }

    // Spreads from 128 entries drawn with replacement; the key is scaled to the box's size so that sampled and
    // measured boxes compare on one scale.
    Key sampleSpread(uint32_t& state) {
        Spread red = 0, green = 0, blue = 0;
        for (int i = 0; i < SAMPLES; i++) {
            uint32_t c = entries[ColorSampler::draw(state, count)].color;
            int dr = (int)(c >> 16 & 0xFF) - (int)meanRed;
            int dg = (int)(c >> 8 & 0xFF) - (int)meanGreen;
            int db = (int)(c & 0xFF) - (int)meanBlue;
            red += (Spread)(dr * dr);
            green += (Spread)(dg * dg);
            blue += (Spread)(db * db);
        }
        spreadRed = red;
        spreadGreen = green;
        spreadBlue = blue;
        key = (Key)((red + green + blue) / SAMPLES) * count;
        return key;
    }

    // Exact spreads over every entry, accumulated in Acc.
    template <typename Acc>
    Key measureSpread() {
        Acc red = 0, green = 0, blue = 0;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t c = entries[i].color;
            int dr = (int)(c >> 16 & 0xFF) - (int)meanRed;
            int dg = (int)(c >> 8 & 0xFF) - (int)meanGreen;
            int db = (int)(c & 0xFF) - (int)meanBlue;
            red += (Acc)(dr * dr);
            green += (Acc)(dg * dg);
            blue += (Acc)(db * db);
        }
        spreadRed = (Spread)red;
        spreadGreen = (Spread)green;
        spreadBlue = (Spread)blue;
        key = (Key)red + (Key)green + (Key)blue;
        return key;
    }

    // Large boxes are estimated from a sample; an estimate of 0 may hide a small spread, so it is measured.
    template <typename Acc>
    Key spread(uint32_t& state) {
        if (count >= 512 && sampleSpread(state) != 0) {
            return key;
        }
        return measureSpread<Acc>();
    }

    // Moves the entries whose masked colour lies below threshold to the front of the run; this box keeps them and
    // `rest` takes the others. Moved sums are accumulated in Acc.
    template <typename Acc>
    void split(ColorBox* rest, uint32_t threshold, uint32_t mask) {
        Acc red = 0, green = 0, blue = 0;
        uint32_t front = 0;
        for (uint32_t i = 0; i < count; i++) {
            ColorEntry e = entries[i];
            if ((e.color & mask) < threshold) {
                entries[i] = entries[front];
                entries[front] = e;
                front++;
                red += e.color >> 16 & 0xFF;
                green += e.color >> 8 & 0xFF;
                blue += e.color & 0xFF;
            }
        }
        rest->entries = entries + front;
        rest->count = count - front;
        rest->sumRed = sumRed - (Sum)red;
        rest->sumGreen = sumGreen - (Sum)green;
        rest->sumBlue = sumBlue - (Sum)blue;
        rest->setMeans();
        count = front;
        sumRed = (Sum)red;
        sumGreen = (Sum)green;
        sumBlue = (Sum)blue;
        setMeans();
    }
};
