// A point object's paint rule: the icon (symbol or logo) and its scale over a range of map resolutions, with the
// icon loaded at most once per tenth of its full size.
#pragma once

#include "mbase/Vector.h"
#include "peloxmrc/IconStyle.h"
#include "peloxmrc/MRCPaintRuleBase.h"
#include "platform/PlatformTypes.h"

class MapTransform;

// Record fields, by name (case ignored) and type, the last of a name winning: "MinMPP" int, "SymbolID" int,
// "MinScaleFactor" double, "MaxScaleFactor" double, "LogoURL" string.
class MRCLocationPaintRule : public MRCPaintRuleBase {
public:
    // The cache holds the icon sizes 1.0, 0.9, ... 0.1 by scale step.
    static constexpr int SCALE_STEPS = 10;

    // Takes over record (may be null: a rule of defaults).
    MRCLocationPaintRule(MGeneric* record, MRCObjectOwner* owner);
    // Deletes the cached icons, then the record.
    ~MRCLocationPaintRule() override;

    // Makes icon ready for the view's resolution, the rule's range ending at upperMPP.
    virtual void prepareIcon(MapTransform* view, double upperMPP);
    virtual int getMinMPP();
    virtual int getSymbolId();
    // The logo URL of the record, or null.
    virtual const MCHAR* getLogoUrl();
    // maxScaleFactor at minMPP falling to minScaleFactor at upperMPP; maxScaleFactor when the range is empty.
    virtual double getScaleFactor(double mpp, double upperMPP);
    // The cache of loaded icons by scale step, never null.
    virtual Vector* getIconCache();

    // The step (0 to 9) of a scale: the tenths below full size, truncated.
    static int scaleStep(double scale);

    IconStyle icon;
    int minMPP = -1;
    int symbolId = -1;
    double minScaleFactor = 0.0;
    double maxScaleFactor = 1.0;
    int logoUrlIndex = -1;
    Vector iconCache{SCALE_STEPS};

protected:
    // prepareIcon with the icon's source given: the cache to serve from and the symbol or logo to load into it.
    void prepareIconFrom(MapTransform* view, double upperMPP, Vector* cache, int symbol, const MCHAR* logo);
};
