// The base of every map object that map commands declare: a point with an icon, its declaration fields, paint
// rules by resolution, handler and properties, its place in map units and the lock that guards it.
#include "peloxmrc/MRCLocation.h"

#include "mapengine/MapObjectPainter.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapletClassIds.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/ObjectPainter.h"
#include "mapengine/MapObjectClassIds.h"
#include "mbase/Log.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/MRCPaintRuleFactory.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

void logError(const String& text) { Log::getLog()->log(text, 4); }

// Cuts a computed map coordinate to an int from 0 to the raster side, both ends included. With a
// side of 1000, -3 gives 0, 12.9 gives 12 and 1000.7 gives 1000.
int holdIn(double v, int side)
{
    // A map without a raster holds nothing back but the engine's own bound.
    int high = side > 0 ? side : VLKPMap::MAX_RASTER_SIDE;
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0 and never
    // reaches the cast.
    if (!(v > 0))
        return 0;
    // The bound is tested before the cast, because converting a double too large for int is
    // undefined.
    return v >= high ? high : static_cast<int>(v);
}

// Callers clear activeRule first, since it points at one of these rules. Empty slots need no test,
// as deleting null does nothing.
void deleteRules(Vector& rules)
{
    for (int i = 0; i < rules.size(); i++)
        delete static_cast<MRCLocationPaintRule*>(rules.elementAt(i));
    rules.removeAllElements(false);
}

}  // namespace

// The owner and the three handlers are only referred to: the destructor deletes none of them, so
// they must outlive their use here.
MRCLocation::MRCLocation(MRCObjectOwner* owner, MapObjectPainter* painter, ObjectPainter* objectPainter,
                         ObjectInfoProvider* textProvider, const String& id)
    : owner(owner), objectId(id)
{
    this->painter = painter;
    objectHandler = objectPainter;
    infoProvider = textProvider;
}

MRCLocation::MRCLocation(MRCObjectOwner* owner, const String& id) : owner(owner), objectId(id) {}

// Sets the world coordinate only; placed stays false until computeMapCoordinates converts it.
MRCLocation::MRCLocation(MRCObjectOwner* owner, MapObjectPainter* painter, ObjectPainter* objectPainter,
                         ObjectInfoProvider* textProvider, const String& id, double longitude, double latitude)
    : MRCLocation(owner, painter, objectPainter, textProvider, id)
{
    this->longitude = longitude;
    this->latitude = latitude;
}

MRCLocation::~MRCLocation()
{
    mgLock.lock();
    activeRule = nullptr;
    // The rules go after the lock is released: an animation rule leaves the trigger under the trigger's client
    // lock, which commands hold before they take an object's lock.
    Vector rules(paintRules.size() + 1);
    // The pointers move to the local vector and the member is emptied without deleting, so each
    // rule is deleted exactly once, by deleteRules below.
    for (int i = 0; i < paintRules.size(); i++)
        rules.addElement(paintRules.elementAt(i));
    paintRules.removeAllElements(false);
    mgLock.unlock();
    deleteRules(rules);
    mgLock.lock();
    clearIcons(iconCache);
    clearIcons(mouseOverIconCache);
    delete logoUrl;
    delete mouseOverLogoUrl;
    properties.clear(true, true);
    delete parentMGeneric;
    parentMGeneric = nullptr;
    mgLock.unlock();
}

bool MRCLocation::instanceof(int classId) const
{
    return classId == OID_MRCLOCATION || classId == OID_MAPLAYER;
}

void MRCLocation::clearIcons(Vector& cache)
{
    for (int i = 0; i < cache.size(); i++)
        delete static_cast<IconStyle*>(cache.elementAt(i));
    cache.removeAllElements(false);
}

void MRCLocation::releaseRecordParts()
{
    activeRule = nullptr;
    deleteRules(paintRules);
}

// Takes ownership of record, which may be null. Rules made from the old record go before it does,
// because they share its descriptors.
void MRCLocation::keepRecord(MGeneric* record)
{
    // Reading the same record again must not delete it just before its fields are read.
    if (record == parentMGeneric)
        return;
    releaseRecordParts();
    delete parentMGeneric;
    parentMGeneric = record;
    // Positions found in the previous record mean other fields, or none, in this one.
    logoUrlIndex = -1;
    descriptionIndex = -1;
    mouseOverLogoUrlIndex = -1;
}

