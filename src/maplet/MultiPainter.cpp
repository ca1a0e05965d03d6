// The layered painter of a maplet map: attribute lines per layer, visibility, layer requests, per-draw set-up,
// the level dispatch, hit tests and the objects' info texts.
#include "maplet/MultiPainter.h"

#include <cstdint>
#include <new>

#include "mapengine/LabelGrid.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "mawt/Graphics.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/ChunkHashtable.h"
#include "mbase/Character.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/Properties.h"
#include "mutil/MImageLib.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

constexpr int LOG_ERROR = 4;
// Map layers whose objects are closed outlines.
constexpr int AREA_TYPE = 4;

// The first int field of a layer's own record: its number in the painter file; -1 without one.
int layerNumberOf(const VLKPLayer* layer)
{
    const MGeneric* record = layer->record;
    const MGenericDescriptor* d = record ? record->getDescriptor() : nullptr;
    if (!d)
        return -1;
    // The scan is bounded by both the descriptor and the record's own field count, so a record
    // shorter than its descriptor is not read past its end.
    for (int i = 0; i < d->size() && i < record->getFieldCount(); i++)
        if (d->getType(i) == MGenericDescriptor::INT)
            return record->getINT(i);
    return -1;
}

}

// Turns each property whose key begins with a digit into the attributes of the layer with that
// number. Without properties the table stays empty, and initialize() gives every layer the default
// attributes.
MultiPainter::MultiPainter(Maplet* maplet, Properties* properties, const String& symbolPath, PointBuffer* pointBuffer)
    : grid(new LabelGrid()), symbolPath(symbolPath), attributesByNumber(50, 1.5), maplet(maplet),
      pointBuffer(pointBuffer), displacements(50, 1.5)
{
    if (!properties)
        return;
    HashtableEnumeration keys;
    properties->keys(keys);
    while (keys.hasMoreElements()) {
        const String* key = static_cast<const String*>(keys.nextElement());
        if (!key || !Character::isDigit(key->charAt(0)))
            continue;
        const String* line = properties->getProperty(*key);
        int number = Integer::parseInt(*key);
        Integer* boxed = new Integer(number);
        attributesByNumber.put(boxed, new LayerAttributes(number, line ? *line : String()), true, true);
    }
}

MultiPainter::~MultiPainter()
{
    // The table owns the attribute objects. layerAttributes merely points at them or at
    // defaultAttributes, so below it is freed as an array without deleting its elements.
    attributesByNumber.clear(true, true);
    delete[] layerAttributes;
    delete[] layerNumbers;
    delete grid;
    forgetDisplacements();
}

bool MultiPainter::instanceof(int classId) const
{
    return classId == OID_MULTIPAINTER || classId == OID_LAYERPAINTER || classId == OID_OBJECTINFOPROVIDER ||
           MapEventListener::instanceof(classId);
}

void MultiPainter::setMap(VLKPMap* m, MapCanvas* c)
{
    map = m;
    canvas = c;
    counters[0] = counters[1] = 0;
    initialize(m);
}

// Resolves each layer's number to its attributes once, so that draws and hit tests can go by layer
// index. layerAttributes and layerNumbers run parallel to the map's layers; a null or empty map
// leaves both null with a count of 0.
void MultiPainter::initialize(VLKPMap* m)
{
    int n = m ? m->layerCount : 0;
    LayerAttributes** table = n > 0 ? new LayerAttributes*[n] : nullptr;
    int* numbers = n > 0 ? new int[n] : nullptr;
    for (int i = 0; i < n; i++) {
        VLKPLayer* layer = m->layers[i];
        numbers[i] = layerNumberOf(layer);
        scratchKey.setValue(numbers[i]);
        LayerAttributes* found = static_cast<LayerAttributes*>(attributesByNumber.get(&scratchKey));
        if (!found) {
            String text(u"MultiPainter::initialize() actual layer attributes not assigned ! actLayer: ");
            text.append(layer->name).append(u", ").append(scratchKey.intValue());
            Log::getLog()->log(text, LOG_ERROR);
            // The default keeps null out of the table; getVisibleLayers() and getLayerRequest()
            // dereference its entries unchecked.
            found = &defaultAttributes;
        }
        table[i] = found;
    }
    delete[] layerAttributes;
    delete[] layerNumbers;
    layerAttributes = table;
    layerNumbers = numbers;
    layerAttributeCount = n;
}

