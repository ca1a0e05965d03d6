// The status column over the map.
#include "pelox/StatusPainter.h"

#include <algorithm>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "maplet/Maplet.h"
#include "mawt/Rectangle.h"
#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "pelox/StatusItem.h"
#include "platform/os/Clock.h"

namespace {

// Stacks the status items in one column over the map, painted through a canvas object on a single
// paint level. Placement turns the widget's position into canvas coordinates, paint walks the
// items from there up or down, and the trigger asks for a repaint once an item's time has run out.
// itemLock guards the list, the items' hidden and fixedY fields and the shared box width. One
// painter is registered under a global name, where getInstance finds it.
const MCHAR* const REGISTRY_NAME = u"StatusPainter";

} // namespace

StatusPainter::StatusPainter()
{
    canvasObject.painter = this;
    GlobalContext* context = GlobalContext::getInstance();
    if (!context)
        return;
    context->globalLock.lock();
    // A second painter leaves the first one registered: replacing it would delete it.
    if (!GlobalContext::getObject(String(REGISTRY_NAME))) {
        GlobalContext::putObject(new String(REGISTRY_NAME), static_cast<MapletComponent*>(this));
        registered = true;
    }
    context->globalLock.unlock();
}

StatusPainter::~StatusPainter()
{
    // Trigger and canvas are left first, so that neither calls in while the items are let go.
    if (trigger)
        trigger->registerClient(this, false);
    if (canvas)
        canvas->removeObjects(&canvasObject, false, nullptr);
    if (registered) {
        if (GlobalContext* context = GlobalContext::getInstance()) {
            context->globalLock.lock();
            String key(REGISTRY_NAME);
            // Only an entry that is still this painter is removed.
            if (GlobalContext::getObject(key) == static_cast<MapletComponent*>(this))
                GlobalContext::removeObject(key, false);
            context->globalLock.unlock();
        }
    }
    itemLock.lock();
    // The items are not deleted, only told that they have no painter, which makes a later detach
    // or repaint of theirs do nothing.
    for (StatusItem* item : items)
        item->joined(nullptr, item->getDisplayTime());
    items.clear();
    itemLock.unlock();
}

bool StatusPainter::instanceof(int classId) const
{
    return MapletComponent::instanceof(classId) || Listener::instanceof(classId) ||
           MapObjectPainter::instanceof(classId) || TriggerClient::instanceof(classId);
}

StatusPainter* StatusPainter::getInstance()
{
    GlobalContext* context = GlobalContext::getInstance();
    if (!context)
        return nullptr;
    context->globalLock.lock();
    Object* found = GlobalContext::getObject(String(REGISTRY_NAME));
    context->globalLock.unlock();
    // Gives null when nothing is registered or the entry is of another type.
    return dynamic_cast<StatusPainter*>(found);
}

void StatusPainter::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // Both this and the canvas step run only while their pointer is unset, so a repeated call does
    // not register twice and can catch up on what was missing before.
    if (!trigger && application && (trigger = application->getTrigger()))
        trigger->registerClient(this, true);
    if (!canvas && maplet && maplet->canvas) {
        canvas = maplet->canvas;
        const int level = PAINT_LEVEL;
        canvas->addObject(&canvasObject, &level, 1);
    }
    placeColumn();
}

void StatusPainter::setBounds(int x, int y, int w, int h)
{
    MapletComponent::setBounds(x, y, w, h);
    placeColumn();
}

void StatusPainter::placeColumn()
{
    int x = 0, y = 0;
    // Sums the offsets up to the panel, then subtracts the canvas origin: a widget at (10, 20) in
    // a parent at (5, 300), with the canvas at (0, 40), gives the column (15, 280).
    for (MWTComponent* w = this; w && w != panel; w = w->parent) {
        x += w->bounds.x;
        y += w->bounds.y;
    }
    if (maplet && maplet->canvasBounds) {
        x -= maplet->canvasBounds->x;
        y -= maplet->canvasBounds->y;
    }
    // Vertical anchor 2 keeps the widget at a distance from its parent's bottom edge.
    setColumn(x, y, getVAnchor() == 2);
}