// Handles strings differently in its two modes. A declaration is kept, so for URLs and the
// description only the field index is stored and the text is looked up later. An update stays with
// the caller, so its URLs are copied into logoUrl or mouseOverLogoUrl and the index is set to -1.
// Fields missing from the record keep their present values.
void MRCLocation::readDeclaration(MGeneric* record, bool isUpdate)
{
    mgLock.lock();
    if (!isUpdate) {
        keepRecord(record);
        clearIcons(iconCache);
        clearIcons(mouseOverIconCache);
    }
    // Any record may change the coordinate, so the object counts as unplaced until
    // computeMapCoordinates runs again.
    placed = false;
    // Lets one update carry both LogoURL and SymbolID. The first of the two to appear drops the
    // other's old value and sets the flag; the second then leaves the first alone. Without the
    // flag, SymbolID after LogoURL would delete the URL just read.
    bool iconHalfReset = false;
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        int type = record->getDescriptor()->getType(i);
        auto is = [&](const MCHAR* name, int wanted) { return type == wanted && RecordFields::named(record, i, name); };
        if (is(u"Coordinate", D::MGENERIC)) {
            RecordFields::readPair(record->getMGENERIC(i), longitude, latitude);
        } else if (is(u"LogoURL", D::STRING)) {
            if (!isUpdate) {
                logoUrlIndex = i;
                continue;
            }
            if (!iconHalfReset) {
                symbolId = -1;
                clearIcons(iconCache);
                iconHalfReset = true;
            }
            delete logoUrl;
            logoUrl = new String(record->getSTRING(i));
            logoUrlIndex = -1;
        } else if (is(u"SymbolID", D::INT)) {
            if (isUpdate) {
                if (!iconHalfReset) {
                    logoUrlIndex = -1;
                    delete logoUrl;
                    logoUrl = nullptr;
                    iconHalfReset = true;
                }
                // Outside the flag test, because a cached icon was loaded for the former symbol
                // even when the URL has already been dealt with.
                clearIcons(iconCache);
            }
            symbolId = record->getINT(i);
        } else if (is(u"MaxMPP", D::INT)) {
            maxMPP = record->getINT(i);
        } else if (is(u"MinMPP", D::INT)) {
            minMPP = record->getINT(i);
        } else if (is(u"Transparency", D::INT)) {
            // The transparency goes into loadIcon, so an icon cached earlier still has the old
            // one.
            if (isUpdate)
                clearIcons(iconCache);
            transparency = record->getINT(i);
        } else if (is(u"Description", D::STRING)) {
            // The description has no copy of its own: getDescription reads it from the kept
            // record. An update therefore overwrites that field, which must exist in the
            // declaration.
            if (!isUpdate)
                descriptionIndex = i;
            else if (RecordFields::has(parentMGeneric, descriptionIndex, D::STRING))
                parentMGeneric->setSTRING(descriptionIndex, record->getSTRING(i));
            else
                logError(u"Cannot update description, since a description can only be replaced, not added");
        } else if (is(u"SymbolIDOnMouseOver", D::INT)) {
            // No flag is used for the mouse-over pair: each field drops the other's value, so in
            // an update with both the later one wins.
            if (isUpdate) {
                mouseOverLogoUrlIndex = -1;
                delete mouseOverLogoUrl;
                mouseOverLogoUrl = nullptr;
                clearIcons(mouseOverIconCache);
            }
            mouseOverSymbolId = record->getINT(i);
            acceptsMouseOver = true;
        } else if (is(u"LogoURLOnMouseOver", D::STRING)) {
            if (!isUpdate) {
                mouseOverLogoUrlIndex = i;
            } else {
                mouseOverSymbolId = -1;
                clearIcons(mouseOverIconCache);
                delete mouseOverLogoUrl;
                mouseOverLogoUrl = new String(record->getSTRING(i));
                mouseOverLogoUrlIndex = -1;
            }
            acceptsMouseOver = true;
        }
    }
    // Rules, handler and properties come from a declaration alone; an update leaves them as they
    // are. Both calls run under the lock taken above, which parsePaintRules takes a second time,
    // so it has to be re-entrant.
    if (!isUpdate) {
        parsePaintRules(record);
        getHandlerandPropertiesFromMGeneric();
    }
    mgLock.unlock();
}