// Rebuilds the table when the map's layers no longer match it, by count or by number at any
// position. Layers numbered 3, 7 that become 7, 3 keep their count but still cause a rebuild,
// since attributes are found by index.
void MultiPainter::followLayers()
{
    if (!map)
        return;
    bool same = map->layerCount == layerAttributeCount;
    for (int i = 0; same && i < layerAttributeCount; i++)
        same = layerNumberOf(map->layers[i]) == layerNumbers[i];
    if (!same)
        initialize(map);
}

LayerAttributes* MultiPainter::attributesOf(const VLKPLayer* layer)
{
    // A layer of another map, or one whose index lies beyond the table, gets the defaults, so
    // callers can use the result without a null check.
    if (!layer || layer->map != map || layer->index < 0 || layer->index >= layerAttributeCount)
        return &defaultAttributes;
    return layerAttributes[layer->index];
}

// Tells whether the objects carry their own symbol number in field 1, which pickObjects() then
// reads in place of the layer's symbol. The range test relies on the integer types lying between
// BYTE and INT in the descriptor's numbering.
bool MultiPainter::hasNumberField(const VLKPLayer* layer)
{
    const MGenericDescriptor* d = layer ? layer->attributes : nullptr;
    if (!d || d->size() < 2)
        return false;
    const int type = d->getType(1);
    return type >= MGenericDescriptor::BYTE && type <= MGenericDescriptor::INT;
}

void MultiPainter::getVisibleLayers(MapTransform* v, unsigned char* flags)
{
    // Every draw, hit test and area request starts here with the caller's flags sized for the map's layers.
    followLayers();
    // A null view counts as 0 metres per pixel.
    double m = v ? v->getMetresPerPixel() : 0.0;
    for (int i = 0; i < layerAttributeCount; i++)
        flags[i] = layerAttributes[i]->isVisibleAt(m) ? 1 : 0;
}

bool MultiPainter::getLayerRequest(MapTransform* v, unsigned char* flags, int* minPixels, int* minDetail)
{
    // This has to come first: it may rebuild the table and so change layerAttributeCount, which
    // bounds the loop below.
    getVisibleLayers(v, flags);
    int detail = v ? v->getDetailLevel() : 0;
    bool any = false;
    for (int i = 0; i < layerAttributeCount; i++) {
        const LayerAttributes* a = layerAttributes[i];
        any = any || flags[i];
        minPixels[i] = a->minPixels;
        // A layer's least detail raises the view's level but does not lower it, and -1 asks for
        // level 0. At view detail 5, a minDetail of 3 gives 5, 8 gives 8 and -1 gives 0.
        minDetail[i] = a->minDetail == -1 ? 0 : (a->minDetail > detail ? a->minDetail : detail);
    }
    return any;
}

// The offset is set to 0, 0 when the object was not moved, so dx and dy are usable whatever the
// result.
bool MultiPainter::getDisplacement(int objectId, int& dx, int& dy)
{
    scratchKey.setValue(objectId);
    const Point* moved = static_cast<const Point*>(displacements.get(&scratchKey));
    dx = moved ? moved->x : 0;
    dy = moved ? moved->y : 0;
    return moved != nullptr;
}

void MultiPainter::forgetDisplacements()
{
    displacements.clear(true, true);
}

void MultiPainter::setHiRes(bool on)
{
    int f = on ? 2 : 1;
    static const int base[6] = {1, 1, 2, 3, 4, 5};
    // Computed from the base values each time, so repeated calls do not double twice: on gives 2,
    // 2, 4, 6, 8, 10 and off restores 1, 1, 2, 3, 4, 5.
    for (int i = 0; i < 6; i++)
        spacing[i] = base[i] * f;
}

void MultiPainter::setLabelFonts(const Font& normal, const Font& quick)
{
    normalFont = normal;
    quickFont = quick;
    fontsMade = true;
}

