// The toolkit's raster image: a bitmap in a memory context that the platform draws into and code reads directly.
#include "mawt/Image.h"

#include <new>

#include "mawt/Color.h"
#include "mawt/DrawingClassIds.h"
#include "mawt/GdiGraphics.h"
#include "mawt/GifCodec.h"
#include "mawt/Toolkit.h"
#include "mbase/GlobalContext.h"
#include "mbase/Log.h"
#include "mbase/StandardColors.h"

Image* Image::createImage(int width, int height, int depth)
{
    // The slot, its factory and the factory's class are each checked before the cast. The
    // prototype's answer is final: a null from makeImage goes to the caller, with no fallback to a
    // plain Image.
    StandardColors* table = static_cast<StandardColors*>(GlobalContext::getSlot(GlobalContext::SLOT_COLORS));
    if (table && table->imageFactory && table->imageFactory->instanceof(OID_IMAGE))
        return static_cast<Image*>(table->imageFactory)->makeImage(width, height, depth);
    return withBitmap(new (std::nothrow) Image(), width, height, depth);
}

Image* Image::withBitmap(Image* image, int width, int height, int depth)
{
    if (!image)
        return nullptr;
    // createDIB is virtual, so a subclass can make its bitmap differently. After a failure that
    // leaves bitmap null, the delete is cheap because the destructor returns at once.
    if (!image->createDIB(width, height, depth)) {
        delete image;
        return nullptr;
    }
    return image;
}

Image::~Image()
{
    if (!bitmap)
        return;
    if (bitmap->dib) {
        // The context gives the bitmap up before it is deleted.
        delete bitmap->dc;
        // Cleared so that the delete shared by both paths below does not free the context twice.
        bitmap->dc = nullptr;
        if (!plat::GdiObject::deleteObject(bitmap->dib))
            Log::getLog()->log(String("Image::~Image() delete bitmap failed "), 4);
    }
    delete bitmap->dc;
    delete bitmap;
}

bool Image::instanceof(int classId) const
{
    // createImage relies on this answer before it casts the installed factory to Image.
    return classId == OID_IMAGE || Object::instanceof(classId);
}

Graphics* Image::getGraphics(Graphics* previous)
{
    if (!bitmap)
        return nullptr;
    Graphics* g = createGraphics();
    // On either null return previous is untouched and still belongs to the caller.
    if (!g)
        return nullptr;
    // The previous graphics goes first: it puts the context's own pen and brush back, which the new one then
    // records, instead of recording objects that are deleted with the previous graphics.
    if (previous)
        g->takeBuffer(previous);
    // The cast is unchecked, so an override of createGraphics must return a GdiGraphics.
    static_cast<GdiGraphics*>(g)->attachImage(this);
    return g;
}

int Image::getWidth() const
{
    return bitmap ? bitmap->info.width : -1;
}

int Image::getHeight() const
{
    return bitmap ? bitmap->info.height : -1;
}

bool Image::isValid() const
{
    return bitmap != nullptr;
}

void Image::encodeGif(int x, int y, int w, int h, uint8_t*& buffer, int& capacity, int& length)
{
    // Without a bitmap, buffer, capacity and length keep the values they came in with.
    if (!bitmap)
        return;
    GifCodec::encode(bitmap->pixels, format, bitmap->stride(), getWidth(), getHeight(), x, y, w, h, buffer, capacity,
                     length);
}

void Image::encodeGif(uint8_t*& buffer, int& capacity, int& length)
{
    // Without a bitmap both sizes are -1, but the region overload returns before using them.
    encodeGif(0, 0, getWidth(), getHeight(), buffer, capacity, length);
}

void Image::setDirectPixels(void*) {}

Graphics* Image::createGraphics()
{
    return new (std::nothrow) GdiGraphics(0, 0, getWidth(), getHeight());
}

bool Image::createDIB(int width, int height, int depth)
{
    // An image gets its bitmap once; a second call fails and leaves the first in place.
    if (bitmap)
        return false;
    Toolkit* tk = Toolkit::getDefaultToolkit();
    if (depth == 0)
        depth = tk->getColorDepth();
    // An unsupported depth leaves the format unfilled; no bitmap is made from it.
    PixelFormat f = {};
    tk->getPixelFormat(depth, f);
    if (f.bytesPerPixel == 0)
        return false;
    // The limit also keeps byte counts within an int: 8192 x 8192 at 4 bytes a pixel is
    // 268,435,456.
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        return false;
    plat::ChannelMasks masks = {f.redMask(), f.greenMask(), f.blueMask()};
    plat::Bitmap* dib = plat::Bitmap::create(width, height, f.bytesPerPixel * 8, masks);
    if (!dib)
        return false;
    NativeBitmap* nb = new (std::nothrow) NativeBitmap();
    plat::DeviceContext* dc = nb ? new (std::nothrow) plat::DeviceContext() : nullptr;
    // A null dc means that either allocation failed; deleting a null nb is harmless.
    if (!dc) {
        delete nb;
        plat::GdiObject::deleteObject(dib);
        return false;
    }
    format = f;
    nb->dc = dc;
    nb->dib = dib;
    nb->oldBitmap = dc->selectBitmap(dib);
    // Success is read from the context's target. On failure the context goes first, then the
    // bitmap, as in the destructor.
    if (dc->target() != dib) {
        delete dc;
        delete nb;
        plat::GdiObject::deleteObject(dib);
        return false;
    }
    nb->pixels = dib->pixels();
    nb->info.width = dib->width();
    nb->info.height = dib->height();
    // Pixel bytes of one row without padding, so 5 pixels of 3 bytes give 15; code stepping
    // between rows uses stride().
    nb->info.widthBytes = dib->width() * dib->bytesPerPixel();
    nb->info.planes = 1;
    nb->info.bitsPixel = (int16_t)dib->bitsPerPixel();
    nb->info.bits = dib->pixels();
    // Set last, so every failure above leaves the image without a bitmap and isValid false.
    bitmap = nb;
    return true;
}

Image* Image::makeImage(int, int, int)
{
    return nullptr;
}

int Image::getPixel(int x, int y)
{
    const plat::Bitmap* dib = bitmap ? bitmap->dib : nullptr;
    if (!dib || x < 0 || y < 0 || x >= dib->width() || y >= dib->height())
        return 0xFFFFFF;
    // Platform colour words hold red in the low byte: pure red arrives as 0x0000FF and is returned
    // as 0xFF0000.
    return (int)swapRedBlue(dib->toColorRef(dib->rawPixel(x, y)));
}

int Image::setPixel(int x, int y, int rgb)
{
    plat::Bitmap* dib = bitmap ? bitmap->dib : nullptr;
    if (!dib || x < 0 || y < 0 || x >= dib->width() || y >= dib->height())
        return -1;
    uint32_t p = dib->toPixel(swapRedBlue((uint32_t)rgb));
    dib->setRawPixel(x, y, p);
    // Converted back from the stored pixel, so rounding by a shallow depth shows in the answer. It
    // is not swapped back: with 8 bits a channel, 0xFF8000 returns 0x0080FF.
    return (int)dib->toColorRef(p);
}

void Image::setTransparentColor(const Color& color)
{
    transparent = true;
    // The colour lives in the bitmap, in platform order and without its top byte; without a bitmap
    // only the flag changes.
    if (bitmap)
        bitmap->transparentColor = swapRedBlue(color.value & 0xFFFFFF);
}

void Image::clearTransparentColor()
{
    // The bitmap keeps its old colour, so it means something only while hasTransparentColor is
    // true.
    transparent = false;
}