void StatusPainter::setColumn(int x, int y, bool up)
{
    columnX = x;
    columnY = y;
    upward = up;
}

// Null or an unknown text leaves the mode as it was; case does not matter.
void StatusPainter::setMode(const String* text)
{
    if (!text)
        return;
    if (text->equalsIgnoreCase(u"MODE_DISABLED"))
        mode = MODE_DISABLED;
    else if (text->equalsIgnoreCase(u"MODE_FIXED_POS"))
        mode = MODE_FIXED_POS;
    else if (text->equalsIgnoreCase(u"MODE_VAR_POS"))
        mode = MODE_VAR_POS;
}

void StatusPainter::addItem(StatusItem* item, int displayTime)
{
    if (!item)
        return;
    itemLock.lock();
    // An item already listed keeps its place and its display time.
    if (std::find(items.begin(), items.end(), item) == items.end()) {
        // Set before insertFirst is asked, which therefore already finds the item's painter and
        // runs under itemLock.
        item->joined(this, displayTime);
        if (item->insertFirst(this, displayTime))
            items.insert(items.begin(), item);
        else
            items.push_back(item);
    }
    itemLock.unlock();
}

void StatusPainter::removeItem(StatusItem* item)
{
    // Waits for a running paint or trigger pass, so once this returns neither uses the item any
    // more, which its destructor relies on.
    itemLock.lock();
    auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end()) {
        items.erase(found);
        item->joined(nullptr, item->getDisplayTime());
    }
    itemLock.unlock();
}

void StatusPainter::repaintCanvas()
{
    if (canvas)
        canvas->repaint(nullptr);
}

int StatusPainter::notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) { return 0; }

bool StatusPainter::hitTest(VLKObject*, int, MapTransform*, int, int, int) { return false; }

int64_t StatusPainter::now() { return static_cast<int64_t>(plat::tickMillis()); }

void StatusPainter::paint(VLKObject*, int level, MapTransform* view, Graphics* graphics)
{
    const int m = mode.load();
    if (m == MODE_DISABLED || level != PAINT_LEVEL || !graphics)
        return;
    // One time for the whole pass, so all items are judged by the same moment.
    const int64_t t = now();
    const int x = columnX.load();
    int y = columnY.load();
    const int step = upward.load() ? -1 : 1;
    itemLock.lock();
    for (StatusItem* item : items) {
        if (m == MODE_FIXED_POS) {
            // 0 means no place yet. The first pass in this mode gives each item its place, and
            // later passes return to it whatever the items before it do.
            if (item->fixedY == 0)
                item->fixedY = static_cast<int16_t>(y);
            else
                y = item->fixedY;
        }
        if (item->isVisible(t)) {
            // The item may widen commonWidth, so items painted later in the pass already get the
            // wider value.
            item->paint(view, graphics, x, y, commonWidth);
            item->hidden = false;
            // Leaves a gap of 2: from y 100, an item 20 high puts the next at 122 downward or at
            // 78 upward.
            y += step * (item->getHeight() + 2);
        } else if (m == MODE_FIXED_POS) {
            // A hidden item keeps its space here, whereas with variable positions the next one
            // moves up into it.
            y += step * (item->getHeight() + 2);
        }
    }
    itemLock.unlock();
}

void StatusPainter::onTrigger()
{
    const int64_t t = now();
    bool newlyHidden = false;
    itemLock.lock();
    for (StatusItem* item : items) {
        // hidden remembers that the disappearance was reported, so each one costs a single
        // repaint; paint clears it when the item shows again. The visibility test also starts the
        // display time of an item not painted yet.
        if (!item->isVisible(t) && !item->hidden) {
            item->hidden = true;
            newlyHidden = true;
        }
    }
    itemLock.unlock();
    // Asked for after unlocking, because painting takes itemLock itself.
    if (newlyHidden)
        repaintCanvas();
}

int StatusPainter::getCommonWidth()
{
    itemLock.lock();
    // Read under itemLock because paint changes it there.
    const int w = commonWidth;
    itemLock.unlock();
    return w;
}

int StatusPainter::itemCount()
{
    itemLock.lock();
    const int n = static_cast<int>(items.size());
    itemLock.unlock();
    return n;
}
