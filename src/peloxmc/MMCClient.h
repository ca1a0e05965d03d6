// The application's map-service client: once authenticated it leaves the map's opening to the connect command.
#pragma once

#include "pelox/PeloxClient.h"

class MMCClient : public PeloxClient {
public:
    MMCClient(MapletPanel* owner, const String& agentUrl, UCComponent* updateCheck);
    ~MMCClient() override = default;

    // The map is opened by the connect command with its own request: the client thread's opening after the
    // authentication, which comes without one, is left out.
    void openMap(Request* request) override;
};
