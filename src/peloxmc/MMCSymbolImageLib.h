// The stand-in for a skin's image strip that lets its widgets draw symbol items: a region that is a symbol item is
// drawn from the item's own symbol strip, every other call goes to the strip it stands in front of.
#pragma once

#include "mwt/ImageResource.h"

class MMCSymbolImage;

constexpr int OID_MMCSYMBOLIMAGELIB = 1215;

// It takes the place of the skin's strip in the skin's slot, so it is an image resource as the slot's strips are.
// The item that made it deletes it, which puts the previous strip back; so the item goes before the widget it was
// attached to and before the widget whose skin that is (which releases the strip in the slot when it goes).
class MMCSymbolImageLib : public ImageResource {
public:
    // Over the picture the slot's strip gives for the creator's rectangle, with that strip's sizes; then in front of
    // the slot's strip.
    MMCSymbolImageLib(ImageResource** headSlot, MMCSymbolImage* creator);
    // Puts the previous strip back into the slot while this one stands there; the picture it was built over belongs
    // to the previous strip's cache and stays.
    ~MMCSymbolImageLib() override;

    bool instanceof(int classId) const override;

    void drawCell(int index, Graphics* g, int x, int y, int alpha) override;
    // A symbol item draws its own rectangle from its strip (nothing while the strip is missing); any other region
    // the previous strip draws.
    void drawRegion(const Rectangle* region, Graphics* g, int x, int y, int alpha) override;
    Image* getCellImage(const Rectangle& region) override;
    int getCellSize(bool vertical) override;
    int getContentSize(int index, bool vertical) override;
    bool isTransparentAt(int index, int x, int y) override;
    bool isTransparentIn(const Rectangle& region, int x, int y) override;

    // Puts itself in front of the slot's strip, unless it stands in front of one already or the slot is empty.
    virtual void link(ImageResource** slot);

    // Borrowed.
    ImageResource* previous = nullptr;
    ImageResource** headSlot = nullptr;
    MMCSymbolImage* creator;
};
