// DibGraphics: the one-to-one image copy with a transparent colour and constant opacity.
#include <cstdint>

#include "bitmapgraphics/DibGraphics.h"
#include "bitmapgraphics/DibImage.h"
#include "bitmapgraphics/PixelOps.h"

namespace {

// One row: a single pixel when w is odd, a pair for bit 1, four for bit 2, then groups of eight.
template <class P, class Op>
void copyRows(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int w, int h, Op op)
{
    // Strides count bytes, so the rows advance on the byte pointers. A width of 13 is copied as
    // one pixel, then four, then one group of eight.
    for (int y = 0; y < h; y++, src += srcStride, dst += dstStride) {
        const P* s = reinterpret_cast<const P*>(src);
        P* d = reinterpret_cast<P*>(dst);
        if (w & 1) {
            op(*s++, *d++);
        }
        if (w & 2) {
            op(s[0], d[0]);
            op(s[1], d[1]);
            s += 2, d += 2;
        }
        if (w & 4) {
            op(s[0], d[0]);
            op(s[1], d[1]);
            op(s[2], d[2]);
            op(s[3], d[3]);
            s += 4, d += 4;
        }
        for (int n = w >> 3; n > 0; n--, s += 8, d += 8) {
            op(s[0], d[0]);
            op(s[1], d[1]);
            op(s[2], d[2]);
            op(s[3], d[3]);
            op(s[4], d[4]);
            op(s[5], d[5]);
            op(s[6], d[6]);
            op(s[7], d[7]);
        }
    }
}

// The keyed and plain loops of one pixel type and blend.
template <class P, class Blend>
void copyWith(const DibImage* source, const uint8_t* s, uint8_t* d, int dstStride, int w, int h, Blend blend)
{
    if (source->hasTransparentColor()) {
        // The key is in the image's own pixel format, so source pixels are compared without
        // conversion. A matching pixel leaves the target as it is.
        P key = sizeof(P) == 4 ? (P)source->transparentPixel32 : (P)source->transparentPixel16;
        copyRows<P>(s, source->stride, d, dstStride, w, h, [key, blend](P sp, P& dp) {
            if (sp != key)
                dp = blend(sp, dp);
        });
        return;
    }
    copyRows<P>(s, source->stride, d, dstStride, w, h, [blend](P sp, P& dp) { dp = blend(sp, dp); });
}

}

void DibGraphics::drawImage(Image* img, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                            int srcHeight, int alpha)
{
    // Leaving before any flush keeps a pending fill waiting, as nothing is drawn over it.
    if (alpha == 0)
        return;
    // DibImage::createDIB sets directAccess for the formats it can reach directly, and the cast
    // relies on that mark.
    DibImage* source = img && img->directAccess == 1 ? static_cast<DibImage*>(img) : nullptr;
    // Images in another pixel format than this one's go to the platform, which converts.
    bool direct = source && source->pixels && image && image->pixels && (packageFlags & 2) == 0 &&
                  width == srcWidth && height == srcHeight &&
                  source->bytesPerPixel() == image->bytesPerPixel() && source->bitsPerPixel() == image->bitsPerPixel();
    if (!direct || !blit(source, x, y, srcX, srcY, srcWidth, srcHeight, alpha))
        GdiGraphics::drawImage(img, x, y, width, height, srcX, srcY, srcWidth, srcHeight, alpha);
}

bool DibGraphics::blit(DibImage* source, int x, int y, int srcX, int srcY, int w, int h, int alpha)
{
    int bits = source->bitsPerPixel(), bpp = source->bytesPerPixel();
    if (alpha < 255 && !(bits == 24 && bpp == 4) && !(bpp == 2 && (bits == 16 || bits == 12)))
        return true;
    // Blending reads the target and keyed pixels let it show through, so the waiting fill must be
    // in place first.
    flushPendingFill();
    // 64-bit so that no coordinate sum can wrap into the image.
    int64_t dx = (int64_t)x + tx, dy = (int64_t)y + ty, sx = srcX, sy = srcY, cw = w, ch = h;
    // A negative source start moves the target instead: srcX -3 with width 10 becomes source 0,
    // target 3 further right and width 7.
    if (sx < 0) {
        dx -= sx;
        cw += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        ch += sy;
        sy = 0;
    }
    // The source edges are applied before the clip, so no pixel outside the source is read.
    if (sx + cw > source->getWidth())
        cw = source->getWidth() - sx;
    if (sy + ch > source->getHeight())
        ch = source->getHeight() - sy;
    // Source and target advance together to stay aligned: with clipLeft 5 and a target at 2, the
    // width loses 3 and the source start gains 3.
    if (dx < clipLeft) {
        cw -= clipLeft - dx;
        sx += clipLeft - dx;
        dx = clipLeft;
    }
    if (dy < clipTop) {
        ch -= clipTop - dy;
        sy += clipTop - dy;
        dy = clipTop;
    }
    if (dx + cw > clipRight)
        cw = clipRight - dx;
    if (dy + ch > clipBottom)
        ch = clipBottom - dy;
    // The cuts can take a size to zero or below when nothing overlaps. Past this test the start
    // lies inside both images and the sizes fit an int.
    if (cw < 1 || ch < 1)
        return true;
    // One bpp serves both addresses because drawImage lets only images of equal pixel size
    // through.
    const uint8_t* s = source->pixels + (intptr_t)sy * source->stride + (intptr_t)sx * bpp;
    uint8_t* d = image->pixels + (intptr_t)dy * image->stride + (intptr_t)dx * bpp;
    int iw = (int)cw, ih = (int)ch, ds = image->stride;
    if (alpha >= 255) {
        if (bpp == 4)
            copyWith<uint32_t>(source, s, d, ds, iw, ih, [](uint32_t sp, uint32_t) { return sp; });
        else
            copyWith<uint16_t>(source, s, d, ds, iw, ih, [](uint16_t sp, uint16_t) { return sp; });
        return true;
    }
    // The opacity is scaled by 128 and then rounded to the steps each blend takes. For 24 bits the
    // rounding gives alpha back unchanged.
    uint32_t A = (uint32_t)alpha * 128;
    if (bits == 24) {
        uint32_t a = (A + 64) >> 7;
        copyWith<uint32_t>(source, s, d, ds, iw, ih, [a](uint32_t sp, uint32_t dp) { return PixelOps::blend24(dp, sp, a); });
    } else if (bits == 16) {
        // This is alpha divided by 8 and rounded, from 0 to 32: 128 gives 16, 254 gives 32 and 3
        // gives 0.
        uint32_t a = (A + 512) >> 10;
        copyWith<uint16_t>(source, s, d, ds, iw, ih, [a](uint16_t sp, uint16_t dp) { return PixelOps::blend16(dp, sp, a); });
    } else {
        // This is alpha divided by 16 and rounded, from 0 to 16: 128 gives 8 and 254 gives 16.
        uint32_t a = (A + 1024) >> 11;
        copyWith<uint16_t>(source, s, d, ds, iw, ih, [a](uint16_t sp, uint16_t dp) { return PixelOps::blend12(dp, sp, a); });
    }
    return true;
}
