// Keys for the symbol loader's call-backs, each naming the widget and event of one wait.
#include "peloxmc/LoaderTickets.h"

#include <map>
#include <mutex>

#include "mwt/MWTComponent.h"

namespace {

struct Waiter {
    MWTComponent* widget;
    int event;
};

std::mutex ticketLock;
// Guarded by ticketLock, as is lastTicket. The widgets are not owned: a widget has to drop its
// tickets before it is deleted, since arrived calls it through the pointer.
std::map<MWORD, Waiter> tickets;
MWORD lastTicket = 0;

}  // namespace

MWORD LoaderTickets::take(MWTComponent* widget, int event)
{
    std::lock_guard<std::mutex> held(ticketLock);
    // Counting up before use makes the first ticket 1, which leaves 0 free to mean no ticket.
    tickets[++lastTicket] = Waiter{widget, event};
    return lastTicket;
}

void LoaderTickets::drop(MWORD ticket)
{
    std::lock_guard<std::mutex> held(ticketLock);
    tickets.erase(ticket);
}

void LoaderTickets::arrived(MWORD ticket)
{
    // The lock is held until the event is posted, so a drop on another thread waits and the widget
    // cannot be deleted between the lookup and the post.
    std::lock_guard<std::mutex> held(ticketLock);
    auto found = tickets.find(ticket);
    if (found != tickets.end())
        found->second.widget->postUIEvent(found->second.event, found->second.widget, static_cast<int>(ticket), 0,
                                          false, nullptr, nullptr);
}
