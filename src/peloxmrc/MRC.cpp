// The map rendering component: the map widget that executes map commands, owns the objects they declare and
// registers them with the canvas, and replays commands that came before the map was open.
#include "peloxmrc/MRC.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/LayerAttributes.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MultiPainter.h"
#include "maplet/SessionHolder.h"
#include "mbase/Assert.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/Thread.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"
#include "pelox/PeloxClient.h"
#include "peloxmrc/MRCEventHandler.h"
#include "peloxmrc/MRCLabel.h"
#include "peloxmrc/MRCLocationPaintRule.h"
#include "peloxmrc/MRCObjectGroup.h"
#include "peloxmrc/MRCOval.h"
#include "peloxmrc/MRCPaintRuleFactory.h"
#include "peloxmrc/MRCPainter.h"
#include "peloxmrc/MRCPolygon.h"
#include "peloxmrc/MRCPolyline.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/VLKNamedRecord.h"

namespace {

using D = MGenericDescriptor;

void logError(const String& text) { Log::getLog()->log(text, 4); }

bool sameText(const MCHAR* a, const MCHAR* b)
{
    // A null on either side gives false, and so do two nulls: a missing text field does not count
    // as equal to a keyword.
    return a && b && String(a).equals(b);
}

bool controlIs(const String& control, const MCHAR* value) { return control.equalsIgnoreCase(value); }

// A decimal int with an optional sign; false for anything else or a value outside int.
bool parseDecimal(const MCHAR* text, int& out)
{
    // Null or empty text is refused. On every refusal out keeps the value it had, so callers read
    // it only after a true result.
    if (!text || !*text)
        return false;
    bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+')
        text++;
    // A sign with nothing behind it, such as "-", is refused; without this test the digit loop
    // would run zero times and report 0.
    if (!*text)
        return false;
    // The sum is built unsigned in 64 bits and bounded after each digit, so a long run of digits
    // stops early instead of overflowing.
    long long v = 0;
    for (; *text; text++) {
        if (*text < u'0' || *text > u'9')
            return false;
        v = v * 10 + (*text - u'0');
        // One more than INT_MAX has to pass here because the sign is applied later: "-2147483648"
        // reaches 2147483648 at this point and is a valid int once negated. The range test after
        // the loop then turns away the same digits without the minus.
        if (v > INT_MAX + 1LL)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The envelope's name when it is a named record.
bool isEnvelope(const MGeneric* record)
{
    // The cast also gives null for a null record, so callers need no null test of their own. The
    // name is compared without regard to case.
    const VLKNamedRecord* named = dynamic_cast<const VLKNamedRecord*>(record);
    return named && named->name.equalsIgnoreCase(u"MLC");
}

// The strings of an array-of-strings field (pointers into the record), empty ones left out.
std::vector<const MCHAR*> stringsOf(const MGeneric* record, int i)
{
    // The pointers live as long as the record. The callers below therefore delete their command
    // after the last use of the list. A field that is absent or of another type gives an empty
    // list.
    std::vector<const MCHAR*> out;
    if (!RecordFields::has(record, i, D::STRING_ARR))
        return out;
    for (int e = 0; e < record->getARRLength(i); e++) {
        const MCHAR* s = record->getARRSTRING(i, e);
        if (s && *s)
            out.push_back(s);
    }
    return out;
}

// A size in map units computed in doubles, truncated and held within +-2^40 (far beyond any raster, so that sums
// of such sizes stay in 64 bits); not a number gives 0.
long long units(double v)
{
    constexpr double LIMIT = double(1LL << 40);
    // Not a number is the one value unequal to itself. It has to be caught first, since both limit
    // comparisons below would be false for it and it would reach the cast.
    if (!(v == v))
        return 0;
    // The limits are applied while the value is still a double, because casting a double outside
    // the range of long long is undefined.
    return static_cast<long long>(v > LIMIT ? LIMIT : v < -LIMIT ? -LIMIT : v);
}

// Widens the box [minX, minY, maxX, maxY] by a point; the first point sets it.
void widen(double box[4], bool& found, double x, double y)
{
    // Callers start with a box of zeros. Without the found flag that zero point would count as a
    // corner and stretch the box to longitude 0, latitude 0.
    if (!found) {
        box[0] = box[2] = x;
        box[1] = box[3] = y;
        found = true;
        return;
    }
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

}  // namespace

// Passed to the canvas for each declared object in addMapObject together with the literal count 4;
// the two have to change together.
const int MRC::drawLevels[4] = {0, 10, 20, 30};

void MRC::leaveTrigger()
{
    // Does nothing at the trigger unless initSkin registered this component, and copes with an
    // application trigger that is gone. The flag is cleared either way, so a second call is
    // harmless.
    if (Trigger* trigger = registered ? getTrigger() : nullptr)
        trigger->registerClient(this, false);
    registered = false;
}

// A start time of 0 in this watch means that no view change waits to be reported; onTrigger tests
// for exactly that.
MRC::MRC() { viewChangeWatch.reset(); }

MRC::~MRC()
{
    // The trigger and the canvas listener are left before anything else, since onTrigger and
    // notification use the objects, painter and locks that are taken apart below.
    leaveTrigger();
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    if (listening && canvas)
        canvas->setListener(this, false);
    // The dynamic maps' painters belong to the canvas's entries: they stop reaching this component and its
    // objects (their templates) before the objects go.
    for (MRCPainter* p : getDynamicPainters())
        p->detach();
    // The objects are gathered and the table emptied under the lock, but deleted after it is
    // released. That way the canvas calls in the loop below run without objectsLock, and a lookup
    // meanwhile finds nothing rather than an object about to go.
    objectsLock.lock();
    std::vector<MRCLocation*> all;
    HashtableEnumeration e;
    objects.elements(e);
    while (e.hasMoreElements())
        all.push_back(static_cast<MRCLocation*>(e.nextElement()));
    objects.clear(true, false);
    objectsLock.unlock();
    for (MRCLocation* object : all) {
        // The canvas has to drop the object before it is deleted, since it was given the bare
        // pointer in addMapObject.
        if (canvas)
            canvas->removeObjects(object, false, nullptr);
        delete object;
    }
    if (canvas && painter)
        canvas->removeObjects(nullptr, false, painter);
    delete painter;
    // Commands still waiting for a map belong to this component from the moment processCommand
    // queues them, so they are freed here without being run.
    pendingLock.lock();
    for (int i = 0; i < pendingCommands.size(); i++)
        delete static_cast<MGeneric*>(pendingCommands.elementAt(i));
    pendingCommands.removeAllElements(false);
    pendingLock.unlock();
    delete mapletInfoDescriptor;
    dmapLock.lock();
    if (opening && opening->request)
        opening->request->release();
    // A map that is being opened joins the abandoned ones unless it is the same as the old map of
    // that opening, which is not this step's to free. Whether the list is deleted is decided below
    // by the state of the session.
    if (opening && opening->map && opening->map != opening->old)
        abandonedMaps.push_back(opening->map);
    delete opening;
    opening = nullptr;
    dmapLock.unlock();
    // Maps the session may still fill are freed only once it has gone (the panel closes its own session first);
    // under a session that lives on they stay, logged.
    bool sessionLives = sessionHolder && sessionHolder->getSession();
    if (!abandonedMaps.empty() && sessionLives)
        logError(String(u"dynamic maps left to the session: ") + static_cast<int>(abandonedMaps.size()));
    for (size_t i = 0; !sessionLives && i < abandonedMaps.size(); i++)
        delete abandonedMaps[i];
    abandonedMaps.clear();
    clearIcons();
}

bool MRC::instanceof(int classId) const { return classId == OID_MRC || MapletComponent::instanceof(classId); }

void MRC::initSkin(MWTComponent* parent, const String* skinName)
{
    MapletComponent::initSkin(parent, skinName);
    viewLock.lock();
    viewChangeWatch.reset();
    reportWatch.start();
    viewLock.unlock();
    // The three set-up steps from here on are each guarded by their own state (listening, painter,
    // registered), so a repeated call neither registers twice nor replaces the painter.
    if (maplet && maplet->canvas && !listening) {
        maplet->canvas->setListener(this, true);
        listening = true;
    }
    if (!painter && maplet && maplet->canvas) {
        painter = new MRCPainter(this);
        painter->setMap(nullptr, maplet->canvas);
    }
    if (Trigger* trigger = getTrigger()) {
        if (!registered)
            trigger->registerClient(this, true);
        registered = true;
    }
    int width = getSkinInt(String(u"MRC_ICON_WIDTH_MAX"));
    int height = getSkinInt(String(u"MRC_ICON_HEIGHT_MAX"));
    // A skin without the value, or with 0, gets the default limits of 60 by 40.
    iconWidthMax = width == NO_INT || width == 0 ? 60 : width;
    iconHeightMax = height == NO_INT || height == 0 ? 40 : height;
    // The presence of the skin string is what counts; its text is not looked at.
    supportsTemplates = getSkinString(String(u"MRC_SUPPORT_DMAP_TEMPLATES")) != nullptr;
}

int MRC::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (MGeneric* record = dynamic_cast<MGeneric*>(arg)) {
        // With id 13 the record passes to the interpreter, which queues or deletes it, so the
        // caller must not touch it after a result of 1. With another id the record is left alone
        // and the result is 0.
        if (id == 13) {
            processCommand(record);
            return 1;
        }
        logError(String(u"command: ") + id + u" not understood");
        return 0;
    }
    if (id == 100) {
        skipNextViewAdjust();
        return 1;
    }
    // The properties that a ControlComponent command hands to this component ("SetComponentProperties").
    Hashtable* properties = id == -1 && source == panel ? dynamic_cast<Hashtable*>(arg) : nullptr;
    if (properties) {
        String key(u"ReopenDMaps");
        if (const String* value = static_cast<const String*>(properties->get(&key))) {
            if (value->length() == 0)
                logError(String(u"ReopenDMaps for all maps - not implemented"));
            // Splits the value at each bar and hands the names on one by one. "city||roads" gives
            // "city" (0 to 4), then an empty part at 5 that is passed over, then "roads" (6 to
            // 11); start becomes 12 and the loop ends.
            for (int start = 0; start < value->length();) {
                int bar = value->indexOf(u'|', start);
                int end = bar < 0 ? value->length() : bar;
                if (end > start)
                    processDMEPs({value->substring(start, end)}, true);
                start = end + 1;
            }
        }
        return 0;
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

bool MRC::receiveRecord(MGeneric* record)
{
    // True means the record was taken over and may already be deleted; false leaves it with the
    // caller. The leading byte 13 matches the id that handleSkinEvent accepts for commands.
    if (!RecordFields::has(record, 0, D::BYTE) || record->getBYTE(0) != 13)
        return false;
    processCommand(record);
    return true;
}

// A one-shot flag: the next adjustMapView clears it and returns without moving the map, and the
// one after that works as usual.
void MRC::skipNextViewAdjust() { skipNextAdjust = true; }

int MRC::getInterval() { return TRIGGER_MS; }

void MRC::onTrigger()
{
    // The opening of dynamic maps is moved on before the waiting commands are looked at, so the
    // test below judges them by the state after this step.
    stepOpening();
    // The replay holds the widget-tree lock throughout: a command delivered meanwhile runs after all of them (or
    // waits behind those that have to wait again), never between two of them.
    SkinRP* root = getPendingCount() > 0 ? skinRP : nullptr;
    if (root)
        root->lock();
    // The queue is emptied before the first command runs. processCommand queues whatever comes in
    // while others are pending, so replaying from a filled queue would only put the records back.
    // If one of the replayed commands makes the later ones wait again, they are queued anew in
    // their old order.
    std::vector<MGeneric*> replay;
    pendingLock.lock();
    if (pendingCommands.size() > 0 && openMap() && !mapsHoldCommands()) {
        for (int i = 0; i < pendingCommands.size(); i++)
            replay.push_back(static_cast<MGeneric*>(pendingCommands.elementAt(i)));
        pendingCommands.removeAllElements(false);
    }
    pendingLock.unlock();
    for (MGeneric* record : replay)
        processCommand(record);
    if (root)
        root->unlock();
    // The flag is cleared before the hand-over, so a route that arrives during it sets the flag
    // again and is picked up at the next tick.
    if (routesArrived.exchange(false))
        handOverRoutes();
    // Carries out the repaint that throttledRepaint or a layer command put off, once REPAINT_MS
    // have passed since the last one.
    if (repaintPending.load() && repaintWatch.elapsed() > REPAINT_MS) {
        repaintPending = false;
        if (maplet && maplet->canvas)
            maplet->canvas->repaint(nullptr);
        repaintWatch.start();
    }
    // A report needs both a noted view change and more than REPORT_MS since the last report.
    // Several moves within that time thus end in one report of the newest view. The view is copied
    // under the lock and sent after it is released.
    viewLock.lock();
    const bool due = viewChangeWatch.getStartTime() != 0 && reportWatch.elapsed() > REPORT_MS;
    const Rectangle view = reportedView;
    if (due) {
        reportWatch.start();
        viewChangeWatch.reset();
    }
    viewLock.unlock();
    // The watch was reset above, so a change that falls due while reports are disabled or the
    // client is not connected is not sent later; the next change starts the watch anew.
    if (due && !noMapletInfo.load() && clientConnected())
        sendMapletInfo(view);
}

void MRC::handOverRoutes()
{
    // Under the widget-tree lock, which commands hold too: no object goes while it is handed over.
    SkinRP* root = skinRP;
    if (root)
        root->lock();
    // The routes are collected under objectsLock and called after it is released, so handOver runs
    // without this lock. The widget-tree lock taken above keeps the pointers valid in between.
    std::vector<PELOXRouteObject*> routes;
    objectsLock.lock();
    HashtableEnumeration e;
    objects.elements(e);
    while (e.hasMoreElements()) {
        MRCLocation* object = static_cast<MRCLocation*>(e.nextElement());
        if (object->instanceof(OID_PELOXROUTEOBJECT))
            routes.push_back(static_cast<PELOXRouteObject*>(object));
    }
    objectsLock.unlock();
    for (PELOXRouteObject* route : routes)
        route->handOver();
    if (root)
        root->unlock();
}

int MRC::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD, MWORD, MWORD, MWORD)
{
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    // The source arrives as a pointer to its ListenerSupport part, so the canvas is cast to the
    // same base before the comparison. For code 2 the second word carries the address of the new
    // view.
    if (canvas && source == static_cast<ListenerSupport*>(canvas) && w1 == 2 && w2)
        onViewEvent(source, 2, reinterpret_cast<MapTransform*>(w2));
    return 1;
}

bool MRC::onViewEvent(ListenerSupport*, int, MapTransform* view)
{
    // The values are copied out of the view at the start; everything below works on these copies.
    const Rectangle r = *view->getVisibleRect();
    const double mpp = view->getMetresPerPixel();
    const int level = view->getDetailLevel();
    VLKPMap* map = view->map;
    MRCEventHandler* handler = holdEventHandler();
    // The threshold is compared with distance on the ground divided by metres per pixel, that is,
    // with screen pixels. A move of 500 m at 10 m per pixel counts as 50, which passes a threshold
    // of 40. The test for a positive mpp also keeps the division valid.
    if (handler && handler->threshold > 0 && map && mpp > 0) {
        viewLock.lock();
        const Rectangle last = notifiedView;
        const int lastLevel = notifiedLevel;
        viewLock.unlock();
        // Far corners in 64 bits, held to the int range the map's distance takes.
        auto far = [](int a, int b) { return Math::clampToInt(int64_t(a) + b); };
        // Both corners are measured, since a resize or zoom can leave one corner in place and move
        // the other. The comparison is with the view last told to the handler, not the previous
        // one, so a slow pan made of small steps adds up until it passes the threshold.
        const double moved1 = map->getDistance(r.x, r.y, last.x, last.y) / mpp;
        const double moved2 = map->getDistance(far(r.x, r.width), far(r.y, r.height), far(last.x, last.width),
                                               far(last.y, last.height)) / mpp;
        const bool zoomed = handler->zoomFlag && level != lastLevel;
        if (zoomed || moved1 > handler->threshold || moved2 > handler->threshold) {
            viewLock.lock();
            notifiedView = r;
            notifiedLevel = level;
            viewLock.unlock();
            // The handler is called with viewLock released, so it may call back into methods such
            // as getReportedView that take that lock.
            handler->viewChanged(r.x, r.y, far(r.x, r.width), far(r.y, r.height), mpp, level > 0);
        }
    }
    // Pairs with holdEventHandler above. Without it setEventHandler would wait its full time for a
    // call that is long over.
    if (handler)
        releaseEventHandler();
    viewLock.lock();
    // Two ints can lie further apart than an int can hold, so the difference is taken in 64 bits.
    // Unlike the handler's threshold, this one is in map units and does not depend on the zoom.
    auto differs = [](int a, int b) { return std::llabs(int64_t(a) - b) > REPORT_MOVE; };
    if (differs(r.x, reportedView.x) || differs(r.y, reportedView.y) || differs(r.width, reportedView.width) ||
        differs(r.height, reportedView.height)) {
        // The view is remembered here, when it changes, not when it is sent. Small moves up to
        // REPORT_MOVE leave it as it is, so they add up against the same reference until one side
        // differs enough.
        viewChangeWatch.start();
        reportedView = r;
    }
    viewLock.unlock();
    return true;
}

Rectangle MRC::getReportedView()
{
    viewLock.lock();
    const Rectangle r = reportedView;
    viewLock.unlock();
    return r;
}

void MRC::setMapletInfoDisabled(bool disabled) { noMapletInfo = disabled; }

void MRC::sendMapletInfo(const Rectangle& r)
{
    VLKPMap* map = openMap();
    // An empty view has no corners worth reporting. A view with just one side of 0 still goes out.
    if (!map || (r.width == 0 && r.height == 0))
        return;
    const double longitudeA = map->xToWorld(r.x), latitudeA = map->yToWorld(r.y);
    const double longitudeB = map->xToWorld(Math::clampToInt(int64_t(r.x) + r.width));
    const double latitudeB = map->yToWorld(Math::clampToInt(int64_t(r.y) + r.height));
    mapletInfoRequest(longitudeA, latitudeA, longitudeB, latitudeB);
}

void MRC::mapletInfoRequest(double longitudeA, double latitudeA, double longitudeB, double latitudeB)
{
    if (!clientConnected())
        return;
    // The descriptor is built at the first report and kept until the destructor. The lock keeps
    // two threads from building it twice.
    viewLock.lock();
    if (!mapletInfoDescriptor) {
        mapletInfoDescriptor = new MGenericDescriptor;
        for (const MCHAR* corner : {u"UpperLeftCoordinate", u"LowerRightCoordinate"}) {
            MGenericDescriptor* sub = new MGenericDescriptor;
            sub->addField(u"Longitude", D::DOUBLE, nullptr);
            sub->addField(u"Latitude", D::DOUBLE, nullptr);
            mapletInfoDescriptor->addField(corner, D::MGENERIC, sub);
        }
    }
    MGenericDescriptor* d = mapletInfoDescriptor;
    viewLock.unlock();
    // The descriptor stays the component's, so the client keeps one wrapper for all reports.
    MGeneric* record = new MGeneric(d, nullptr, MGeneric::SHARED_DESCRIPTOR);
    const double corners[2][2] = {{longitudeB, latitudeA}, {longitudeA, latitudeB}};
    for (int i = 0; i < 2; i++) {
        // The sub-descriptors are fetched by position, so this index follows the order in which
        // the two corner fields were added above, and fields 0 and 1 are longitude and latitude.
        MGeneric* corner = new MGeneric(d->getSubDescriptor(i), nullptr, MGeneric::SHARED_DESCRIPTOR);
        corner->setDOUBLE(0, corners[i][0]);
        corner->setDOUBLE(1, corners[i][1]);
        record->setMGENERIC(i, corner);
    }
    sendGenericDataToService(String(u"PeloxMapletRemoteControl"), String(u"mapletInfo"),
                             String(u"MapletInfoRequest"), record, nullptr, true);
}

VLKPMap* MRC::openMap()
{
    if (!maplet)
        return nullptr;
    maplet->lock.lock();
    // A map counts as open once its info has been read; until then the result is null, which makes
    // processCommand queue its records and sendMapletInfo do nothing.
    VLKPMap* map = maplet->map && maplet->map->infoRead ? maplet->map : nullptr;
    maplet->lock.unlock();
    return map;
}

int MRC::getObjectCount()
{
    objectsLock.lock();
    int n = objects.size();
    objectsLock.unlock();
    return n;
}

int MRC::getPendingCount()
{
    pendingLock.lock();
    int n = pendingCommands.size();
    pendingLock.unlock();
    return n;
}

void MRC::answer(MGeneric* record, int code, bool skipZero)
{
    // Only an "MLC" envelope with an int "commandID" in field 4 gets an answer; bare records are
    // worked through silently.
    if (!isEnvelope(record) || record->getFieldCount() <= 4)
        return;
    if (!RecordFields::named(record, 4, u"commandID") || !RecordFields::has(record, 4, D::INT))
        return;
    int id = record->getINT(4);
    // With skipZero an id of 0 gets no answer. processCommand asks for this when it queues a
    // command, but not when it has finished one.
    if (skipZero && id == 0)
        return;
    MRCEventHandler* handler = holdEventHandler();
    if (!handler)
        return;
    handler->commandAnswered(id, code);
    releaseEventHandler();
}

void MRC::processCommand(MGeneric* record)
{
    if (!record)
        return;
    // onTrigger holds this lock already when it replays commands, so it has to be one that the
    // same thread may take again.
    SkinRP* root = skinRP;
    if (root)
        root->lock();
    // Commands wait for the map, for dynamic maps being opened, and behind the commands still waiting: one that
    // ran before them would find the objects they declare missing.
    VLKPMap* map = openMap();
    // The decision to wait and the queueing happen under one hold of pendingLock, so the replay
    // cannot empty the queue between them and leave a later command ahead of an earlier one.
    pendingLock.lock();
    const bool wait = !map || mapsHoldCommands() || pendingCommands.size() > 0;
    const bool full = wait && pendingCommands.size() >= MAX_PENDING_COMMANDS;
    if (wait && !full)
        pendingCommands.addElement(record);
    pendingLock.unlock();
    // A dropped record is logged and deleted without an answer. A queued one is answered with 2
    // now and with 0 after it has run.
    if (full) {
        logError(String(u"map command dropped: ") + MAX_PENDING_COMMANDS + u" commands wait for the map already");
        delete record;
    } else if (wait) {
        answer(record, 2, true);
    }
    if (wait) {
        if (root)
            root->unlock();
        return;
    }
    commandState = STATE_BUSY;
    const MGenericDescriptor* d = record->getDescriptor();
    // Commands start at field 3; the fields before it are not looked at here.
    for (int i = 3; i < record->getFieldCount(); i++) {
        if (d->getType(i) == D::STRING_ARR && RecordFields::named(record, i, u"DMEPs")) {
            runDMEPs(record, i);
            continue;
        }
        // The command record is taken out of the envelope and belongs to runCommand from here on.
        // It still uses the envelope's descriptors, which is why the envelope is deleted after the
        // last command.
        MGeneric* command = d->getType(i) == D::MGENERIC ? record->takeMGENERIC(i) : nullptr;
        if (!command) {
            commandState = STATE_SKIPPED;
            continue;
        }
        // A command field without a name runs as the empty name, which matches no command and so
        // ends in the branch that logs and deletes it.
        const String* name = d->getName(i);
        runCommand(name ? *name : String(), command, map);
    }
    // The id is read from the envelope, so the answer comes before the delete. Code 0 says that
    // the record was worked through; it is sent as well when a command in it was unknown or could
    // not be carried out.
    answer(record, 0, false);
    // Every record handed in is the interpreter's; its command records were taken out above.
    delete record;
    throttledRepaint();
    if (root)
        root->unlock();
}

void MRC::runDMEPs(MGeneric* record, int i)
{
    std::vector<String> names;
    const int n = record->getARRLength(i);
    // A null entry becomes an empty name and keeps its place. Names past MAX_DMEPS_NAMES are
    // counted in the log and not passed on.
    for (int e = 0; e < n && e < MAX_DMEPS_NAMES; e++)
        names.push_back(String(record->getARRSTRING(i, e) ? record->getARRSTRING(i, e) : u""));
    if (n > MAX_DMEPS_NAMES)
        logError(String(u"DMEPs: ") + (n - MAX_DMEPS_NAMES) + u" map names beyond the first " + MAX_DMEPS_NAMES +
                 u" left out");
    commandState = STATE_IDLE;
    if (names.empty())
        return;
    // A record that is not an envelope adds its maps. In an envelope the int field right after the
    // names decides, and a missing one reads as 0, which means not adding.
    bool add = !isEnvelope(record) || RecordFields::intAt(record, i + 1, 0) != 0;
    // The first name alone decides this: a list starting with a "TRAFFIC" map follows trafficFlag
    // for all its names, whatever the record asked for.
    if (names[0].startsWith(u"TRAFFIC"))
        add = trafficFlag;
    processDMEPs(names, add);
}

void MRC::runCommand(const String& name, MGeneric* command, VLKPMap* map)
{
    // Each branch hands the command to a method that deletes it, so a new branch has to do the
    // same. The map is not null here, because processCommand queues records until it is open.
    auto is = [&](const MCHAR* text) { return name.equals(text); };
    if (is(u"SetMapView") || is(u"SetHomeView"))
        setView(command, is(u"SetHomeView"), map);
    else if (is(u"ModifyPeloxLocation"))
        modifyPeloxLocation(command);
    else if (is(u"ControlComponent"))
        controlComponent(command);
    else if (is(u"ControlLayer"))
        controlLayer(command, map);
    else if (is(u"DeclarePeloxOval") || is(u"DeclarePeloxPolyline") || is(u"DeclarePeloxPolygon") ||
             is(u"DeclarePeloxRouteObject") || is(u"DeclarePeloxLocation") || is(u"DeclarePeloxLabel") ||
             is(u"DeclareMapObjectGroup") || is(u"DeclarePeloxSnailTrail"))
        declare(name, command, map);
    else if (is(u"UpdatePeloxLocation"))
        updatePeloxLocation(command, map);
    else if (is(u"RemoveMapObject"))
        removeMapObject(command);
    else if (is(u"ControlMapObject"))
        controlMapObject(command);
    else {
        logError(name + u", unknown command (including MGeneric), ni");
        delete command;
        commandState = STATE_SKIPPED;
        return;
    }
    commandState = STATE_IDLE;
}

void MRC::throttledRepaint()
{
    // The first call paints at once, as the watch has not been started. Later calls within
    // REPAINT_MS set the pending flag and leave the painting to onTrigger, and so does every call
    // while that flag is set. A burst of commands thus ends in few repaints, with the last change
    // still drawn.
    bool due = repaintWatch.getStartTime() == 0 || repaintWatch.elapsed() > REPAINT_MS;
    if (repaintPending.load() || !due) {
        repaintPending = true;
        return;
    }
    if (maplet && maplet->canvas)
        maplet->canvas->repaint(nullptr);
    repaintWatch.start();
}

void MRC::declare(const String& name, MGeneric* command, VLKPMap* map)
{
    String id(RecordFields::stringAt(command, 0));
    MRCLocation* object;
    if (name.equals(u"DeclarePeloxOval"))
        object = new MRCOval(this, painter, id);
    else if (name.equals(u"DeclarePeloxPolyline"))
        object = new MRCPolyline(this, painter, id);
    else if (name.equals(u"DeclarePeloxPolygon"))
        object = new MRCPolygon(this, painter, id);
    else if (name.equals(u"DeclarePeloxRouteObject"))
        object = new PELOXRouteObject(this, painter, id);
    else if (name.equals(u"DeclarePeloxLabel"))
        object = new MRCLabel(this, id);
    else if (name.equals(u"DeclarePeloxLocation"))
        object = new MRCLocation(this, painter, painter, painter, id);
    else
        object = new MRCObjectGroup(this, painter, id);
    // The object keeps its declaration, and with it the descriptors: a copy owns its own, while the taken record
    // shares the envelope's, which go with the envelope.
    MGeneric* declaration = RecordFields::copy(command);
    delete command;
    addMapObject(map, object, declaration);
}

void MRC::addMapObject(VLKPMap* map, MRCLocation* object, MGeneric* record)
{
    // An object without an id could not be found, updated or removed later, so it is refused. Both
    // arguments belong to this method, hence the two deletes.
    if (!object || object->objectId.length() == 0) {
        delete object;
        delete record;
        return;
    }
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    objectsLock.lock();
    MRCLocation* old = static_cast<MRCLocation*>(objects.get(&object->objectId));
    objectsLock.unlock();
    // The old object of the same id is taken from the painters and the canvas first, but stays in
    // the table until put replaces it below. It is deleted only after that, so the table does not
    // hold a pointer to a deleted object.
    if (old)
        releaseObject(old);
    // The new object is filled in without its lock, since neither the table nor the canvas knows
    // it yet. The coordinates are worked out from the declaration, so the order of these two calls
    // matters.
    object->readDeclaration(record, false);
    object->computeMapCoordinates(map);
    objectsLock.lock();
    objects.put(new String(object->objectId), object, true, false);
    objectsLock.unlock();
    delete old;
    if (supportsTemplates && object->objectId.startsWith(u"$$TEMPLATE-"))
        declareTemplate(object);
    // The canvas comes last, so that painting meets an object that is complete and can be found by
    // its id.
    if (canvas)
        canvas->addObject(object, drawLevels, 4);
}

void MRC::declareTemplate(MRCLocation* object)
{
    // "$$TEMPLATE-" map ~ type ids ~ symbols ("-" separates when there is no "~"); empty parts are none.
    String rest = object->objectId.substring(11);
    // A "~" anywhere makes it the one separator, so that names may contain "-": "north-east~5"
    // keeps "north-east" whole, while "city-3" is cut into "city" and "3".
    MCHAR separator = rest.indexOf(u'~') >= 0 ? u'~' : u'-';
    std::vector<String> parts;
    // At most three parts are taken and a further one is dropped: "a~b~c~d" ends after "c". An
    // empty part still counts as a position, so "a~~c" leaves the type list empty and puts "c"
    // into the symbols.
    for (int start = 0; start <= rest.length() && parts.size() < 3;) {
        int cut = rest.indexOf(separator, start);
        int end = cut < 0 ? rest.length() : cut;
        parts.push_back(rest.substring(start, end));
        if (cut < 0)
            break;
        start = cut + 1;
    }
    std::vector<String> lists[3];
    for (size_t i = 0; i < parts.size(); i++) {
        if (parts[i].length() > 0)
            lists[i].push_back(parts[i]);
    }
    // Without a map name there is nothing to attach the template to, and the object stays an
    // ordinary one.
    if (!lists[0].empty())
        setTemplateSymbols(lists[0], lists[1], lists[2], object);
}

void MRC::releaseObject(MRCLocation* object)
{
    // Painters forget it as a template first; removeObjects then waits for a paint in progress, which may still use
    // it, and for a pick in progress, which may still make it the object under the pointer: the painter lets go of
    // it only after that.
    for (MRCPainter* p : getDynamicPainters())
        p->forgetTemplate(object);
    if (maplet && maplet->canvas)
        maplet->canvas->removeObjects(object, false, nullptr);
    if (painter)
        painter->forgetObject(object);
}

void MRC::updateMapObject(VLKPMap* map, MRCLocation* object, MGeneric* record)
{
    // The object is already known to the canvas, so the new declaration and the coordinates
    // derived from it change under one hold of its lock. A reader that takes the lock too, such as
    // setView, cannot see one without the other.
    object->mgLock.lock();
    object->placed = false;
    // Read as an update (true), the record stays the caller's: updatePeloxLocation applies the
    // same command to several objects and deletes it afterwards.
    object->readDeclaration(record, true);
    object->computeMapCoordinates(map);
    object->mgLock.unlock();
}

void MRC::updatePeloxLocation(MGeneric* command, VLKPMap* map)
{
    // An id that is not declared is logged and passed over; the remaining ids are still updated.
    for (const MCHAR* id : stringsOf(command, 0)) {
        MRCLocation* object = findMapObject(String(id));
        if (!object) {
            logError(String(id) + u" cannot be updated since it is not declared");
            continue;
        }
        updateMapObject(map, object, command);
    }
    delete command;
}

void MRC::removeMapObject(MGeneric* command)
{
    if (!RecordFields::has(command, 0, D::STRING_ARR)) {
        logError(String(u"unexpected type in RemoveMapObject MG"));
    } else {
        std::vector<const MCHAR*> ids = stringsOf(command, 0);
        if (!ids.empty())
            removeMapObjects(ids.data(), static_cast<int>(ids.size()));
    }
    delete command;
}

void MRC::setVisible(MRCLocation* object, bool visible)
{
    // Groups may list each other, themselves or one member many times: each object is reached once.
    std::unordered_set<MRCLocation*> reached{object};
    std::vector<MRCLocation*> todo{object};
    while (!todo.empty()) {
        MRCLocation* next = todo.back();
        todo.pop_back();
        // The member ids are copied under the object's lock and looked up after it is released. No
        // second object's lock and no objectsLock is taken while this one is held, which rules out
        // a deadlock between groups that list each other.
        std::vector<String> members;
        next->mgLock.lock();
        next->visible = visible;
        if (next->instanceof(OID_MRCOBJECTGROUP)) {
            MRCObjectGroup* group = static_cast<MRCObjectGroup*>(next);
            for (int i = 0; i < group->memberCount; i++)
                members.push_back(String(group->memberIds[i]));
        }
        next->mgLock.unlock();
        for (const String& id : members) {
            MRCLocation* member = findMapObject(id);
            if (member && reached.insert(member).second)
                todo.push_back(member);
        }
    }
}

void MRC::setMapObjectsVisible(const MCHAR* const* ids, int count, bool visible)
{
    for (int i = 0; i < count; i++) {
        // Null entries and ids that are not declared are passed over. A group passes the setting
        // on to its members through setVisible.
        if (MRCLocation* object = ids[i] ? findMapObject(String(ids[i])) : nullptr)
            setVisible(object, visible);
    }
}

void MRC::setAllObjectsVisible(bool visible)
{
    // Members are in the table as well, so no walk through the groups is needed here. The lock of
    // an object is taken only after objectsLock has been released, as in setVisible.
    std::vector<MRCLocation*> all;
    objectsLock.lock();
    HashtableEnumeration e;
    objects.elements(e);
    while (e.hasMoreElements())
        all.push_back(static_cast<MRCLocation*>(e.nextElement()));
    objectsLock.unlock();
    for (MRCLocation* object : all) {
        object->mgLock.lock();
        object->visible = visible;
        object->mgLock.unlock();
    }
}

void MRC::removeMapObjects(const MCHAR* const* ids, int count)
{
    // The ids may point into a group's record: every id is copied before any object goes.
    std::vector<String> keys;
    for (int i = 0; i < count; i++) {
        if (ids[i])
            keys.push_back(String(ids[i]));
    }
    // Hiding goes through the groups, removal does not: when a group is removed its members become
    // invisible but stay declared, unless they are listed too. This has to run while the ids and
    // groups still exist.
    setMapObjectsVisible(ids, count, false);
    for (const String& key : keys) {
        objectsLock.lock();
        // The object leaves the table first, so that no later lookup finds it while it is being
        // released. An id that is unknown or listed twice gives null here and is passed over.
        MRCLocation* object = static_cast<MRCLocation*>(objects.remove(&key, true, false));
        objectsLock.unlock();
        if (!object)
            continue;
        object->mgLock.lock();
        object->visible = false;
        object->mgLock.unlock();
        releaseObject(object);
        delete object;
    }
}

void MRC::setView(MGeneric* command, bool home, VLKPMap* map)
{
    int minimumWidth = 0;
    double viewPercentage = 0.0;
    // The optional first record holds the minimum width and the percentage. Both are copied as
    // plain values, since the command is deleted before they are used.
    if (MGeneric* clipping = RecordFields::recordAt(command, 0)) {
        minimumWidth = RecordFields::intAt(clipping, 0, 0);
        viewPercentage = RecordFields::doubleAt(clipping, 1, 0.0);
    }
    double box[4] = {0, 0, 0, 0};
    bool found = false;
    int n = command->getFieldCount();
    for (int i = 0; i < n; i++) {
        if (RecordFields::has(command, i, D::MGENERIC_ARR) && RecordFields::named(command, i, u"Coordinates")) {
            for (int e = 0; e < command->getARRLength(i); e++) {
                double longitude = 0, latitude = 0;
                if (RecordFields::readPair(command->getARRMGENERIC(i, e), longitude, latitude))
                    widen(box, found, longitude, latitude);
            }
        } else if (RecordFields::has(command, i, D::STRING_ARR) && RecordFields::named(command, i, u"MapObjectIDs")) {
            for (const MCHAR* id : stringsOf(command, i)) {
                MRCLocation* object = findMapObject(String(id));
                if (!object)
                    continue;
                object->mgLock.lock();
                // An object without a point list counts with its own position. One with points
                // counts with each of them, turned back from map units into longitude and latitude
                // so that they share one box with the coordinates given directly.
                if (object->pointCount <= 0 || !object->xs || !object->ys)
                    widen(box, found, object->longitude, object->latitude);
                for (int k = 0; object->xs && object->ys && k < object->pointCount; k++)
                    widen(box, found, map->xToWorld(object->xs[k]), map->yToWorld(object->ys[k]));
                object->mgLock.unlock();
            }
        }
    }
    delete command;
    if (!found) {
        logError(String(u"SetMapView without coordinates not possible"));
        return;
    }
    if (!home) {
        adjustMapView(box[0], box[1], box[2], box[3], minimumWidth, viewPercentage);
        return;
    }
    // The corners are sorted again after conversion, because map units may run against longitude
    // or latitude; y often grows southwards.
    int x1 = map->worldToX(box[0]), x2 = map->worldToX(box[2]);
    int y1 = map->worldToY(box[1]), y2 = map->worldToY(box[3]);
    int x = std::min(x1, x2), y = std::min(y1, y2);
    // A box beyond the map spans more than an int: its size is held at the largest one.
    const Rectangle extent(x, y, Math::clampToInt(int64_t(std::max(x1, x2)) - x),
                           Math::clampToInt(int64_t(std::max(y1, y2)) - y));
    useClient([&](PeloxClient* client) {
        if (client)
            client->setHomeExtent(extent);
    });
}

void MRC::adjustMapView(double longitude1, double latitude1, double longitude2, double latitude2, int minimumWidth,
                        double viewPercentage)
{
    // The flag is used up here even if the call would have ended at the checks below.
    if (skipNextAdjust.exchange(false))
        return;
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    VLKPMap* map = openMap();
    if (!canvas || !canvas->getMapEntry(0) || !map) {
        logError(String(u"ignoring adjustMapView commands before map was set"));
        return;
    }
    // Map units in 64 bits: sums and widenings of raster values stay exact.
    long long xa = map->worldToX(longitude1), xb = map->worldToX(longitude2);
    long long ya = map->worldToY(latitude1), yb = map->worldToY(latitude2);
    long long minX = std::min(xa, xb), maxX = std::max(xa, xb), minY = std::min(ya, yb), maxY = std::max(ya, yb);
    long long cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, w = maxX - minX, h = maxY - minY;
    // The widened edges may lie outside the int range that the map's distance takes, so they are
    // held to it just for this call.
    auto distance = [&](long long x1, long long y1, long long x2, long long y2) {
        return map->getDistance(Math::clampToInt(x1), Math::clampToInt(y1), Math::clampToInt(x2), Math::clampToInt(y2));
    };
    bool widened = false;
    if (distance(minX, cy, maxX, cy) < minimumWidth) {
        // The size is scaled by the ratio of wanted to measured ground distance. With w = 400
        // covering 200 m and a minimum of 1000, w becomes 400 * 1000 / 200 = 2000 and the edges go
        // to cx - 1000 and cx + 1000. A single point has width 0 and no distance to scale, so a
        // span of at least 100 units is measured instead.
        long long span = std::max<long long>(w, 100);
        double ground = distance(cx - span / 2, cy, cx + span / 2, cy);
        if (ground > 0) {
            w = units(span * static_cast<double>(minimumWidth) / ground);
            minX = cx - w / 2;
            maxX = cx + w / 2;
            widened = true;
        }
    }
    // The height is held to the same minimum as the width, again measured through the centre. A
    // ground distance of 0 leaves the side as it is and avoids the division.
    if (distance(cx, minY, cx, maxY) < minimumWidth) {
        long long span = std::max<long long>(h, 100);
        double ground = distance(cx, cy - span / 2, cx, cy + span / 2);
        if (ground > 0) {
            h = units(span * static_cast<double>(minimumWidth) / ground);
            minY = cy - h / 2;
            maxY = cy + h / 2;
            widened = true;
        }
    }
    // The percentage is a margin for boxes that were large enough already; one widened to the
    // minimum does not get it on top. 20 gives f = 1.2, so a width of 1000 becomes 1200, with 100
    // more on each side.
    if (!widened && viewPercentage > 0) {
        double f = (viewPercentage + 100) * 0.01;
        h = units(h * f);
        minY = cy - h / 2;
        maxY = cy + h / 2;
        w = units(w * f);
        minX = cx - w / 2;
        maxX = cx + w / 2;
    }
    // Aspect: the canvas shows map units square, so the box is compared in map units. It counts as too narrow when
    // its width is below ASPECT_TOLERANCE times its height scaled to the canvas's width over its height; otherwise
    // as too flat when its height is below ASPECT_TOLERANCE times its width scaled to height over width. The short
    // side then grows symmetrically to the canvas's proportion of the other side.
    canvas->lock.lock();
    const int sideW = canvas->width, sideH = canvas->height;
    // A canvas not laid out yet may have a side of 0; 1 stands in for it so that the divisions
    // below stay defined.
    const double canvasW = sideW > 0 ? sideW : 1, canvasH = sideH > 0 ? sideH : 1;
    canvas->lock.unlock();
    if (w < ASPECT_TOLERANCE * h * canvasW / canvasH) {
        // Adding the difference brings the width to the canvas's proportion. With h = 400 on a
        // canvas of 800 by 400 the target is 400 / 400 * 800 = 800; a width of 100 grows by 700 to
        // 800, from cx - 400 to cx + 400.
        w += std::llabs(units(h / canvasH * canvasW) - w);
        minX = cx - w / 2;
        maxX = cx + w / 2;
    } else if (h < ASPECT_TOLERANCE * w * canvasH / canvasW) {
        h += std::llabs(units(w / canvasW * canvasH) - h);
        minY = cy - h / 2;
        maxY = cy + h / 2;
    }
    double lonA = map->xToWorld(Math::clampToInt(minX)), lonB = map->xToWorld(Math::clampToInt(maxX));
    double latA = map->yToWorld(Math::clampToInt(minY)), latB = map->yToWorld(Math::clampToInt(maxY));
    // The bounds are kept as longitude and latitude, smallest first, and the view is then fitted
    // to map units computed from these stored values.
    viewBounds[0] = std::min(lonA, lonB);
    viewBounds[1] = std::min(latA, latB);
    viewBounds[2] = std::max(lonA, lonB);
    viewBounds[3] = std::max(latA, latB);
    MapTransform* view = getMapView();
    if (!view)
        view = new MapTransform(canvas);
    int x1 = map->worldToX(viewBounds[0]), x2 = map->worldToX(viewBounds[2]);
    int y1 = map->worldToY(viewBounds[1]), y2 = map->worldToY(viewBounds[3]);
    canvas->freeze(false, 900, 0);
    view->fitBounds(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 0);
    setMapView(view);
}

void MRC::modifyPeloxLocation(MGeneric* command)
{
    String commandName(RecordFields::stringAt(command, 0));
    String id(RecordFields::stringAt(command, 1));
    // The nested record still belongs to the command, so the command is deleted only after the
    // call has returned; modifyMapObject copies what it keeps.
    modifyMapObject(id, commandName, RecordFields::recordAt(command, 2));
    delete command;
}

void MRC::modifyMapObject(const String& id, const String& commandName, MGeneric* command)
{
    if (!commandName.equals(u"ModifyPaintRules")) {
        logError(commandName + u" is not a recognized command for ModifyPeloxLocation");
        return;
    }
    MRCLocation* object = findMapObject(id);
    if (!object) {
        logError(String(u"Could not find MRCLocation with mapObjectID: ") + id);
        return;
    }
    // A missing index reads as -1 and is refused. The upper bound limits how far a command can
    // make setElementAt reach, as the index comes straight from the record.
    int index = RecordFields::intAt(command, 0, -1);
    if (index < 0 || index >= MAX_RULE_INDEX) {
        logError(String(u"Paint rule index ") + index + u" refused for mapObjectID: " + id);
        return;
    }
    // "ADD" in exactly this spelling sets a rule; another word, or none, empties the slot. An
    // "ADD" without a rule record changes nothing.
    bool add = sameText(RecordFields::stringAt(command, 1), u"ADD");
    // The rule keeps a copy with descriptors of its own: the command and its descriptors go after this command.
    MGeneric* ruleRecord = add ? RecordFields::copy(RecordFields::recordAt(command, 2)) : nullptr;
    if (add && !ruleRecord)
        return;
    object->mgLock.lock();
    // Polylines keep their rules as plain records in three lists, other objects as ready paint
    // rules in one, hence the two branches and the different casts in the deletes.
    if (object->instanceof(OID_MRCPOLYLINE)) {
        MRCPolyline* line = static_cast<MRCPolyline*>(object);
        // The name of field 2 chooses the list, and it is needed for emptying a slot as well as
        // for filling one.
        const String* kind = command->getFieldCount() > 2 ? command->getDescriptor()->getName(2) : nullptr;
        Vector* rules = nullptr;
        if (kind && kind->equals(u"FillPaintRule"))
            rules = &line->fillRules;
        else if (kind && kind->equals(u"StrokePaintRule"))
            rules = &line->strokeRules;
        else if (kind && kind->equals(u"IconPaintRule"))
            rules = &line->iconRules;
        if (!rules) {
            object->mgLock.unlock();
            logError(String(u"PaintRules of type: ") + (kind ? *kind : String()) + u" are not recognized");
            delete ruleRecord;
            return;
        }
        if (index < rules->size()) {
            delete static_cast<MGeneric*>(rules->elementAt(index));
            // The slot is set to null rather than taken out, so the rules behind it keep the index
            // by which later commands address them.
            rules->setElementAt(nullptr, index);
        }
        if (ruleRecord)
            rules->setElementAt(ruleRecord, index);
    } else {
        // The active rule may be the one replaced: it is chosen again at the next paint.
        object->activeRule = nullptr;
        MRCLocationPaintRule* rule =
            ruleRecord ? MRCPaintRuleFactory::getInstance()->createPaintRule(ruleRecord, this) : nullptr;
        // When the factory makes no rule from the record, the rule already in the slot stays. For
        // an emptying command rule is null and the slot is cleared.
        if (!add || rule) {
            if (index < object->paintRules.size()) {
                delete static_cast<MRCLocationPaintRule*>(object->paintRules.elementAt(index));
                object->paintRules.setElementAt(nullptr, index);
            }
            if (rule)
                object->paintRules.setElementAt(rule, index);
        }
    }
    object->mgLock.unlock();
}

void MRC::controlComponent(MGeneric* command)
{
    int pathField = RecordFields::find(command, u"component", D::STRING);
    int controlField = RecordFields::find(command, u"control", D::STRING);
    int propertiesField = RecordFields::find(command, u"properties", D::MGENERIC_ARR);
    String path(pathField >= 0 ? RecordFields::stringAt(command, pathField) : u"");
    String control(controlField >= 0 ? RecordFields::stringAt(command, controlField) : u"");
    Hashtable* properties = new Hashtable(50, 1.5);
    for (int e = 0; propertiesField >= 0 && e < command->getARRLength(propertiesField); e++) {
        MGeneric* pair = command->getARRMGENERIC(propertiesField, e);
        int k = RecordFields::find(pair, u"key", D::STRING), v = RecordFields::find(pair, u"value", D::STRING);
        const MCHAR* key = k >= 0 ? RecordFields::stringAt(pair, k) : nullptr;
        const MCHAR* value = v >= 0 ? RecordFields::stringAt(pair, v) : nullptr;
        // A pair counts only with both a key and a value that are not empty. Key and value are
        // copied, because the command is deleted before the properties are used.
        if (key && *key && value && *value)
            properties->put(new String(key), new String(value), true, true);
    }
    delete command;
    Log::getLog()->log(String(u"ControlComponent ") + path + u" " + control, 4);
    // Three cases follow from these two flags: SHOW or ENABLE shows, SET leaves visibility alone,
    // and a word outside these hides.
    bool show = controlIs(control, u"SHOW") || controlIs(control, u"ENABLE");
    bool set = controlIs(control, u"SET");
    // The walk stays below the panel that holds this component: the service reaches no other window.
    MWTComponent* current = panel;
    String rest = path;
    // The path is walked part by part at the dots. For "a.b.c" showing makes a, b and c visible,
    // as a child in a hidden parent would not appear; hiding touches c alone.
    while (current && rest.length() > 0) {
        int cut = rest.indexOf(u'.');
        String part = cut < 0 ? rest : rest.substring(0, cut);
        rest = cut < 0 ? String() : rest.substring(cut + 1);
        MWTComponent* found = part.length() > 0 ? current->findCreatedChild(part, show && !set) : nullptr;
        if (!found || found == panel || !panel->isAncestorOf(found)) {
            logError(String(u"ControlComponent: no component ") + part + u" below the map panel");
            break;
        }
        if (!set && show)
            found->setVisible(true);
        else if (!set && rest.length() == 0)
            found->setVisible(false);
        current = found;
    }
    // An empty path ends the walk where it began, so the panel itself gets the properties. Id -1
    // with the panel as source is the form in which handleSkinEvent expects them.
    if (current && properties->size() > 0)
        current->handleSkinEvent(-1, panel, 0, 0, false, properties, nullptr);
    // The table and its strings go right after the call, so a receiver has to copy whatever it
    // wants to keep.
    properties->clear(true, true);
    delete properties;
}

void MRC::controlLayer(MGeneric* command, VLKPMap* map)
{
    String control(RecordFields::stringAt(command, 0));
    int layers = RecordFields::intAt(command, 2, 0);
    std::vector<const MCHAR*> ids = stringsOf(command, 1);
    // The maplet's lock is held around the whole change, so the painter cannot be exchanged
    // meanwhile, and the map's lock is taken inside it. Code that needs both has to keep this
    // order.
    maplet->lock.lock();
    MapEventListener* painter = maplet->painter;
    MultiPainter* base = layers == 0 && painter && painter->instanceof(OID_MULTIPAINTER)
                             ? static_cast<MultiPainter*>(painter)
                             : nullptr;
    if (base) {
        // The render thread reads the flags while it draws the map, under its lock.
        map->mapLock.lock();
        bool show = controlIs(control, u"SHOW"), hide = controlIs(control, u"HIDE");
        // This sets the opposite of the wanted state on all layers, and the loop over the ids then
        // corrects the listed ones. With layers 1, 2, 3 and SHOW for "2", the three are marked as
        // not drawn and the mark is then cleared on 2.
        for (int i = 0; (show || hide) && i < base->layerAttributeCount; i++) {
            LayerAttributes* a = base->layerAttributes[i];
            if (a)
                a->styleFlags = show ? a->styleFlags | LayerAttributes::NOT_DRAWN : a->styleFlags & ~LayerAttributes::NOT_DRAWN;
        }
        // Without SHOW or HIDE the first loop is idle and unlisted layers keep their state: ENABLE
        // draws the listed ones, and another word stops them being drawn.
        bool enable = show || (!hide && controlIs(control, u"ENABLE"));
        for (const MCHAR* text : ids) {
            int id = 0;
            if (!parseDecimal(text, id))
                continue;
            // The search goes on after a match, since several attribute entries may carry the same
            // layer number. Ids that are not decimal numbers were passed over above.
            for (int i = 0; i < base->layerAttributeCount; i++) {
                LayerAttributes* a = base->layerAttributes[i];
                if (a && a->layerNumber == id)
                    a->styleFlags = enable ? a->styleFlags & ~LayerAttributes::NOT_DRAWN
                                           : a->styleFlags | LayerAttributes::NOT_DRAWN;
            }
        }
        map->mapLock.unlock();
    }
    maplet->lock.unlock();
    if (!base) {
        // SHOW leaves exactly the listed layers shown, HIDE every layer but them.
        bool show = controlIs(control, u"SHOW"), hide = controlIs(control, u"HIDE");
        bool enable = show || (!hide && controlIs(control, u"ENABLE"));
        if (show || hide)
            setAllLayersEnabled(hide);
        for (const MCHAR* text : ids) {
            int id = 0;
            if (parseDecimal(text, id))
                setLayerEnabled(id, enable);
        }
    }
    delete command;
    // With the flag set, the throttledRepaint at the end of processCommand leaves the painting to
    // onTrigger.
    repaintPending = true;
}

void MRC::controlMapObject(MGeneric* command)
{
    String control(RecordFields::stringAt(command, 0));
    std::vector<const MCHAR*> ids, groups, layers;
    // Field 0 is the control word. The lists are found by name and may come in a different order
    // or be missing, in which case they stay empty.
    for (int i = 1; i < command->getFieldCount(); i++) {
        if (RecordFields::named(command, i, u"MapObjectIDs"))
            ids = stringsOf(command, i);
        else if (RecordFields::named(command, i, u"GroupIDs"))
            groups = stringsOf(command, i);
        else if (RecordFields::named(command, i, u"LayerIDs"))
            layers = stringsOf(command, i);
    }
    bool show = controlIs(control, u"SHOW"), hide = controlIs(control, u"HIDE");
    if (layers.empty() && groups.empty()) {
        // SHOW shows exactly the listed objects, HIDE hides exactly them.
        if (show || hide)
            setAllObjectsVisible(hide);
        bool enable = show || (!hide && controlIs(control, u"ENABLE"));
        if (!ids.empty())
            setMapObjectsVisible(ids.data(), static_cast<int>(ids.size()), enable);
    } else {
        // SHOW shows the listed layers and HIDE hides them; single objects of dynamic layers stay as they are.
        bool visible = show || (!hide && controlIs(control, u"ENABLE"));
        for (const MCHAR* text : layers) {
            int id = 0;
            if (!parseDecimal(text, id))
                continue;
            if (show || hide)
                setLayerEnabled(id, show);
            setDynamicMapObjectsVisible(id, ids.data(), static_cast<int>(ids.size()), visible);
        }
        repaintPending = true;
    }
    delete command;
}

bool MRC::setEventHandler(MRCEventHandler* handler, bool set)
{
    if (set) {
        mrcEventHandler = handler;
        return true;
    }
    // Removal names the handler it expects to find, so that one owner does not take out the
    // handler of another unnoticed.
    MASSERT_MSG(handler == mrcEventHandler.load(), "meh==mrcEventHandler");
    // The pointer is cleared under the same lock that holdEventHandler takes. A call is therefore
    // either entered in handlerUsers already and waited for, or finds null and does not start.
    std::unique_lock<std::mutex> held(handlerUseLock);
    mrcEventHandler = nullptr;
    // A handler removed from inside its own call does not wait for itself.
    const uint32_t me = Thread::currentThreadID();
    const bool idle = handlerIdle.wait_for(held, std::chrono::milliseconds(HANDLER_WAIT), [&] {
        // True for an empty list too. The wait gives the lock up, so that releaseEventHandler can
        // take its entry out and wake it. A false result tells the caller that another thread may
        // still be inside the handler.
        return std::all_of(handlerUsers.begin(), handlerUsers.end(), [&](uint32_t t) { return t == me; });
    });
    if (!idle)
        logError(String(u"MRC::setEventHandler: a call of the handler still runs"));
    return idle;
}

MRCEventHandler* MRC::holdEventHandler()
{
    std::lock_guard<std::mutex> held(handlerUseLock);
    // A result other than null has to be paired with one releaseEventHandler on the same thread,
    // since the entry is found again by thread id. Nested calls add an entry each.
    MRCEventHandler* handler = mrcEventHandler.load();
    if (handler)
        handlerUsers.push_back(Thread::currentThreadID());
    return handler;
}

void MRC::releaseEventHandler()
{
    std::lock_guard<std::mutex> held(handlerUseLock);
    auto it = std::find(handlerUsers.begin(), handlerUsers.end(), Thread::currentThreadID());
    // One entry goes per call, so an outer use on the same thread remains counted.
    if (it != handlerUsers.end())
        handlerUsers.erase(it);
    handlerIdle.notify_all();
}

int MRC::getZoomLevel() { return zoomLevel; }

int MRC::updateZoomLevel(int metresPerPixel)
{
    zoomLock.lock();
    // A repeated scale is answered from the last result without a search.
    if (metresPerPixel == lastMetresPerPixel) {
        int level = zoomLevel;
        zoomLock.unlock();
        return level;
    }
    if (!stepsBuilt) {
        MultiPainter* base = nullptr;
        if (maplet) {
            maplet->lock.lock();
            if (maplet->painter && maplet->painter->instanceof(OID_MULTIPAINTER))
                base = static_cast<MultiPainter*>(maplet->painter);
            maplet->lock.unlock();
        }
        // Without a base painter of the expected kind the answer is 1 and nothing is remembered,
        // so the next call tries again. Once the steps have been built they are not built anew.
        if (!base) {
            zoomLock.unlock();
            return 1;
        }
        stepsBuilt = true;
        std::vector<int> thresholds;
        for (int i = 0; i < base->layerAttributeCount; i++) {
            LayerAttributes* a = base->layerAttributes[i];
            if (!a || (a->styleFlags & LayerAttributes::HIDDEN) || a->kind != LayerAttributes::LINE_LAYER)
                continue;
            // The steps lie in pairs, a threshold at k and its value at k + 1; the bound k + 1
            // leaves out an odd entry at the end.
            for (int k = 0; k + 1 < a->widthStepCount; k += 2) {
                if (std::find(thresholds.begin(), thresholds.end(), a->widthSteps[k]) == thresholds.end())
                    thresholds.push_back(a->widthSteps[k]);
            }
        }
        std::sort(thresholds.begin(), thresholds.end());
        for (int threshold : thresholds) {
            // The value for a threshold is the largest one found in pairs at or above it, over the
            // line layers that are not hidden. The inner loop stops at the first smaller
            // threshold, so it counts on pairs in descending order. Pairs (100, 1) and (50, 3)
            // give 3 for 50 and 1 for 100.
            int value = 0;
            for (int i = 0; i < base->layerAttributeCount; i++) {
                LayerAttributes* a = base->layerAttributes[i];
                if (!a || (a->styleFlags & LayerAttributes::HIDDEN) || a->kind != LayerAttributes::LINE_LAYER)
                    continue;
                for (int k = 0; k + 1 < a->widthStepCount && a->widthSteps[k] >= threshold; k += 2)
                    value = std::max(value, a->widthSteps[k + 1]);
            }
            zoomSteps.emplace_back(threshold, value);
        }
    }
    lastMetresPerPixel = metresPerPixel;
    int level = 1;
    if (!zoomSteps.empty()) {
        // The steps ascend, so the first threshold not below the scale wins, and a scale beyond
        // the last takes the last value. With steps (50, 3) and (100, 1) a scale of 40 gives 3, 60
        // gives 1 and 200 gives 1.
        level = zoomSteps.back().second;
        for (const auto& step : zoomSteps) {
            if (step.first >= metresPerPixel) {
                level = step.second;
                break;
            }
        }
    }
    zoomLevel = level;
    zoomLock.unlock();
    return level;
}

double MRC::getLineWidthFactor() { return lineWidthFactor; }

MRCLocation* MRC::findMapObject(const String& id)
{
    // The lock covers the lookup alone. What keeps the returned object alive afterwards is the
    // widget-tree lock, which processCommand holds while commands replace or remove objects.
    objectsLock.lock();
    MRCLocation* object = static_cast<MRCLocation*>(objects.get(&id));
    objectsLock.unlock();
    return object;
}

Object* MRC::findHandler(const String& name) { return findCreatedChild(name, true); }

// Null without an application, so callers test the result before they register or leave.
Trigger* MRC::getTrigger() { return application ? application->getTrigger() : nullptr; }

void MRC::repaintAll()
{
    if (skinRP)
        skinRP->repaint();
}
