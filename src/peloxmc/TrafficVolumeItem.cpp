// The data counter of the status column.
#include "peloxmc/TrafficVolumeItem.h"

#include "maplet/SessionHolder.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "pelox/StatusPainter.h"

// Shows the transferred bytes as a small text box. A tick runs update, which asks the counter for
// a change, stores the new text and requests a repaint; paint later copies the text and the look
// set by configure into the box, sizes it and draws it. Without an owner the item joins no column
// and gets no ticks.
TrafficVolumeItem::TrafficVolumeItem(StatusPainter* owner, int displayTime)
    : box(Color(0, 0, 0, 255), Color(255, 255, 0, 255))
{
    if (!owner)
        return;
    attach(owner, displayTime);
    if (owner->application && (trigger = owner->application->getTrigger()))
        trigger->registerClient(this, true);
}

TrafficVolumeItem::~TrafficVolumeItem()
{
    // Ticks end before the item leaves its column, the reverse of the constructor's order.
    if (trigger)
        trigger->registerClient(this, false);
    detach();
}

void TrafficVolumeItem::configure(Font* f, const Color& colour, int s)
{
    // Set in one locked step, so paint never combines a new font with an old scale.
    lock.lock();
    font = f;
    textColour = colour;
    scale = s;
    lock.unlock();
}

void TrafficVolumeItem::update()
{
    StatusPainter* owner = getPainter();
    SessionHolder* holder = owner ? owner->sessionHolder : nullptr;
    // No painter, holder or session counts as no change, so the last text stays.
    if (!counter.count(holder ? holder->getSession() : nullptr))
        return;
    lock.lock();
    text = counter.getText();
    lock.unlock();
    // Enabling again shows the item anew; one that is switched off stays off but keeps the new
    // text.
    if (isEnabled())
        setEnabled(true);
    repaint();
}

void TrafficVolumeItem::setActivated(bool flag)
{
    setEnabled(flag);
    repaint();
}

String TrafficVolumeItem::getText()
{
    lock.lock();
    String copy = text;
    lock.unlock();
    return copy;
}

bool TrafficVolumeItem::isVisible(int64_t now)
{
    lock.lock();
    const bool empty = text.length() == 0;
    lock.unlock();
    return !empty && StatusItem::isVisible(now);
}

void TrafficVolumeItem::paint(MapTransform*, Graphics* graphics, int, int, int16_t& commonWidth)
{
    if (!graphics)
        return;
    // Only the copying is locked, so drawing does not hold up update.
    lock.lock();
    box.text = text;
    box.font = font;
    box.textColour = textColour;
    const int s = scale;
    lock.unlock();
    // Measured first: the place depends on the box's own size.
    FontMetrics* metrics = box.metricsFor(graphics);
    const int wanted = metrics->stringWidth(box.text) + 10;
    box.height = static_cast<int16_t>(metrics->getHeight());
    // The width only grows, so a shorter text does not shrink the box.
    if (wanted > box.width)
        box.width = static_cast<int16_t>(wanted);
    if (box.width < commonWidth)
        box.width = commonWidth;
    commonWidth = box.width;
    Rectangle clip;
    graphics->getClipBounds(clip);
    // With a clip at 0 of width 800, scale 2 and a box 60 wide, x is 800 - 10 - 60 = 730.
    box.x = static_cast<int16_t>(clip.x + clip.width - RIGHT_MARGIN * s - box.width);
    box.y = static_cast<int16_t>(clip.y + clip.height - BOTTOM_MARGIN * s - box.height);
    box.draw(graphics);
    height = box.height;
}
