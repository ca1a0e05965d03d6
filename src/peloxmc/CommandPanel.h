// What the client's UI commands ask of the main map panel that created them: its root skin panel, its service
// parts, its dialogs, its map and its connection to the map service. The main map panel implements it.
#pragma once

#include "platform/PlatformTypes.h"

struct ConnectSettings;
class MapletPanel;
class MWTComponent;
class PeloxClient;
class ServiceContext;
class SkinRP;
class String;
class UICommand;

class CommandPanel {
public:
    virtual ~CommandPanel() = default;

    // The root skin panel that carries the panel (its lock guards the widget tree; its application is the
    // client's), or null before the panel is in a tree.
    virtual SkinRP* getRootPanel() = 0;
    // The panel's service parts, owned by the panel.
    virtual ServiceContext* getServiceContext() = 0;
    // Opens the message box that the skin entry key configures, text (may be null) as its text; its buttons
    // report to owner. Answers the open box, or null.
    virtual MWTComponent* showMsgBox(UICommand* owner, const String& key, const String* text) = 0;
    // Closes a dialog or message box the panel opened (a cached dialog is hidden, others deleted).
    virtual void closeDlg(MWTComponent* dialog, bool flag) = 0;

    // The map panel itself: its maplet, canvas, session holder, map opening and painter.
    virtual MapletPanel* getMapPanel() = 0;
    // The values a connection is made with.
    virtual void getConnectSettings(ConnectSettings& out) = 0;
    // The mode a map is opened in from the server.
    virtual int getMapOpenMode() = 0;
    // The user chose to work offline.
    virtual bool isOffline() = 0;
    virtual void setOffline(bool offline) = 0;
    // The map-service client, owned by the panel; setClient stops and deletes an earlier one.
    virtual PeloxClient* getClient() = 0;
    virtual void setClient(PeloxClient* client) = 0;
    // The client works offline: the dynamic-map manager takes it and refreshes.
    virtual void clientReady(PeloxClient* client) = 0;
    // The connection is ready (true) or failed (false).
    virtual void sessionOpened(bool ok) = 0;
    // Saves the last view and shuts the application down.
    virtual void requestShutdown() = 0;
    // Dials number through the phone.
    virtual void placeCall(const String& number) = 0;
    // A text dialog (terms of use, help, information) opened: the panel may keep it as the dialog the title bar's OK
    // closes. Nothing by default.
    virtual void dialogOpened(MWTComponent*) {}
    // A connect command (or one waiting for a connection) was made for the panel, key naming it among the live
    // request commands: a panel that goes while such a command runs ends it first, whoever started it. Nothing by
    // default.
    virtual void keepConnectKey(MUWORD) {}
};
