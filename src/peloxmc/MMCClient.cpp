// The application's map-service client: once authenticated it leaves the map's opening to the connect command.
#include "peloxmc/MMCClient.h"

MMCClient::MMCClient(MapletPanel* owner, const String& agentUrl, UCComponent* updateCheck)
    : PeloxClient(owner, agentUrl, updateCheck) {}

void MMCClient::openMap(Request* request) {
    if (!request)
        return;
    PeloxClient::openMap(request);
}