// Makes a single pass looking for one name at a time, so the rule fields must stand in ascending
// order. If "PaintRule:1" comes before "PaintRule:0", only rule 0 is found.
void MRCLocation::parsePaintRules(MGeneric* record)
{
    mgLock.lock();
    activeRule = nullptr;
    deleteRules(paintRules);
    int next = 0;
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        if (record->getDescriptor()->getType(i) != D::MGENERIC)
            continue;
        String name(u"PaintRule:");
        name.append(next);
        if (!RecordFields::named(record, i, name.c_str()))
            continue;
        MGeneric* ruleRecord = record->takeMGENERIC(i);
        MRCLocationPaintRule* rule = MRCPaintRuleFactory::getInstance()->createPaintRule(ruleRecord, owner);
        // The number advances only after a rule was made. When rule 0 fails, the pass goes on
        // looking for "PaintRule:0", and "PaintRule:1" is not matched.
        if (!rule) {
            logError(u"Problems parsing PaintRules");
            continue;
        }
        paintRules.addElement(rule);
        next++;
    }
    mgLock.unlock();
}

// Expects the caller to hold mgLock, as it changes the handlers and properties without taking it.
// The check logs a violation but does not stop the work.
void MRCLocation::getHandlerandPropertiesFromMGeneric()
{
    if (!mgLock.isLocked())
        logError(u"getHandlerandPropertiesFromMGeneric should only be called if mgLock is aquired!");
    MGeneric* record = parentMGeneric;
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        if (record->getDescriptor()->getType(i) != D::MGENERIC || !RecordFields::named(record, i, u"Customize"))
            continue;
        logError(u"customize not supported");
        MGeneric* customize = record->getMGENERIC(i);
        Object* handler = nullptr;
        int fields = customize ? customize->getFieldCount() : 0;
        for (int f = 0; f < fields; f++) {
            int type = customize->getDescriptor()->getType(f);
            if (type == D::STRING && RecordFields::named(customize, f, u"Handler")) {
                handler = owner ? owner->findHandler(String(customize->getSTRING(f))) : nullptr;
            } else if (type == D::MGENERIC_ARR && RecordFields::named(customize, f, u"Properties")) {
                for (int e = 0; e < customize->getARRLength(f); e++) {
                    MGeneric* pair = customize->getARRMGENERIC(f, e);
                    // A property needs a string in field 0 (the key) and in field 1 (the value);
                    // other pairs are skipped.
                    if (!RecordFields::has(pair, 0, D::STRING) || !RecordFields::has(pair, 1, D::STRING))
                        continue;
                    properties.put(new String(pair->getSTRING(0)), new String(pair->getSTRING(1)), true, true);
                }
            }
        }
        // With no handler named or found, the painters and text provider set at construction stay
        // in use. A handler found may take over one, two or all three of the roles below.
        if (!handler)
            continue;
        // Each face is taken only when the handler answers its class id.
        if (auto* p = dynamic_cast<MapObjectPainter*>(handler); p && p->instanceof(OID_MAPOBJECTPAINTER))
            painter = p;
        if (auto* p = dynamic_cast<ObjectPainter*>(handler); p && p->instanceof(OID_OBJECTPAINTER))
            objectHandler = p;
        if (auto* p = dynamic_cast<ObjectInfoProvider*>(handler); p && p->instanceof(OID_OBJECTINFOPROVIDER))
            infoProvider = p;
    }
}

int MRCLocation::holdX(VLKPMap* map, double v) { return holdIn(v, map->rasterWidth); }

int MRCLocation::holdY(VLKPMap* map, double v) { return holdIn(v, map->rasterHeight); }

int MRCLocation::mapX(VLKPMap* map, double longitude) { return holdX(map, map->worldToX(longitude)); }

int MRCLocation::mapY(VLKPMap* map, double latitude) { return holdY(map, map->worldToY(latitude)); }

// Only logs and never stops the caller, which decides itself whether to place. The base
// computeMapCoordinates goes on with any map that is not null, so an object already placed is
// placed again.
void MRCLocation::checkPlacement(VLKPMap* map)
{
    if (placed || !map || !map->infoRead)
        logError(u"cannot calculate Map Coordinates ");
}

void MRCLocation::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    checkPlacement(map);
    if (map)
        placeAtCoordinate(map);
    mgLock.unlock();
}

void MRCLocation::placeAtCoordinate(VLKPMap* map)
{
    x = mapX(map, longitude);
    y = mapY(map, latitude);
    maxX = x;
    maxY = y;
    placed = true;
}

// The box spans the extremes of all points, whichever points they come from: (10, 40) and (30, 20)
// give the corner (10, 20) and the far corner (30, 40). With no points the former box remains. It
// does not set placed, so that is left to the caller.
void MRCLocation::placePoints(const int* xs, const int* ys, int count)
{
    setPoints(xs, ys, count);
    if (count <= 0)
        return;
    int minX = xs[0], minY = ys[0], highX = xs[0], highY = ys[0];
    for (int i = 1; i < count; i++) {
        minX = xs[i] < minX ? xs[i] : minX;
        minY = ys[i] < minY ? ys[i] : minY;
        highX = xs[i] > highX ? xs[i] : highX;
        highY = ys[i] > highY ? ys[i] : highY;
    }
    x = minX;
    y = minY;
    maxX = highX;
    maxY = highY;
}

