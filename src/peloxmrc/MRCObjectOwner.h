// What a declared map object needs of the component that created it: icons, the zoom level, the line-width
// factor, its sibling objects, handler components, the application trigger and a repaint.
#pragma once

#include "platform/PlatformTypes.h"

class IconStyle;
class MRCLocation;
class Object;
class String;
class Trigger;

// The map rendering component implements it; objects and paint rules hold it without owning it.
class MRCObjectOwner {
public:
    virtual ~MRCObjectOwner() = default;

    // Fills icon from a symbol strip (symbolStem and hotSpotStem null: the component's own) or, with a logo URL of
    // eight characters or more, from that logo, at scale; false when no image can be had yet.
    virtual bool loadIcon(IconStyle* icon, const MCHAR* symbolStem, const MCHAR* hotSpotStem, int symbolId,
                          const String& logoUrl, double scale, int transparency, int minSize) = 0;
    // The zoom level the painter last computed.
    virtual int getZoomLevel() = 0;
    // The factor of line widths and label fonts (1.0 on ordinary screens).
    virtual double getLineWidthFactor() = 0;
    // The declared object of that id, or null.
    virtual MRCLocation* findMapObject(const String& id) = 0;
    // The component's child component of that name (created from the skin when it declares one), or null.
    virtual Object* findHandler(const String& name) = 0;
    // The application trigger, or null.
    virtual Trigger* getTrigger() = 0;
    // Asks the root panel to repaint its whole area.
    virtual void repaintAll() = 0;
};
