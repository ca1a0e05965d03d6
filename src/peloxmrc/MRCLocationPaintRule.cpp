// A point object's paint rule: the icon (symbol or logo) and its scale over a range of map resolutions, with the
// icon loaded at most once per tenth of its full size.
#include "peloxmrc/MRCLocationPaintRule.h"

#include "mapengine/MapTransform.h"
#include "mapengine/ViewMath.h"
#include "mbase/String.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

void deleteIcons(Vector& cache)
{
    for (int i = 0; i < cache.size(); i++)
        delete static_cast<IconStyle*>(cache.elementAt(i));
    cache.removeAllElements(false);
}

}  // namespace

MRCLocationPaintRule::MRCLocationPaintRule(MGeneric* record, MRCObjectOwner* owner) : MRCPaintRuleBase(record, owner)
{
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        int type = record->getDescriptor()->getType(i);
        if (type == D::INT && RecordFields::named(record, i, u"MinMPP"))
            minMPP = record->getINT(i);
        else if (type == D::INT && RecordFields::named(record, i, u"SymbolID"))
            symbolId = record->getINT(i);
        else if (type == D::DOUBLE && RecordFields::named(record, i, u"MinScaleFactor"))
            minScaleFactor = record->getDOUBLE(i);
        else if (type == D::DOUBLE && RecordFields::named(record, i, u"MaxScaleFactor"))
            maxScaleFactor = record->getDOUBLE(i);
        else if (type == D::STRING && RecordFields::named(record, i, u"LogoURL"))
            logoUrlIndex = i;
    }
}

MRCLocationPaintRule::~MRCLocationPaintRule() { deleteIcons(iconCache); }

int MRCLocationPaintRule::getMinMPP() { return minMPP; }

int MRCLocationPaintRule::getSymbolId() { return symbolId; }

const MCHAR* MRCLocationPaintRule::getLogoUrl()
{
    return logoUrlIndex >= 0 ? RecordFields::stringAt(record, logoUrlIndex) : nullptr;
}

double MRCLocationPaintRule::getScaleFactor(double mpp, double upperMPP)
{
    double min = minMPP;
    // Two rules of one "MinMPP", or an object range ending where the rule starts: no range to scale over.
    if (upperMPP == min)
        return maxScaleFactor;
    return maxScaleFactor - (mpp - min) / (upperMPP - min) * (maxScaleFactor - minScaleFactor);
}

Vector* MRCLocationPaintRule::getIconCache() { return &iconCache; }

int MRCLocationPaintRule::scaleStep(double scale)
{
    // Factors above 1 would give negative steps: they are shown at full size.
    int k = ViewMath::truncInt(10.0 - scale * 10.0);
    return k < 0 ? 0 : k >= SCALE_STEPS ? SCALE_STEPS - 1 : k;
}

void MRCLocationPaintRule::prepareIcon(MapTransform* view, double upperMPP)
{
    prepareIconFrom(view, upperMPP, getIconCache(), getSymbolId(), getLogoUrl());
}

void MRCLocationPaintRule::prepareIconFrom(MapTransform* view, double upperMPP, Vector* cache, int symbol,
                                           const MCHAR* logo)
{
    if (!view)
        return;
    double mpp = view->getMetresPerPixel();
    int k = scaleStep(getScaleFactor(mpp, upperMPP));
    if (k < cache->size()) {
        if (IconStyle* cached = static_cast<IconStyle*>(cache->elementAt(k))) {
            icon = *cached;
            return;
        }
    }
    if (!owner)
        return;
    String url(logo ? logo : u"");
    if (!owner->loadIcon(&icon, nullptr, nullptr, symbol, url, 1.0 - k * 0.1, 255, 5))
        return;
    if (k < cache->size())
        delete static_cast<IconStyle*>(cache->elementAt(k));
    cache->setElementAt(new IconStyle(icon), k);
}
