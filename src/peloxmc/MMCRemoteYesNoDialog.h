// The map widget that shows a yes/no question the tracking service sends to a component of its name, in the
// message box "REMOTE_YESNODIALOG", and sends the user's answer back to the question's sender.
#pragma once

#include <vector>

#include "mbase/String.h"
#include "mwtmaplet/MapletComponent.h"
#include "pelox/ServerMessageTarget.h"
#include "peloxmc/TextReceiver.h"

class MMCPanel;
class UIStringCallback;

class MMCRemoteYesNoDialog : public MapletComponent, public TextReceiver, public ServerMessageTarget {
public:
    static constexpr const MCHAR* MESSAGE_BOX = u"REMOTE_YESNODIALOG";

    MMCRemoteYesNoDialog() = default;
    // Deletes the callback command.
    ~MMCRemoteYesNoDialog() override;

    // A message of the service (skin event 13 with the record, on the map-service client's thread under the tree's
    // lock): its "IDENTIFIER", "SENDERSID" and "LABEL" texts are read and the question opens in a box of its own;
    // then the widget base has the event.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The pressed button's name from a box this widget opened: "YES" for "BTN_YES", else "NO", goes to the sender
    // of the question that box shows, and the box closes. A box this widget does not know (closed meanwhile) sends
    // nothing.
    void receiveText(const String& button, MWTComponent* box) override;

    // The last question: its text as shown, message id, sender id and label.
    String question;
    String messageId;
    String senderId;
    String label;

private:
    // An open box and the question it shows.
    struct OpenQuestion {
        MWTComponent* box;
        String id;
        String sender;
    };

    // The main map panel among the ancestors, or null.
    MMCPanel* panel() const;
    void ask(MMCPanel* owner);

    UIStringCallback* callback = nullptr;
    std::vector<OpenQuestion> open;
};
