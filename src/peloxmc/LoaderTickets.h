// Keys for the symbol loader's call-backs: each wait names the widget to tell, so a call-back for a wait that is
// over (or a widget that is gone) reaches nobody.
#pragma once

#include "platform/PlatformTypes.h"

class MWTComponent;

class LoaderTickets {
public:
    // A new ticket that posts event to widget (the ticket as its x) when the loader calls back.
    static MWORD take(MWTComponent* widget, int event);
    // The ticket reaches nobody from now on; 0 and dropped tickets are ignored.
    static void drop(MWORD ticket);
    // The loader's call-back (UI thread): posts the ticket's event to its widget's own queue, where it runs under
    // the widget-tree lock, if the ticket is still held.
    static void arrived(MWORD ticket);
};