MImageLib* MultiPainter::symbolSet(int symbol)
{
    if (symbol < 0 || symbol >= SYMBOL_SETS * SYMBOLS_PER_SET)
        return nullptr;
    // Symbols are numbered through all sets: number SYMBOLS_PER_SET + 3 is cell 3 of set 1.
    int n = symbol / SYMBOLS_PER_SET;
    if (symbolSets[n])
        return symbolSets[n];
    // The lock is held across the request so that detachMaplet() cannot return while the maplet is
    // in use here. A null result is stored as null, so a set still loading is asked for again at
    // the next call.
    mapletLock.lock();
    if (maplet) {
        String name(symbolPath);
        name.append(n);
        symbolSets[n] = maplet->getResourceImage(name, nullptr, false, 0, SYMBOLS_PER_SET);
    }
    mapletLock.unlock();
    return symbolSets[n];
}

void MultiPainter::detachMaplet()
{
    mapletLock.lock();
    maplet = nullptr;
    mapletLock.unlock();
}

// Starts from the object's first field when that is a string. Mode 1 gives the full text with the
// layer name in brackets; other modes keep the part before the first bar, and mode 0 falls back to
// the layer name when there is no text.
void MultiPainter::getObjectInfo(int mode, VLKObject* o, String& text)
{
    text.clear();
    if (!o || !o->layer)
        return;
    const MGenericDescriptor* fields = o->layer->attributes;
    if (fields && fields->size() > 0 && fields->getType(0) == MGenericDescriptor::STRING)
        o->getString(0, text);
    const String& name = attributesOf(o->layer)->name;
    if (mode == 1) {
        if (!hideLayerNames) {
            if (text.length() == 0)
                text = name;
            else
                text.append(u" (").append(name).append(u")");
        }
        // Bars separate lines: "Main|Alt" in a layer "Road" comes out as "Main", a newline, then
        // "Alt (Road)".
        text.replaceChar(u'|', u'\n');
        return;
    }
    if (mode == 0 && !hideLayerNames && text.length() == 0)
        text = name;
    // The search starts at index 1, so a leading bar does not empty the text: "A|B" becomes "A",
    // while "|A|B" becomes "|A".
    int bar = text.indexOf(u'|', 1);
    if (bar > 0)
        text.setLength(bar);
}

// Sets up the state of one draw, which paintLayer(), textDrawn() and rememberText() rely on, so it
// has to run before them.
void MultiPainter::paintMap(Graphics* g, MapTransform* v)
{
    graphics = g;
    view = v;
    pool = canvas ? canvas->drawPool : nullptr;
    view3D = v && v->instanceof(OID_MAPVIEW3D) ? v : nullptr;
    g->setAntiAliasing(antiAliasing != 0);
    grid->setSize(v);
    // The previous table lay in the pool of an earlier draw, so the pointer is dropped rather than
    // deleted. Without a pool it stays null, and no text counts as drawn.
    drawnTexts = nullptr;
    if (pool) {
        drawnTexts = new (pool->alloc(sizeof(ChunkHashtable), 8)) ChunkHashtable(pool, 50, 1.5);
        setStyle(pool, &canvas->workBuffer, v, g, canvas->width, canvas->height, grid);
    }
    // Offsets hold for one draw. Those recorded afterwards stay until the next draw, so
    // pickObjects() can find symbols where they were last painted.
    forgetDisplacements();
    projectedCount = 0;
    screenRect.setBounds(0, 0, canvas ? canvas->width.load() : 0, canvas ? canvas->height.load() : 0);
}

bool MultiPainter::textDrawn(const String& text)
{
    return drawnTexts && drawnTexts->get(&text) != nullptr;
}

void MultiPainter::rememberText(const String& text)
{
    if (!drawnTexts || !pool)
        return;
    // Key and characters live in the pool, which goes as a whole after the draw.
    int n = text.length();
    MCHAR* chars = static_cast<MCHAR*>(pool->alloc(sizeof(MCHAR) * (n + 1), 2));
    for (int i = 0; i < n; i++)
        chars[i] = text[i];
    chars[n] = 0;
    String* key = new (pool->alloc(sizeof(String), 8)) String(chars, n);
    // The table must not free pool memory, hence the two false flags. The key doubles as the value
    // because textDrawn() tests just for presence.
    drawnTexts->put(key, key, false, false);
}