String MRCLocation::getDescription()
{
    // The text is copied out under the lock, because a new declaration deletes the record it is
    // read from.
    mgLock.lock();
    String text(descriptionIndex >= 0 ? RecordFields::stringAt(parentMGeneric, descriptionIndex) : u"");
    mgLock.unlock();
    return text;
}

String MRCLocation::getSTRING(int index)
{
    mgLock.lock();
    String text;
    if (index == 1)
        text = RecordFields::stringAt(parentMGeneric, logoUrlIndex);
    else if (index == 0)
        text = RecordFields::stringAt(parentMGeneric, descriptionIndex);
    else
        logError(String(u"unsuported index in getSTRING: ").append(index));
    mgLock.unlock();
    return text;
}

bool MRCLocation::getIntProperty(int& out, int index)
{
    if (index != 3)
        return false;
    out = symbolId;
    return true;
}

bool MRCLocation::containsPoint(MapTransform* view, int px, int py) { return false; }

// Walks from the last rule to the first, so the rules must be in ascending order of their lower
// bounds. With bounds 0, 10 and 50 and a resolution of 20, the rule at 50 fails and leaves 50 as
// the upper end; the rule at 10 is returned with the range 10 to 50. When none fits, the result is
// null and upperMPP is untouched.
MRCLocationPaintRule* MRCLocation::chooseRule(double mpp, double& upperMPP)
{
    double upper = maxMPP;
    for (int i = paintRules.size() - 1; i >= 0; i--) {
        MRCLocationPaintRule* rule = static_cast<MRCLocationPaintRule*>(paintRules.elementAt(i));
        if (!rule)
            continue;
        if (rule->getMinMPP() <= mpp) {
            upperMPP = upper;
            return rule;
        }
        upper = rule->getMinMPP();
    }
    return nullptr;
}

// Tries three sources in turn: a paint rule for the resolution, the cached icon, and a fresh load
// through the owner. It must run before getIconStyle, hasAnimatedRule or getSymbolId, which rely
// on the activeRule chosen here.
void MRCLocation::prepareIcon(MapTransform* view)
{
    if (!view)
        return;
    mgLock.lock();
    double upper = maxMPP;
    activeRule = chooseRule(view->getMetresPerPixel(), upper);
    // A rule prepares an icon of its own, so the object's icon and caches are left alone.
    if (activeRule) {
        activeRule->prepareIcon(view, upper);
        mgLock.unlock();
        return;
    }
    // Normal and mouse-over icons are cached apart, so moving the mouse on and off does not load
    // them again.
    Vector& cache = mouseOver ? mouseOverIconCache : iconCache;
    if (cache.size() > 0 && cache.elementAt(0)) {
        icon = *static_cast<IconStyle*>(cache.elementAt(0));
        mgLock.unlock();
        return;
    }
    String url;
    int index = mouseOver ? mouseOverLogoUrlIndex : logoUrlIndex;
    String* replaced = mouseOver ? mouseOverLogoUrl : logoUrl;
    // An index of 0 or more means the URL still stands in the declaration; an update sets it to -1
    // and supplies its own string. With neither, url stays empty and the load has the symbol to go
    // by.
    if (index >= 0)
        url = RecordFields::stringAt(parentMGeneric, index);
    else if (replaced)
        url = *replaced;
    // Only a successful load is cached, so after a failure the next call tries again.
    if (owner && owner->loadIcon(&icon, nullptr, nullptr, symbolId, url, 1.0, transparency, 5)) {
        clearIcons(cache);
        cache.addElement(new IconStyle(icon));
    }
    mgLock.unlock();
}

// The pointer leads into the active rule or this object, so it must not be kept across a new
// declaration, which deletes the rules.
IconStyle* MRCLocation::getIconStyle() { return activeRule ? &activeRule->icon : &icon; }

bool MRCLocation::hasAnimatedRule() { return activeRule && activeRule->instanceof(OID_ANIMATIONPAINTRULE); }

int MRCLocation::getSymbolId()
{
    // A negative symbol in the rule means it has none, and the object's own is used.
    if (activeRule && activeRule->getSymbolId() >= 0)
        return activeRule->getSymbolId();
    return symbolId;
}
