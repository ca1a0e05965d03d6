// Median-cut colour quantizer: cuts the region's colours into at most 256 boxes, widest spread first.
#include <cstdlib>

#include "mawt/ColorBox.h"
#include "mawt/GifCodec.h"
#include "mawt/PixelFormat.h"

namespace {

// Palette indices are stored in one byte each, which allows no more than 256 boxes.
const int MAX_BOXES = 256;

// Largest pixel counts for which the three spreads' total, one channel's spread and one channel's sum fit in 32 bits.
const int LIMIT_KEY32 = 22017;
// 66051 × 255² is 4294966275 and 16843009 × 255 is 4294967295, both still below 2^32.
const int LIMIT_SPREAD32 = 66051;
const int LIMIT_SUM32 = 16843009;

// Max-heap of boxes by key, slots from 1; equal keys keep their order.
template <typename Box>
struct BoxHeap {
    Box* slots[MAX_BOXES + 1];
    int size = 0;

    // Moves parents with smaller keys down until the new box fits. A box's key must not change
    // while it is in the heap, since nothing reorders it afterwards.
    void insert(Box* box) {
        int i = ++size;
        while (i > 1 && slots[i / 2]->key < box->key) {
            slots[i] = slots[i / 2];
            i /= 2;
        }
        slots[i] = box;
    }

