// Waits in the background until every symbol icon of a list has arrived (ten seconds at most), then shows the
// widgets that display them and calls the list back on the UI thread.
#pragma once

#include "mbase/Stopwatch.h"
#include "mbase/Vector.h"
#include "mutil/TriggerClient.h"
#include "platform/PlatformTypes.h"

class MMCLocation;
class Trigger;

class MMCSymbolLoader : public TriggerClient {
public:
    MMCSymbolLoader();
    // Unregisters a loader still waiting.
    ~MMCSymbolLoader() override;

    int getInterval() override { return INTERVAL; }
    // Trigger thread: once every item holds its strip, or once the limit has passed, shows the remembered widgets
    // and posts the call-back to the UI thread.
    void onTrigger() override;

    // Empties the list (the items are borrowed); a loader still waiting for the old list stops first, so that its
    // tick never walks a list that changes under it.
    void clear();
    // Marks the item as waited for and appends it; null is ignored.
    void add(MMCLocation* item);
    // With at least one item: registers at trigger and starts the time limit; callback(argument) runs on the UI
    // thread once every icon has arrived or the limit has passed. An empty list starts nothing.
    void start(Trigger* trigger, void (*callback)(MWORD), MWORD argument);

    MMCSymbolLoader(const MMCSymbolLoader&) = delete;
    MMCSymbolLoader& operator=(const MMCSymbolLoader&) = delete;

    static constexpr int INTERVAL = 200;
    // Milliseconds after start when the loader gives up waiting; the widgets then show without the missing icons.
    static constexpr int LIMIT = 10000;

    // Of MMCLocation, borrowed.
    Vector items;
    Stopwatch stopwatch;
    int limit = LIMIT;
    void (*callback)(MWORD) = nullptr;
    MWORD argument = 0;

private:
    void stop();
};
