// Waits in the background until every symbol strip a list needs has arrived (ten seconds at most), then calls the
// list back on the UI thread, where the list's items take their strips and the widgets that show them appear.
#pragma once

#include <vector>

#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/TriggerClient.h"
#include "platform/PlatformTypes.h"

class Maplet;
class MMCLocation;
class Trigger;

// The loader's tick runs on the trigger's thread and reads only what add copied for it (the strips' names and the
// map's resource cache, which guards itself): the items and their widgets belong to the thread that fills the list
// under the widget-tree lock and to the UI thread.
class MMCSymbolLoader : public TriggerClient {
public:
    MMCSymbolLoader();
    // Unregisters a loader still waiting.
    ~MMCSymbolLoader() override;

    int getInterval() override { return INTERVAL; }
    // Trigger thread: once the resource cache holds every strip of the list, or once the limit has passed, posts
    // the call-back to the UI thread and waits no longer (it stays registered, idle, until finish or clear).
    void onTrigger() override;

    // Empties the list (the items are borrowed); a loader still waiting for the old list stops first, a tick in
    // progress ending before this returns.
    void clear();
    // Marks the item as waited for and appends it. Null, and an item that names no strip (no symbol, or a name too
    // short to load), is ignored: nothing would ever arrive for it.
    void add(MMCLocation* item);
    // With at least one item: registers at trigger (unless still registered) and starts the time limit;
    // callback(argument) runs on the UI thread once every strip has arrived or the limit has passed. An empty list
    // starts nothing. Only the list's threads start, finish, clear and delete the loader.
    void start(Trigger* trigger, void (*callback)(MWORD), MWORD argument);
    // The owner's part of the call-back, on the UI thread (or under the widget-tree lock): the loader unregisters,
    // every item takes its strip from the cache, is waited for no longer and shows its widget; then the loader lets
    // go of them.
    void finish();
    // Registered and not yet finished waiting.
    bool isWaiting();

    MMCSymbolLoader(const MMCSymbolLoader&) = delete;
    MMCSymbolLoader& operator=(const MMCSymbolLoader&) = delete;

    static constexpr int INTERVAL = 200;
    // Milliseconds after start when the loader gives up waiting; the widgets then show without the missing icons.
    static constexpr int LIMIT = 10000;

    // Of MMCLocation, borrowed; touched only by the list's own threads.
    Vector items;
    int limit = LIMIT;

private:
    void stop();

    // Guards what the tick reads: the names, the cache, the stopwatch and the waiting flag.
    Mutex lock;
    std::vector<String> strips;
    Maplet* cache = nullptr;
    Stopwatch stopwatch;
    bool waiting = false;
    void (*callback)(MWORD) = nullptr;
    MWORD argument = 0;
};