    // Needs at least one box. The last box is taken out and sinks from the top, children with
    // larger keys moving up past it.
    Box* removeTop() {
        Box* top = slots[1];
        Box* moving = slots[size--];
        int i = 1;
        for (;;) {
            int child = 2 * i;
            if (child > size) break;
            if (child + 1 <= size && slots[child + 1]->key > slots[child]->key) child++;
            if (!(slots[child]->key > moving->key)) break;
            slots[i] = slots[child];
            i = child;
        }
        if (size > 0) slots[i] = moving;
        return top;
    }
};

// Turns the pixels into entries of ordinal and colour, cuts boxes until 256 exist or the largest
// key is 0, then writes each box's mean colour and gives its pixels the box's number. The integer
// types must be wide enough for the region's pixel count.
template <typename Pixel, typename Sum, typename Spread, typename Key, typename MeasureAcc, typename SplitAcc>
int quantizeRegion(const uint8_t* pixels, const PixelFormat& f, int stride, int x, int y, int w, int h,
                   uint8_t* indices, uint32_t* palette) {
    typedef ColorBox<Sum, Spread, Key> Box;
    const uint32_t n = (uint32_t)w * (uint32_t)h;
    Box* boxes = new Box[MAX_BOXES];
    ColorEntry* entries = new ColorEntry[n];

    Sum red = 0, green = 0, blue = 0;
    uint32_t ordinal = 0;
    for (int row = y; row < y + h; row++) {
        const Pixel* p = (const Pixel*)(pixels + (int64_t)row * stride + (int64_t)x * (int)sizeof(Pixel));
        for (int i = 0; i < w; i++) {
            uint32_t v = p[i];
            uint32_t r = ((v >> f.redShift) << f.redLoss) & 0xFF;
            uint32_t g = ((v >> f.greenShift) << f.greenLoss) & 0xFF;
            uint32_t b = ((v >> f.blueShift) << f.blueLoss) & 0xFF;
            // The ordinal is the pixel's row-major place in the region, so its index can be stored
            // correctly whatever order the boxes hold their entries in.
            entries[ordinal] = ColorEntry{ordinal, r << 16 | g << 8 | b};
            ordinal++;
            red += r;
            green += g;
            blue += b;
        }
    }

    Box* box = &boxes[0];
    box->entries = entries;
    box->count = n;
    box->sumRed = red;
    box->sumGreen = green;
    box->sumBlue = blue;
    box->setMeans();

    // Works on a local copy that is stored back at the end, so calls running at the same time may
    // start from the same state.
    uint32_t state = ColorSampler::state.load(std::memory_order_relaxed);
    int count = 1;
    // A result of 0 skips the cutting: the palette gets a single entry and each index is 0.
    if (box->template spread<MeasureAcc>(state) != 0) {
        BoxHeap<Box> heap;
        for (;;) {
            uint32_t mean, shift;
            Sum sum;
            // Picks the channel with the widest spread. Ties go to the later one in the order red,
            // green, blue: spreads of 9, 9, 4 select green.
            if (box->spreadRed > box->spreadBlue) {
                if (box->spreadRed > box->spreadGreen) {
                    mean = box->meanRed, sum = box->sumRed, shift = 16;
                } else {
                    mean = box->meanGreen, sum = box->sumGreen, shift = 8;
                }
            } else if (box->spreadGreen > box->spreadBlue) {
                mean = box->meanGreen, sum = box->sumGreen, shift = 8;
            } else {
                mean = box->meanBlue, sum = box->sumBlue, shift = 0;
            }
            // Adds 1 when the mean falls short of the exact average: with count 4 and sum 10, a
            // mean of 2 gives 8 < 10 and a threshold of 3. Threshold and mask are then shifted to
            // the channel's place in the packed colour.
            uint32_t threshold = mean + ((Sum)mean * box->count < sum ? 1 : 0);
            // count is below 256 here, so a slot is free. The array does not move, which keeps the
            // box pointers in the heap valid.
            Box* rest = &boxes[count++];
            box->template split<SplitAcc>(rest, threshold << shift, 0xFFu << shift);
            // Each half is measured before it is inserted, because the heap places it by the key
            // it has at that moment.
            box->template spread<MeasureAcc>(state);
            heap.insert(box);
            rest->template spread<MeasureAcc>(state);
            heap.insert(rest);
            // The top holds the largest key, so 0 there means that no box is left worth cutting.
            if (count == MAX_BOXES || heap.slots[1]->key == 0) {
                break;
            }
            // The next box to cut leaves the heap first, as cutting and measuring it again changes
            // its key.
            box = heap.removeTop();
        }
    }

    for (int i = 0; i < count; i++) {
        const Box& b = boxes[i];
        palette[i] = b.meanRed << 16 | b.meanGreen << 8 | b.meanBlue;
        // i is at most 255, so the cast to a byte loses nothing.
        for (uint32_t k = 0; k < b.count; k++) {
            indices[b.entries[k].ordinal] = (uint8_t)i;
        }
    }
    ColorSampler::state.store(state, std::memory_order_relaxed);
    delete[] entries;
    delete[] boxes;
    return count;
}

// Tests the limits from the largest down and widens only what the pixel count requires: 640 × 480
// = 307200 pixels use 32-bit sums but 64-bit spreads and keys, while 200 × 100 = 20000 use 32 bits
// throughout.
template <typename Pixel>
int quantizeBuild(const uint8_t* pixels, const PixelFormat& f, int stride, int x, int y, int w, int h,
                  uint8_t* indices, uint32_t* palette) {
    int n = w * h;
    if (n > LIMIT_SUM32) {
        return quantizeRegion<Pixel, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t>(pixels, f, stride, x, y, w, h,
                                                                                       indices, palette);
    }
    if (n > LIMIT_SPREAD32) {
        return quantizeRegion<Pixel, uint32_t, uint64_t, uint64_t, uint64_t, uint32_t>(pixels, f, stride, x, y, w, h,
                                                                                       indices, palette);
    }
    if (n > LIMIT_KEY32) {
        return quantizeRegion<Pixel, uint32_t, uint32_t, uint64_t, uint32_t, uint32_t>(pixels, f, stride, x, y, w, h,
                                                                                       indices, palette);
    }
    return quantizeRegion<Pixel, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(pixels, f, stride, x, y, w, h,
                                                                                   indices, palette);
}

}  // namespace

// indices needs w * h bytes and palette room for 256 entries. Formats without 4 bytes per pixel
// are read as 16-bit pixels.
int GifCodec::quantize(const uint8_t* pixels, const PixelFormat& format, int stride, int width, int height, int x,
                       int y, int w, int h, uint8_t* indices, uint32_t* palette) {
    if (w <= 0 || h <= 0) {
        return 0;
    }
    if (format.bytesPerPixel == 4) {
        return quantizeBuild<uint32_t>(pixels, format, stride, x, y, w, h, indices, palette);
    }
    return quantizeBuild<uint16_t>(pixels, format, stride, x, y, w, h, indices, palette);
}
