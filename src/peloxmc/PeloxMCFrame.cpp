// The client's main frame.
#include "peloxmc/PeloxMCFrame.h"

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeLock.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/FramePanel.h"
#include "peloxmc/PlatformGlue.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIConnMgr.h"

// Sits between the platform's window events and the main panel: an event is either finished here
// with true or passed on to the application frame. The panel is not owned and is checked for null
// before use, so events may arrive before one is set.
PeloxMCFrame::PeloxMCFrame(const String& title, const Rectangle* bounds) : MApplicationFrame(title, bounds) {}

bool PeloxMCFrame::handleEvent(Event& event)
{
    switch (event.id) {
    case Event::WINDOW_NOTIFICATION:
        // Without a connection command of this type the notification is consumed with no effect.
        if (UIConnMgr* command = mainPanel ? dynamic_cast<UIConnMgr*>(mainPanel->getConnectionCommand()) : nullptr)
            command->pollConnectionState();
        return true;
    case Event::WINDOW_DEACTIVATED:
        return true;
    case Event::WINDOW_ACTIVATED:
        // Back in front after another program: the shell shows what the program had.
        SetFullScreenMode(this, mainPanel && mainPanel->getInputBarState(), true);
        return true;
    case Event::DISPLAY_RESET:
        if (appComponent) {
            Rectangle client;
            getClientBounds(client);
            appComponent->setBounds(client.x, client.y, client.width, client.height);
        }
        return true;
    case Event::COMMAND_NOTIFICATION: {
        // Held while the dialog is looked up and its command told; leaving this block releases it
        // before the base handler runs.
        TreeLock held(dynamic_cast<SkinRP*>(appComponent));
        MWTComponent* dialog = mainPanel ? mainPanel->getOpenDialog() : nullptr;
        if (UICommand* owner = dialog ? DialogFaces::owner(dialog) : nullptr)
            owner->handleEvent(UICommand::EVENT_NEGATIVE, 0, dialog);
        break;
    }
    default:
        break;
    }
    return MApplicationFrame::handleEvent(event);
}