bool MultiPainter::paintLayer(VLKObjectCursor* c, int lvl)
{
    // Levels 5, 11 to 16 and 21 to 25 are handled; others return before the current layer's state
    // is touched.
    if (lvl != 5 && (lvl < 11 || lvl > 16) && (lvl < 21 || lvl > 25))
        return true;
    // The passes called below take no arguments and work from these members.
    cursor = c;
    level = lvl;
    currentLayer = c->getLayer();
    current = attributesOf(currentLayer);
    // A layer without its eight colours is never drawn (the passes read colours 0 to 7).
    if ((current->styleFlags & (LayerAttributes::HIDDEN | LayerAttributes::NOT_DRAWN)) ||
        current->colourCount < LayerAttributes::MIN_COLOURS)
        return false;
    current->updateWidth(view->getMetresPerPixel());
    // No least size (0 or less from the painter file) skips nothing, whatever its value.
    minObjectSize = view->screenToMapLength(current->minPixels > 0 ? current->minPixels - 1 : -1);
    if (current->kind == LayerAttributes::AREA_LAYER) {
        paintAreas();
        return false;
    }
    if (current->kind == LayerAttributes::LINE_LAYER)
        return paintLines();
    return paintPoints();
}

// Tests the cursor's objects in order and stops at the first hit, which goes to result; result is
// null when nothing was hit.
bool MultiPainter::pickObjects(VLKObjectCursor* c, MapTransform* v, int lvl, int x, int y, int tolerance,
                               VLKObject*& result)
{
    result = nullptr;
    if (lvl != 5 && lvl != 11 && lvl != 16)
        return true;
    VLKPLayer* layer = c->getLayer();
    LayerAttributes* a = attributesOf(layer);
    int k = a->kind;
    // Each kind is searched at one level, so it is not tested again at the others: areas at 5,
    // lines at 11, kind 3 at 16. Any other kind is searched at all three.
    bool searched = k == LayerAttributes::AREA_LAYER   ? lvl == 5
                    : k == LayerAttributes::LINE_LAYER ? lvl == 11
                    : k == 3                           ? lvl == 16
                                                       : true;
    if (!layer || !searched || (a->styleFlags & (LayerAttributes::HIDDEN | LayerAttributes::NOT_DRAWN)))
        return false;
    // Lines and areas are tested in map units, symbols in pixels as they were drawn.
    int mx = 0, my = 0;
    v->screenToMap(x, y, mx, my);
    bool perObjectSymbol = hasNumberField(layer);
    PointBuffer& points = *pointBuffer;
    while (VLKObject* o = c->next()) {
        if (layer->type == VLKPLayer::POINT_LAYER) {
            int symbol = perObjectSymbol ? o->getInt(1) : a->symbol;
            MImageLib* set = symbolSet(symbol);
            if (!set) {
                // With symbols per object, the next object may use a set that is available, so the
                // search goes on. With one symbol for the layer, no object could be hit.
                if (perObjectSymbol)
                    continue;
                return false;
            }
            int cell = symbol % SYMBOLS_PER_SET;
            int sx = 0, sy = 0;
            v->mapToScreen(o->x, o->y, 0, sx, sy);
            int dx = 0, dy = 0;
            if (!displacements.isEmpty() && getDisplacement(o->id, dx, dy)) {
                sx += dx;
                sy += dy;
            }
            // Symbols are centred on their point: one 16 pixels wide at sx 100 starts at 92, so a
            // pointer at x 95 tests column 3. Transparent pixels do not count as hits.
            int left = sx - set->getContentSize(cell, false) / 2, top = sy - set->getContentSize(cell, true) / 2;
            if (!set->isTransparentAt(cell, x - left, y - top)) {
                result = o;
                return false;
            }
        } else if (layer->type == AREA_TYPE) {
            // A box read back from a store file may run past the int range: its far sides are taken in 64 bits.
            if (mx < o->x || my < o->y || mx > (int64_t)o->x + o->width || my > (int64_t)o->y + o->height)
                continue;
            // The shared point buffer is refilled for each object, and the box test above spares
            // this fetch for areas that cannot contain the point.
            points.count = v->fetchGeometry(o, 3, 0, points);
            if (pointInPolygon(points.x, points.y, points.count, mx, my)) {
                result = o;
                return false;
            }
        } else {
            points.count = v->fetchGeometry(o, 3, 0, points);
            // stepWidth is in pixels and is converted to map units, while tolerance is added as it
            // stands and so must already be in map units.
            if (grid->nearPolyline(mx, my, points, v->screenToMapLength(a->stepWidth) + tolerance)) {
                result = o;
                return false;
            }
        }
    }
    return false;
}
