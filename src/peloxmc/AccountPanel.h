// What the import of the account's addresses asks of the main panel: the phone's ids, the connection, the request
// for the addresses, the skin's texts and the user's bookmarks.
#pragma once

#include "mbase/String.h"

class BookmarkManager;
class ConnectionCommand;
class Request;

class AccountPanel {
public:
    virtual ~AccountPanel() = default;
    // The application's installation id; empty when it has none.
    virtual String getInstallationId() = 0;
    // The device's serial number; empty when the device gives none.
    virtual String getDeviceSerial() = 0;
    // The map session is up.
    virtual bool isOnline() = 0;
    // The panel has a map-service client and it is connected.
    virtual bool hasConnectedClient() = 0;
    // The command that brings up the data connection, owned by the panel (may be null).
    virtual ConnectionCommand* getConnectionCommand() = 0;
    // Sends the request for the addresses of the account of deviceId. request (one reference taken) completes with
    // 1 and the open connection at the answer's first byte as its result (the receiver owns it), 0 when the user
    // cancelled, -1 when the exchange failed.
    virtual void sendAccountRequest(const String& deviceId, Request* request) = 0;
    // The text of the skin entry key; empty when the skin has none.
    virtual String getSkinText(const String& key) = 0;
    // The user's bookmarks, owned by the panel, and their file.
    virtual BookmarkManager* getBookmarks() = 0;
    virtual void saveBookmarks() = 0;
    // Opens the list of the user's bookmarks.
    virtual void showBookmarkList() = 0;
};
