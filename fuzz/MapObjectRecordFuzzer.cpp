// fuzz-libs: peloxmrc maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: a record descriptor and up to three records over it from arbitrary bytes (the store stream, or the
// transport when the first byte is odd), handed to every map-object kind as a declaration and then as an update,
// placed on a map, hit-tested and asked for its rules, icons and texts; the third record becomes a paint rule.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "mapengine/DataIO.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/StoreDataIO.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/MRCLabel.h"
#include "peloxmrc/MRCLocationPaintRule.h"
#include "peloxmrc/MRCObjectGroup.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/MRCOval.h"
#include "peloxmrc/MRCPaintRuleFactory.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"

namespace {

// Loads every icon; knows the objects made from this input.
class Owner : public MRCObjectOwner {
public:
    bool loadIcon(IconStyle* icon, const MCHAR*, const MCHAR*, int symbolId, const String&, double, int transparency,
                  int) override
    {
        // The reset comes before the two assignments, so it cannot undo them.
        icon->reset();
        icon->symbolId = symbolId;
        icon->transparency = transparency;
        return true;
    }
    int getZoomLevel() override { return 2; }
    double getLineWidthFactor() override { return 1.0; }
    // Returns a borrowed pointer, or null for an id that no object carries, so a record may name
    // an object that does not exist.
    MRCLocation* findMapObject(const String& id) override
    {
        // Built from pointer and length, so a zero character inside an id stays part of the key
        // instead of ending it.
        std::u16string key(id.c_str(), size_t(id.length()));
        auto it = objects.find(key);
        return it == objects.end() ? nullptr : it->second;
    }
    Object* findHandler(const String&) override { return nullptr; }
    Trigger* getTrigger() override { return nullptr; }
    void repaintAll() override {}

