// The application's top-level frame.
#include "mapplication/MApplicationFrame.h"

#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"

// A new size, set through setBounds or reported by a WINDOW_RESIZED event, ends in fitComponent,
// which lays the component over the client area.
MApplicationFrame::MApplicationFrame(const String& title, const Rectangle* bounds) : Frame(title, 0, bounds) {}

void MApplicationFrame::fitComponent()
{
    if (!appComponent)
        return;
    Rectangle client;
    getClientBounds(client);
    appComponent->setBounds(client.x, client.y, client.width, client.height);
}

void MApplicationFrame::setBounds(int nx, int ny, int w, int h)
{
    Component::setBounds(nx, ny, w, h);
    fitComponent();
}

void MApplicationFrame::paint(Graphics& g)
{
    // The component covers the client area, so the frame fills in its background only while it has
    // none.
    if (appComponent)
        return;
    g.setColor(background);
    g.fillRect(0, 0, width, height);
    g.setColor(foreground);
}

bool MApplicationFrame::handleEvent(Event& event)
{
    // The component's answer is final: Frame::handleEvent does not see these keys even when the
    // component declines them.
    if ((event.id == Event::KEY_PRESSED || event.id == Event::KEY_RELEASED) && appComponent)
        return appComponent->handleEvent(event);
    if (event.id == Event::WINDOW_RESIZED)
        fitComponent();
    return Frame::handleEvent(event);
}
