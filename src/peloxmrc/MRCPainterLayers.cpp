// The layer side of the map rendering component's painter: the layers of a dynamic map drawn by scale range,
// forced flag and symbol filter, their objects as icons and lines, their icons cached per key and scale step, and
// their hit tests.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "mawt/Color.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCLocation.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/MRCPolyline.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordFields.h"
#include "peloxmrc/TMDMapAnimation.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Draws the layers of a map, finds the object under a point and decides which layers and objects
// count as visible. setMap builds one state per layer and registers with the canvas; paintMap then
// stores the graphics and view that paintLayer needs, since without them it returns at once. An
// object's values come from its own attributes first and from its layer's record second, and a
// template, looked up by layer id and symbol number, can change how it is drawn. Layer states,
// template tables and the animation pointer are guarded by layerLock, while the buffers for names
// and geometry are members reused from object to object.
constexpr int TYPE_POINTS = 1, TYPE_LINES = 3, TYPE_AREAS = 4;

// Object attributes may be declared in a narrower integer type and still be read with getInt; a
// field of a layer's record, by contrast, has to be exactly INT.
bool isIntType(int type) { return type == D::BYTE || type == D::UBYTE || type == D::SHORT || type == D::INT; }

// Whether the layer's objects declare field i with the wanted kind.
bool objectDeclares(const VLKPLayer* layer, int i, bool string)
{
    const D* d = layer ? layer->attributes : nullptr;
    // The index is checked before getType is asked, so callers can pass -1 for a value that has no
    // object field.
    if (!d || i < 0 || i >= d->size())
        return false;
    return string ? d->getType(i) == D::STRING : isIntType(d->getType(i));
}

}  // namespace

// Works once per painter: the canvas is kept even when newMap is null, and a later call then
// returns at the first test. Layer bounds come from fields 0 (upper) and 1 (lower) of each layer's
// record; a layer lacking either keeps the defaults of LayerState.
void MRCPainter::setMap(VLKPMap* newMap, MapCanvas* newCanvas)
{
    if (canvas)
        return;
    canvas = newCanvas;
    if (!newMap || !canvas)
        return;
    map = newMap;
    layerLock.lock();
    // A negative layer count would turn into a huge size_t, so it is raised to 0 first.
    layerStates.assign(static_cast<size_t>(std::max(0, map->layerCount)), LayerState());
    for (int i = 0; i < map->layerCount; i++) {
        const MGeneric* record = map->layers[i] ? map->layers[i]->record : nullptr;
        if (RecordFields::has(record, 0, D::INT) && RecordFields::has(record, 1, D::INT)) {
            layerStates[i].upper = record->getINT(0);
            layerStates[i].lower = record->getINT(1);
        }
    }
    layerLock.unlock();
    bindAnimation();
    // Registering comes last, so that the layer states and the animation are in place before the
    // canvas can call back.
    canvas->setListener(static_cast<Listener*>(this), true);
    listening = true;
}

// Links the owner's animation component only if it names this very map. The pointer is published
// after bind and link, so getAnimation cannot hand out a half-linked animation, and layerLock is
// free again before the canvas is called: paints take layerLock while holding the canvas's lock,
// and the opposite order could deadlock.
void MRCPainter::bindAnimation()
{
    MWTComponent* found = owner && owner->panel ? owner->panel->findChild(String(u"TMDMAPANIMATION")) : nullptr;
    if (!found || !found->instanceof(OID_TMDMAPANIMATION))
        return;
    TMDMapAnimation* a = static_cast<TMDMapAnimation*>(found);
    if (!a->dynamicMapName.equals(&map->name))
        return;
    a->bind(owner);
    a->link(this, map);
    a->canvasObject.painter = this;
    layerLock.lock();
    animation = a;
    layerLock.unlock();
    const int top = 0;
    canvas->addObject(&a->canvasObject, &top, 1);
}

void MRCPainter::releaseAnimation(TMDMapAnimation* which)
{
    layerLock.lock();
    // Comparing and clearing happen in one locked step, so of two callers releasing the same
    // animation just one goes on to the teardown below.
    bool ours = which && animation == which;
    if (ours)
        animation = nullptr;
    layerLock.unlock();
    if (!ours)
        return;
    // The canvas holds a pointer to a member of the animation, so it has to let go of that before
    // the animation is unbound.
    if (canvas)
        canvas->removeObjects(&which->canvasObject, false, nullptr);
    which->unbind();
}

