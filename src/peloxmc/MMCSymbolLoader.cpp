// Waits in the background until every symbol strip of a list has arrived, then calls the list back on the UI thread.
#include "peloxmc/MMCSymbolLoader.h"

#include "maplet/Maplet.h"
#include "mawt/Toolkit.h"
#include "mutil/Trigger.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/MMCLocation.h"

namespace {

// Shorter names load nothing (see MMCSymbolImage::load).
constexpr int SHORTEST_NAME = 6;

} // namespace

MMCSymbolLoader::MMCSymbolLoader() : items(3) { stopwatch.reset(); }

MMCSymbolLoader::~MMCSymbolLoader() { stop(); }

void MMCSymbolLoader::stop()
{
    // Leaving the trigger takes its client lock, which a tick in progress holds: it ends first.
    leaveTrigger();
    lock.lock();
    waiting = false;
    lock.unlock();
}

void MMCSymbolLoader::clear()
{
    stop();
    items.removeAllElements(false);
    lock.lock();
    strips.clear();
    cache = nullptr;
    lock.unlock();
}

void MMCSymbolLoader::add(MMCLocation* item)
{
    if (!item || item->symbol < 0 || item->resourceName.length() < SHORTEST_NAME)
        return;
    item->pending = true;
    items.addElement(item);
    Maplet* maplet = item->resourceMaplet();
    lock.lock();
    if (!cache)
        cache = maplet;
    bool known = false;
    for (const String& name : strips)
        known = known || name.equals(&item->resourceName);
    if (!known)
        strips.push_back(item->resourceName);
    lock.unlock();
}

void MMCSymbolLoader::start(Trigger* trigger, void (*onArrival)(MWORD), MWORD value)
{
    if (!trigger || items.size() == 0)
        return;
    lock.lock();
    callback = onArrival;
    argument = value;
    waiting = true;
    stopwatch.start();
    lock.unlock();
    // A loader still registered (its last wait ended, or it goes on with more items) waits anew.
    if (!theTrigger)
        trigger->registerClient(this, true);
}

bool MMCSymbolLoader::isWaiting()
{
    lock.lock();
    const bool on = waiting;
    lock.unlock();
    return on;
}

void MMCSymbolLoader::onTrigger()
{
    lock.lock();
    if (!waiting) {
        lock.unlock();
        return;
    }
    // Past the limit the wait gives up: the list shows without the icons that did not come, instead of never.
    bool done = stopwatch.elapsed() > limit;
    // Asking again also asks the cache's loader again; the first strip still missing ends this tick.
    if (!done) {
        done = true;
        for (size_t i = 0; done && i < strips.size(); ++i)
            done = cache && cache->getResourceImage(strips[i], nullptr, false, 0, MMCSymbolImage::CELLS);
    }
    void (*call)(MWORD) = callback;
    const MWORD value = argument;
    if (done)
        waiting = false;
    lock.unlock();
    // The tick stays registered, idle, until the list's thread unregisters it: it never changes its own
    // registration, so that it cannot run on behind an owner that goes.
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (done && call && toolkit)
        toolkit->invokeLater(nullptr, call, value);
}

void MMCSymbolLoader::finish()
{
    stop();
    for (int i = 0; i < items.size(); ++i) {
        MMCLocation* item = static_cast<MMCLocation*>(items.elementAt(i));
        // The strip is in the cache now (or never comes): the item takes it, and its widget shows either way.
        item->getImage();
        item->pending = false;
        if (item->widget)
            item->widget->setVisible(true);
    }
    items.removeAllElements(false);
}