    // Does not own its objects: run() fills it and frees them itself.
    std::map<std::u16string, MRCLocation*> objects;
};

class View : public MapTransform {
public:
    explicit View(double mpp) : MapTransform(nullptr) { metresPerPixel = mpp; }
    // The factor is the same at every scale: 3 pixels give 120 map units whether metresPerPixel is
    // 0 or 1e9.
    int screenToMapLength(int pixels) override { return pixels * 40; }
};


// The update is passed on without a copy, so the caller must keep it alive until the object is
// gone.
void exercise(MRCLocation* object, MGeneric* declaration, MGeneric* update, VLKPMap* map, Owner& owner)
{
    // The object takes over a copy of the declaration; the update stays here.
    object->readDeclaration(RecordFields::copy(declaration), false);
    object->computeMapCoordinates(map);
    object->readDeclaration(update, true);
    // Cleared so that the second placement starts from the unplaced state, now with the fields the
    // update left behind.
    object->placed = false;
    object->computeMapCoordinates(map);
    object->visible = true;
    // Zero and 1e9 are the extremes, where a division by the scale or a conversion to int would go
    // wrong first.
    for (double mpp : {0.0, 1.0, 150.0, 5000.0, 1e9}) {
        View view(mpp);
        object->prepareIcon(&view);
        object->getIconStyle();
        object->getSymbolId();
        object->hasAnimatedRule();
        object->containsPoint(&view, object->x, object->y);
        // A point 3 units beyond the right bound, less than the 40 units that View gives one
        // pixel.
        object->containsPoint(&view, object->maxX + 3, object->y - 2);
        if (MRCPolyline* line = dynamic_cast<MRCPolyline*>(object)) {
            // The index runs from -1 to 2 without asking how many rules the object has, so each
            // getter must cope with an index that has no rule.
            for (int rule = -1; rule < 3; rule++) {
                line->getStrokeWidth(rule, mpp);
                line->getStrokeOffset(rule, mpp);
                line->getStrokeColor(rule, mpp);
                line->getIconWidth(rule, mpp);
                line->getIconOffset(rule, mpp);
                line->getIconInt(rule, 2, mpp, 0);
                line->getIconText(rule, 3, mpp);
                line->getFillColor(rule, mpp);
                line->getStrokePhase(rule);
                line->getIconPhase(rule);
                line->getFillPhase(rule);
            }
            PointBuffer points;
            line->decodeGeometry(points);
        }
    }
    object->getDescription();
    object->getSTRING(0);
    object->getSTRING(1);
    int out = 0;
    object->getIntProperty(out, 3);
    String text;
    if (object->infoProvider)
        object->infoProvider->getObjectInfo(0, object, text);
}

void run(DataIO* in)
{
    Exception* err = nullptr;
    MGenericDescriptor* descriptor = new MGenericDescriptor;
    // No check follows this call or the descriptor's read: an error from either keeps the loop
    // below from starting.
    in->beginRead(err);
    descriptor->read(in, err);
    std::unique_ptr<MGeneric> records[3];
    for (int i = 0; i < 3 && !err; i++) {
        // Stored before it is read, so a record that fails midway is still used. If the second one
        // fails, records[1] is partly filled and becomes the update, records[2] stays null and the
        // paint rule part is skipped.
        records[i].reset(new MGeneric(descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR));
        records[i]->read(in, nullptr, err);
    }
    delete err;
    // Null only when the stream's start or the descriptor failed; no record shares the descriptor
    // yet, so it can be deleted at once.
    if (!records[0]) {
        delete descriptor;
        return;
    }
    MGeneric* declaration = records[0].get();
    MGeneric* update = records[1] ? records[1].get() : declaration;

    std::unique_ptr<VLKPMap> map(new VLKPMap());
    map->rasterWidth = 1 << 20;
    map->rasterHeight = 1 << 20;
    map->originX = 600;
    map->originY = 3000;
    map->scaleX = map->scaleY = 0.0005;
    map->infoRead = true;

    // Declared before the objects that keep its address, so it is destroyed after them.
    Owner owner;
    std::unique_ptr<MRCLocation> objects[] = {
        std::unique_ptr<MRCLocation>(new MRCLocation(&owner, nullptr, nullptr, nullptr, String(u"a"))),
        std::unique_ptr<MRCLocation>(new MRCPolyline(&owner, nullptr, String(u"b"))),
        std::unique_ptr<MRCLocation>(new MRCPolygon(&owner, nullptr, String(u"c"))),
        std::unique_ptr<MRCLocation>(new MRCLabel(&owner, String(u"d"))),
        std::unique_ptr<MRCLocation>(new MRCOval(&owner, nullptr, String(u"e"))),
        std::unique_ptr<MRCLocation>(new MRCObjectGroup(&owner, nullptr, String(u"f")))};
    const char16_t* ids[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
    // Joins ids and objects by position, so both arrays must keep the same order and length. All
    // six are registered before the first is exercised, so a record can refer to any of them.
    for (int i = 0; i < 6; i++)
        owner.objects[ids[i]] = objects[i].get();
    for (auto& object : objects)
        exercise(object.get(), declaration, update, map.get(), owner);

    if (records[2]) {
        std::unique_ptr<MRCLocationPaintRule> rule(
            MRCPaintRuleFactory::getInstance()->createPaintRule(RecordFields::copy(records[2].get()), &owner));
        for (double mpp : {0.0, 99.0, 1e6}) {
            View view(mpp);
            rule->prepareIcon(&view, mpp * 2);
            // The rule's own lower limit, where a comparison that is off by one step would show.
            rule->prepareIcon(&view, rule->getMinMPP());
            if (AnimationPaintRule* animated = dynamic_cast<AnimationPaintRule*>(rule.get())) {
                for (int tick = 0; tick < 12; tick++)
                    animated->onTrigger();
            }
        }
        // Gets the record itself, whereas the factory above got a copy.
        objects[0]->parsePaintRules(records[2].get());
    }
    // The order matters: objects go before the records lent to them, and records before the
    // descriptor they share. Left to the end of the scope, the records would outlive the
    // descriptor deleted below.
    for (auto& object : objects)
        object.reset();
    for (auto& record : records)
        record.reset();
    delete descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    // Only the low bit counts: 3 picks the transport and 2 the store. The byte is not part of the
    // stream, so a one-byte input gives an empty one.
    if (data[0] & 1) {
        TPIO transport(inputOf(data + 1, size - 1), new ByteArrayOutputStream(64), nullptr);
        run(&transport);
        return 0;
    }
    DataInputStream in(inputOf(data + 1, size - 1), true);
    StoreDataIO store(&in, nullptr);
    run(&store);
    return 0;
}
