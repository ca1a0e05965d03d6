// The application's map-service client: once authenticated it leaves the map's opening to the connect command.
#pragma once

#include "pelox/PeloxClient.h"

class MMCClient : public PeloxClient {
public:
    MMCClient(MapletPanel* owner, const String& agentUrl, UCComponent* updateCheck);

    // The connect answer taken, then the client thread sent to afterConnect; unlike the base, nothing follows: the
    // connect command opens the map with its own request.
    void onConnected() override;

protected:
    // On the client thread: without "MRC_SENDMAPLETINFO_ENABLE" in the panel's skin the map command component
    // "MRC" stops reporting the visible map to the service; then "MRC" hears that the client connected, and the
    // usage statistics go out.
    void afterConnect() override;
};