TMDMapAnimation* MRCPainter::getAnimation()
{
    layerLock.lock();
    TMDMapAnimation* a = animation;
    layerLock.unlock();
    return a;
}

// Undoes setMap in order: callbacks off, animation released, then the owner cleared. The canvas
// pointer stays set, so a later setMap on this painter does nothing.
void MRCPainter::detach()
{
    if (listening && canvas)
        canvas->setListener(static_cast<Listener*>(this), false);
    listening = false;
    releaseAnimation(getAnimation());
    // Paints and hit tests run under the canvas's lock: none is in progress while the owner goes.
    if (canvas)
        canvas->lock.lock();
    owner = nullptr;
    if (canvas)
        canvas->lock.unlock();
}

// Gives -1 for a layer without an id, so all such layers share one entry in the template tables.
int MRCPainter::getLayerId(VLKPLayer* layer)
{
    const MGeneric* record = layer ? layer->record : nullptr;
    return RecordFields::has(record, 3, D::INT) ? record->getINT(3) : -1;
}

void MRCPainter::getVisibleLayers(MapTransform* v, unsigned char* flags)
{
    if (!flags || !map || !v || !owner)
        return;
    double m = v->getMetresPerPixel();
    layerLock.lock();
    for (int i = 0; i < map->layerCount && i < static_cast<int>(layerStates.size()); i++) {
        const LayerState& l = layerStates[i];
        // Being in scale range is not enough: the layer must also be forced, have an include list
        // or have hasExclude set. Both bounds are exclusive, so with lower 1 and upper 10 a view
        // at 10 metres per pixel leaves the layer out.
        bool filtered = l.forced || !l.include.empty() || l.hasExclude;
        flags[i] = l.lower < m && m < l.upper && filtered ? 1 : 0;
    }
    layerLock.unlock();
}

bool MRCPainter::getLayerRequest(MapTransform* v, unsigned char* flags, int* minPixels, int* minDetail)
{
    if (!flags || !map)
        return false;
    // getVisibleLayers writes nothing without a view or an owner and stops at the end of
    // layerStates, so the flags are zeroed here first.
    for (int i = 0; i < map->layerCount; i++)
        flags[i] = 0;
    getVisibleLayers(v, flags);
    bool any = false;
    for (int i = 0; i < map->layerCount; i++) {
        if (minPixels)
            minPixels[i] = 0;
        if (minDetail)
            minDetail[i] = 0;
        any = any || flags[i];
    }
    return any;
}

// Has to run before paintLayer, which reads the graphics and view stored here instead of being
// given them.
void MRCPainter::paintMap(Graphics* graphics, MapTransform* v)
{
    if (!owner)
        return;
    layerGraphics = graphics;
    view = v;
    owner->visibleIconArea = 0;
    // A wide, coarse map of the service seen whole spans more metres per pixel than an int holds.
    owner->updateZoomLevel(ViewMath::truncInt(v->getMetresPerPixel()));
}

// Drops the symbol lists, so the whole layer is switched. Enabling sets hasExclude over an empty
// exclude list, which lets the layer through getVisibleLayers; disabling leaves forced and
// hasExclude false and the include list empty, which keeps it out.
void MRCPainter::setLayerEnabled(int index, bool enabled)
{
    layerLock.lock();
    if (index >= 0 && index < static_cast<int>(layerStates.size())) {
        LayerState& l = layerStates[index];
        l.forced = enabled;
        l.include.clear();
        l.exclude.clear();
        l.hasInclude = !enabled;
        l.hasExclude = enabled;
    }
    layerLock.unlock();
}

bool MRCPainter::isLayerForced(int index)
{
    layerLock.lock();
    bool forced = index >= 0 && index < static_cast<int>(layerStates.size()) && layerStates[index].forced;
    layerLock.unlock();
    return forced;
}

