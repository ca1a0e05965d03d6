// The map widget that receives a text message the tracking service sends to a component of its name and shows it
// in the message dialog "SENDMESSAGEDLG" on the UI thread.
#pragma once

#include <cstdint>

#include "mbase/String.h"
#include "mwtmaplet/MapletComponent.h"
#include "pelox/ServerMessageTarget.h"
#include "platform/PlatformTypes.h"

class UINoOpCommand;

class MMCRemoteSendMessage : public MapletComponent, public ServerMessageTarget {
public:
    MMCRemoteSendMessage();
    // Deletes the dialog's command and the messages still on their way to the UI thread for it.
    ~MMCRemoteSendMessage() override;

    // A message of the service (skin event 13 with the record, on the map-service client's thread): its
    // "IDENTIFIER", "SENDERSID", "TEXT" and "PHONENO" texts are read and a copy of them goes to the UI thread, which
    // opens the dialog with them; then the widget base has the event.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // The last message: id, sender, text as received and phone number.
    String messageId;
    String senderId;
    String text;
    String phone;

    // A copy of one message on its way to the UI thread.
    struct Message;

private:
    // Hands message over to the UI thread (freed there, or at once when it cannot be posted).
    static void post(Message* message);
    // UI thread: the message of key opens in the dialog when its widget is still there; the copy is freed.
    static void openPosted(MWORD key);
    void open(const Message& message);

    // Names the widget to the UI thread's call-back; never reused.
    uint64_t serial;
    UINoOpCommand* noOp = nullptr;
};
