// The symbol icon of a found place: one cell of a symbol strip that the application loads from its resources.
#pragma once

#include <cstdint>

#include "mawt/Rectangle.h"
#include "mbase/String.h"

class Maplet;
class MImageLib;
class MMCSymbolImageLib;
class MWTComponent;
class SkinRP;

constexpr int OID_MMCSYMBOLIMAGE = 1216;

// The inherited rectangle is the part of the item's cell that holds pixels, in coordinates of the strip.
class MMCSymbolImage : public Rectangle {
public:
    MMCSymbolImage() = default;
    // Deletes the stand-in strip it put into a skin, which puts the skin's own strip back.
    ~MMCSymbolImage() override;

    bool instanceof(int classId) const override;

    // Stores the owner and, when symbol is 0 or more, the symbol number (a negative argument keeps the number an
    // answer set before). Names the strip from the application parameters "res" and "psym" and starts loading.
    void init(SkinRP* owner, int symbol);
    // A widget that is to show this item: unless one stands there already, a stand-in strip goes in front of the
    // widget's skin strip, so that the widget draws this item through its skin. Delete the item before the widget.
    virtual void attachTo(MWTComponent* widget);
    // The strip, asking for it again while it is missing; null until it has arrived.
    virtual MImageLib* getImage();
    // Asks the root map panel's resource cache for the strip (its first answers are nothing while it loads in the
    // background); with the strip in hand the rectangle becomes the used part of the item's cell.
    virtual void load();
    // The maplet of the map panel at the root of the owner's widget tree, whose resource cache holds the strips;
    // null without one.
    Maplet* resourceMaplet() const;

    // The strip is symbol / 10, the cell symbol % 10; a negative number names no cell and loads nothing.
    int16_t symbol = 0;
    // Borrowed from the application's resource cache.
    MImageLib* image = nullptr;
    String resourceName;
    // The skin panel of the widget tree: its application gives the parameters, its root the map panel.
    SkinRP* owner = nullptr;

    // The stand-in strip this item put into a skin, or null; owned.
    MMCSymbolImageLib* wrapper = nullptr;

    // The strip's cells.
    static constexpr int CELLS = 10;

    MMCSymbolImage(const MMCSymbolImage&) = delete;
    MMCSymbolImage& operator=(const MMCSymbolImage&) = delete;
};