int MRCPainter::symbolNumber(VLKObject* object)
{
    // Field 4 holds the symbol number as decimal text; an empty text counts as 0, any other non-number as none.
    attributeText.clear();
    if (!stringAttribute(object->layer, object, 4, -1, attributeText) || attributeText.length() == 0)
        return 0;
    int v = 0;
    for (int i = 0; i < attributeText.length(); i++) {
        MCHAR c = attributeText[i];
        // Testing v before the multiplication limits the number to nine digits: 99999999 may still
        // grow to 999999999, which fits an int, while a tenth significant digit gives -1.
        if (c < u'0' || c > u'9' || v > 99999999)
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// A non-empty include list decides alone, and the exclude list is looked at only without one. With
// include {3, 5} an object of symbol 5 is shown and one of symbol 4 is not; with just exclude {5}
// it is the other way round. When both lists are empty the forced flag decides for the whole
// layer.
bool MRCPainter::isLayerObjectShown(VLKPLayer* layer, VLKObject* object)
{
    int index = layer ? layer->index : -1;
    layerLock.lock();
    bool shown = false;
    if (index >= 0 && index < static_cast<int>(layerStates.size())) {
        const LayerState& l = layerStates[index];
        if (!l.include.empty() || !l.exclude.empty()) {
            int symbol = symbolNumber(object);
            bool listed = !l.include.empty() ? std::find(l.include.begin(), l.include.end(), symbol) != l.include.end()
                                             : std::find(l.exclude.begin(), l.exclude.end(), symbol) != l.exclude.end();
            shown = !l.include.empty() ? listed : !listed;
        } else {
            shown = l.forced;
        }
    }
    layerLock.unlock();
    return shown;
}

// Looks in the object's own field, then in the layer's record, then takes the fallback. A negative
// layerField skips the second step.
int MRCPainter::intAttribute(VLKPLayer* layer, VLKObject* object, int objectField, int layerField, int fallback)
{
    if (object && objectDeclares(layer, objectField, false))
        return object->getInt(objectField);
    const MGeneric* record = layer ? layer->record : nullptr;
    if (layerField >= 0 && RecordFields::has(record, layerField, D::INT))
        return record->getINT(layerField);
    return fallback;
}

// The result tells whether a field was declared, not whether it holds text: true can come with an
// empty out. Only when the object has no such string field is the layer's record asked.
bool MRCPainter::stringAttribute(VLKPLayer* layer, VLKObject* object, int objectField, int layerField, String& out)
{
    out.clear();
    if (object && objectDeclares(layer, objectField, true)) {
        object->getString(objectField, out);
        return true;
    }
    const MGeneric* record = layer ? layer->record : nullptr;
    if (layerField >= 0 && RecordFields::has(record, layerField, D::STRING)) {
        out.append(record->getSTRING(layerField));
        return true;
    }
    return false;
}

// With field 1 declared as a string, getLogoName reads from the object, which must then not be
// null.
bool MRCPainter::perObjectLogos(VLKPLayer* layer) { return objectDeclares(layer, 1, true); }

// The reference is to the member logoName and its text lasts until the next call. An object's
// empty name is returned as it is, without trying the layer's name, which lets paintLayerPoint put
// the template's logo in its place.
const String& MRCPainter::getLogoName(VLKPLayer* layer, VLKObject* object)
{
    logoName.clear();
    if (perObjectLogos(layer)) {
        object->getString(1, logoName);
        return logoName;
    }
    if (stringAttribute(layer, nullptr, -1, 6, logoName))
        return logoName;
    // Said once per layer: a layer of symbols has no logo names at all.
    int id = getLayerId(layer);
    if (std::find(loggedNoLogo.begin(), loggedNoLogo.end(), id) == loggedNoLogo.end()) {
        loggedNoLogo.push_back(id);
        Log::getLog()->log(String(u"logoURL not found!"), 4);
    }
    logoName.clear();
    return logoName;
}

// An empty typeIds stands for every layer of the map. Without symbol texts the template becomes
// the layer's default and the per-symbol entries are dropped, as they would otherwise win over it
// in getLayerTemplate.
void MRCPainter::setLayerTemplates(const std::vector<int>& typeIds, const std::vector<String>& symbolTexts,
                                   MRCLocation* layerTemplate)
{
    std::vector<int> ids = typeIds;
    if (ids.empty() && map) {
        for (int i = 0; i < map->layerCount; i++)
            ids.push_back(getLayerId(map->layers[i]));
    }
    layerLock.lock();
    for (int id : ids) {
        if (symbolTexts.empty()) {
            defaultTemplates[id] = layerTemplate;
            symbolTemplates.erase(id);
            continue;
        }
        for (const String& text : symbolTexts) {
            int symbol = 0;
            // Nine digits at most keep symbol within an int. Texts are matched by value, so "07"
            // and "7" set the same entry, and a text with another character in it is skipped.
            bool number = text.length() > 0 && text.length() <= 9;
            for (int i = 0; number && i < text.length(); i++) {
                number = text[i] >= u'0' && text[i] <= u'9';
                symbol = symbol * 10 + (text[i] - u'0');
            }
            if (number)
                symbolTemplates[id][symbol] = layerTemplate;
        }
    }
    layerLock.unlock();
}

void MRCPainter::setLayerTemplatesByName(const std::vector<String>& typeIdTexts,
                                         const std::vector<String>& symbolTexts, MRCLocation* layerTemplate)
{
    std::vector<int> ids;
    for (const String& text : typeIdTexts) {
        bool negative = text.length() > 0 && text[0] == u'-';
        // Ten digits may leave the int range: summed in 64 bits and refused beyond it.
        int64_t v = 0;
        // The length limit counts the minus sign, and a lone "-" is refused. For example,
        // "2147483647" is taken, while "2147483648" fails the range test on its last digit.
        bool number = text.length() > (negative ? 1 : 0) && text.length() <= 10;
        for (int i = negative ? 1 : 0; number && i < text.length(); i++) {
            number = text[i] >= u'0' && text[i] <= u'9';
            v = v * 10 + (text[i] - u'0');
            number = number && v <= INT32_MAX;
        }
        if (number)
            ids.push_back(static_cast<int>(negative ? -v : v));
    }
    // When texts were given but none was a number, nothing is set: an empty ids would make
    // setLayerTemplates address the whole map.
    if (!ids.empty() || typeIdTexts.empty())
        setLayerTemplates(ids, symbolTexts, layerTemplate);
}

// Lets paintLayer find out once per layer whether templates matter, which saves the symbol lookup
// for each object of a layer that has none.
bool MRCPainter::hasLayerTemplate(VLKPLayer* layer)
{
    int id = getLayerId(layer);
    layerLock.lock();
    bool has = defaultTemplates.count(id) > 0 || symbolTemplates.count(id) > 0;
    layerLock.unlock();
    return has;
}

// The entry for the object's symbol wins over the layer's default; null means that the object is
// drawn from its layer data alone.
MRCLocation* MRCPainter::getLayerTemplate(VLKObject* object, VLKPLayer* layer)
{
    int id = getLayerId(layer);
    int symbol = symbolNumber(object);
    layerLock.lock();
    MRCLocation* found = nullptr;
    auto table = symbolTemplates.find(id);
    if (table != symbolTemplates.end()) {
        auto entry = table->second.find(symbol);
        if (entry != table->second.end())
            found = entry->second;
    }
    if (!found) {
        auto fallback = defaultTemplates.find(id);
        if (fallback != defaultTemplates.end())
            found = fallback->second;
    }
    layerLock.unlock();
    return found;
}

// The tables hold plain pointers, so a template has to be removed here before it is deleted. One
// template may stand under several ids and symbols, hence the walk through both tables; erase
// returns the next position, which keeps the loops valid.
void MRCPainter::forgetTemplate(MRCLocation* layerTemplate)
{
    layerLock.lock();
    for (auto it = defaultTemplates.begin(); it != defaultTemplates.end();)
        it = it->second == layerTemplate ? defaultTemplates.erase(it) : std::next(it);
    for (auto& table : symbolTemplates)
        for (auto it = table.second.begin(); it != table.second.end();)
            it = it->second == layerTemplate ? table.second.erase(it) : std::next(it);
    layerLock.unlock();
}

void MRCPainter::paintLayerPoint(MRCLocation* layerTemplate, VLKPLayer* layer, VLKObject* object, int pass)
{
    int symbol = intAttribute(layer, object, 3, 8, 0);
    const String* logo = &getLogoName(layer, object);
    // Declared outside the block below because logo may point to it until drawIcon is called.
    String templateLogo;
    if (layerTemplate) {
        layerTemplate->mgLock.lock();
        double mpp = view->getMetresPerPixel();
        bool inRange = layerTemplate->minMPP <= mpp && mpp <= layerTemplate->maxMPP;
        if (inRange) {
            layerTemplate->prepareIcon(view);
            if (symbol == 0 && !layerTemplate->getIntProperty(symbol, 3))
                symbol = 0;
            if (logo->length() == 0) {
                templateLogo = layerTemplate->getSTRING(1);
                logo = &templateLogo;
            }
        }
        layerTemplate->mgLock.unlock();
        // A template whose range, both ends included, does not cover the view hides the object; it
        // is not drawn without the template instead.
        if (!inRange)
            return;
    }
    drawIcon(layer, object, false, 0, 0, symbol, logo, layerGraphics, pass, false);
}

// A polyline template draws the object by its own rules and is passed every level. Without one the
// line gets a plain stroke, in two of the passes only.
void MRCPainter::paintLayerLine(MRCLocation* layerTemplate, VLKPLayer* layer, VLKObject* object, int pass,
                                bool closed)
{
    if (layerTemplate && layerTemplate->instanceof(OID_MRCPOLYLINE)) {
        layerTemplate->mgLock.lock();
        paintPolylineObject(object, static_cast<MRCPolyline*>(layerTemplate), pass, view, layerGraphics);
        layerTemplate->mgLock.unlock();
        return;
    }
    if (pass != PHASE_AREAS && pass != PHASE_OTHER)
        return;
    int colour = intAttribute(layer, object, 6, 11, 0);
    if (colour == 0)
        workColour = defaultLineColour;
    else
        workColour = Color((colour >> 24) & 0xFF, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, 255);
    strokePolyline(pass, layer, object, view, layerGraphics, -1, &workColour, nullptr, 0, closed);
}

// Draws at levels that are multiples of ten, and its false result says nothing about what was
// drawn. Points and lines are handed every such level, areas just those from PHASE_AREAS to
// PHASE_OTHER.
bool MRCPainter::paintLayer(VLKObjectCursor* cursor, int level)
{
    if (!owner || !cursor || !view || !layerGraphics || level % 10 != 0)
        return false;
    VLKPLayer* layer = cursor->getLayer();
    if (!layer)
        return false;
    // A layer claimed by the animation is left to it while one is linked, so that its objects are
    // not drawn twice.
    if (getAnimation() && TMDMapAnimation::claimsLayer(layer))
        return false;
    bool templates = owner->supportsTemplates && hasLayerTemplate(layer);
    for (VLKObject* object = cursor->next(); object; object = cursor->next()) {
        if (!isLayerObjectShown(layer, object))
            continue;
        MRCLocation* layerTemplate = templates ? getLayerTemplate(object, layer) : nullptr;
        if (layer->type == TYPE_POINTS)
            paintLayerPoint(layerTemplate, layer, object, level);
        else if (layer->type == TYPE_LINES)
            paintLayerLine(layerTemplate, layer, object, level, false);
        else if (layer->type == TYPE_AREAS && level >= PHASE_AREAS && level <= PHASE_OTHER)
            paintLayerLine(layerTemplate, layer, object, level, true);
    }
    return false;
}

// The hit is reported through result alone, as the return value is false on every path. The first
// object hit in cursor order wins.
bool MRCPainter::pickObjects(VLKObjectCursor* cursor, MapTransform* v, int level, int x, int y, int tolerance,
                             VLKObject*& result)
{
    // Nothing found in this layer at this level: the canvas goes on with the entry's other layers.
    result = nullptr;
    if (!owner || !cursor || !v)
        return false;
    VLKPLayer* layer = cursor->getLayer();
    if (!layer)
        return false;
    bool points = layer->type == TYPE_POINTS && level == PHASE_OTHER;
    bool lines = layer->type == TYPE_LINES && level == PHASE_AREAS;
    bool areas = layer->type == TYPE_AREAS && level == PHASE_AREAS;
    // Each type is tested at a single level, so an object is not tested again at the others.
    // Points and areas answer only in a forced layer, lines in one that is not forced too.
    if ((!points && !lines && !areas) || ((points || areas) && !isLayerForced(layer->index)))
        return false;
    int mx = 0, my = 0;
    // Objects are compared in map units, so the point is converted once here. The reach for lines
    // is the map length of four zoomed pixels plus that of the tolerance: lengths of 40 and 100
    // units give 140.
    v->screenToMap(x, y, mx, my);
    // The sum of lengths is held as the pixels are.
    int reach = Math::clampToInt(int64_t(v->screenToMapLength(zoomPixels(4))) +
                                 std::max(0, v->screenToMapLength(std::max(tolerance, 0))));
    for (VLKObject* object = cursor->next(); object; object = cursor->next()) {
        bool hit = false;
        if (points) {
            int symbol = intAttribute(layer, object, 3, 8, 0);
            const String& logo = getLogoName(layer, object);
            hit = paintIconAt(mx, my, false, layer, object, 0, 0, symbol, &logo, v, 0);
        } else {
            geometry.count = object->decodeGeometry(geometry);
            // Lines are hit within reach of their course, whereas an area needs at least three
            // points and the position inside its outline.
            hit = lines ? grid.nearPolyline(mx, my, geometry, std::max(reach, 0))
                        : geometry.count >= 3 && pointInPolygon(geometry.x, geometry.y, geometry.count, mx, my);
        }
        if (hit) {
            result = object;
            return false;
        }
    }
    return false;
}
