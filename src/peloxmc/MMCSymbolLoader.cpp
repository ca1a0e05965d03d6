// Waits in the background until every symbol icon of a list has arrived, then shows the widgets that display them
// and calls the list back on the UI thread.
#include "peloxmc/MMCSymbolLoader.h"

#include "mawt/Toolkit.h"
#include "mutil/Trigger.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/MMCLocation.h"

MMCSymbolLoader::MMCSymbolLoader() : items(3) { stopwatch.reset(); }

MMCSymbolLoader::~MMCSymbolLoader() { stop(); }

void MMCSymbolLoader::stop() {
    leaveTrigger();
}

void MMCSymbolLoader::clear() {
    stop();
    items.removeAllElements(false);
}

void MMCSymbolLoader::add(MMCLocation* item) {
    if (!item) return;
    item->pending = true;
    items.addElement(item);
}

void MMCSymbolLoader::start(Trigger* trigger, void (*callback)(MWORD), MWORD argument) {
    if (!trigger || items.size() == 0) return;
    this->callback = callback;
    this->argument = argument;
    stopwatch.start();
    trigger->registerClient(this, true);
}

void MMCSymbolLoader::onTrigger() {
    // Past the limit the wait gives up: the list shows without the icons that did not come, instead of never.
    const bool givenUp = stopwatch.elapsed() > limit;
    // Asking an item again also asks the resource cache again; the first one still missing ends this tick.
    for (int i = 0; !givenUp && i < items.size(); ++i)
        if (!static_cast<MMCLocation*>(items.elementAt(i))->getImage()) return;
    stop();
    for (int i = 0; i < items.size(); ++i) {
        MMCLocation* item = static_cast<MMCLocation*>(items.elementAt(i));
        item->pending = false;
        if (item->widget) item->widget->setVisible(true);
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (callback && toolkit) toolkit->invokeLater(nullptr, callback, argument);
}
