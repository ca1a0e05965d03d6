// The application's map-service client: once authenticated it leaves the map's opening to the connect command.
#include "peloxmc/MMCClient.h"

#include "mbase/String.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapletPanel.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/PeloxMrcClassIds.h"

// Splits the work after a successful connect in two: onConnected takes the answer and queues
// ENTRY_CONNECTED, then afterConnect sets up the panel's map command component, tells it of the
// connection and sends the statistics.
MMCClient::MMCClient(MapletPanel* owner, const String& agentUrl, UCComponent* updateCheck)
    : PeloxClient(owner, agentUrl, updateCheck) {}

void MMCClient::onConnected() {
    if (takeConnectAnswer())
        queue(ENTRY_CONNECTED, 0);
}

void MMCClient::afterConnect() {
    if (MapletPanel* panel = getOwner()) {
        SkinRP* root = panel->skinRP;
        if (root)
            root->lock();
        MWTComponent* found = panel->findChild(String(u"MRC"));
        // Only the presence of the skin string counts, not its value. The flag is set before
        // tellMrc, so the component already has it when it hears of the connection.
        if (!panel->getSkinString(String(u"MRC_SENDMAPLETINFO_ENABLE")) && found && found->instanceof(OID_MRC))
            static_cast<MRC*>(found)->setMapletInfoDisabled(true);
        if (root)
            root->unlock();
    }
    tellMrc();
    sendUsageStatistics();
}
