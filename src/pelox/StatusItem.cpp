// A box of the status column.
#include "pelox/StatusItem.h"

#include <climits>

#include "pelox/StatusPainter.h"

StatusItem::~StatusItem() { detach(); }

void StatusItem::detach()
{
    if (StatusPainter* p = painter.load())
        p->removeItem(this);
}

void StatusItem::repaint()
{
    if (StatusPainter* p = painter.load())
        p->repaintCanvas();
}

void StatusItem::setEnabled(bool on)
{
    enabled = on;
    shownSince = 0;
}

bool StatusItem::isVisible(int64_t now)
{
    if (!enabled)
        return false;
    const int time = displayTime.load();
    if (time == 0)
        return true;
    return elapsed(now) < time;
}

int StatusItem::elapsed(int64_t now)
{
    int64_t since = 0;
    // The first test starts the count; a racing enable may have cleared it again, which restarts it.
    if (shownSince.compare_exchange_strong(since, now))
        return 0;
    // Held at the int range: cut to 32 bits, an item shown for more than 24.8 days would count as new again.
    const int64_t passed = now - since;
    return passed >= INT_MAX ? INT_MAX : passed < 0 ? 0 : static_cast<int>(passed);
}

void StatusItem::attach(StatusPainter* owner, int time)
{
    if (owner)
        owner->addItem(this, time);
}
