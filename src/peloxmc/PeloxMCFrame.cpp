// The client's main frame.
#include "peloxmc/PeloxMCFrame.h"

#include "mawt/Event.h"
#include "peloxmc/ConnectionPanel.h"
#include "peloxmc/UIConnMgr.h"

PeloxMCFrame::PeloxMCFrame(const String& title, const Rectangle* bounds) : MApplicationFrame(title, bounds) {}

bool PeloxMCFrame::handleEvent(Event& event)
{
    if (event.id != Event::WINDOW_NOTIFICATION)
        return MApplicationFrame::handleEvent(event);
    UIConnMgr* command = mainPanel ? dynamic_cast<UIConnMgr*>(mainPanel->getConnectionCommand()) : nullptr;
    if (command)
        command->pollConnectionState();
    return true;
}
