// The stand-in for a skin's image strip that draws symbol items.
#include "peloxmc/MMCSymbolImageLib.h"

#include "peloxmc/MMCSymbolImage.h"

namespace {

// The picture the slot's strip gives for the creator's rectangle; the strip's whole picture while the rectangle gives
// none (an item whose symbol has not come yet), which every call passes on to anyway; null without a strip.
Image* pictureOf(ImageResource** slot, MMCSymbolImage* creator)
{
    if (!slot || !*slot)
        return nullptr;
    Image* cell = creator ? (*slot)->getCellImage(*creator) : nullptr;
    return cell ? cell : (*slot)->sourceImage;
}

} // namespace

MMCSymbolImageLib::MMCSymbolImageLib(ImageResource** slot, MMCSymbolImage* creator)
    : ImageResource(pictureOf(slot, creator), 0, String(u"symbols")), creator(creator)
{
    if (slot && *slot) {
        width = (*slot)->width;
        height = (*slot)->height;
    }
    link(slot);
}

MMCSymbolImageLib::~MMCSymbolImageLib()
{
    if (headSlot && *headSlot == this)
        *headSlot = previous;
    // The picture is a cell copy cached by the previous strip.
    sourceImage = nullptr;
}

bool MMCSymbolImageLib::instanceof(int classId) const
{
    return classId == OID_MMCSYMBOLIMAGELIB || ImageResource::instanceof(classId);
}

void MMCSymbolImageLib::link(ImageResource** slot)
{
    if (headSlot || !slot || !*slot)
        return;
    headSlot = slot;
    previous = *slot;
    *slot = this;
}

void MMCSymbolImageLib::drawCell(int index, Graphics* g, int x, int y, int alpha)
{
    if (previous)
        previous->drawCell(index, g, x, y, alpha);
}

void MMCSymbolImageLib::drawRegion(const Rectangle* region, Graphics* g, int x, int y, int alpha)
{
    if (region && region->instanceof(OID_MMCSYMBOLIMAGE)) {
        MMCSymbolImage* item = const_cast<MMCSymbolImage*>(static_cast<const MMCSymbolImage*>(region));
        if (MImageLib* strip = item->getImage())
            strip->drawRegion(item, g, x, y, alpha);
        return;
    }
    if (previous)
        previous->drawRegion(region, g, x, y, alpha);
}

Image* MMCSymbolImageLib::getCellImage(const Rectangle& region)
{
    return previous ? previous->getCellImage(region) : nullptr;
}

int MMCSymbolImageLib::getCellSize(bool vertical) { return previous ? previous->getCellSize(vertical) : 0; }

int MMCSymbolImageLib::getContentSize(int index, bool vertical)
{
    return previous ? previous->getContentSize(index, vertical) : 0;
}

bool MMCSymbolImageLib::isTransparentAt(int index, int x, int y)
{
    return previous ? previous->isTransparentAt(index, x, y) : true;
}

bool MMCSymbolImageLib::isTransparentIn(const Rectangle& region, int x, int y)
{
    return previous ? previous->isTransparentIn(region, x, y) : true;
}
