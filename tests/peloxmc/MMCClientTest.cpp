// test-labels: threads
// The application's map-service client against the scripted map service: once connected it switches the map command
// component's reports of the visible map off unless the skin asks for them, tells the component, sends the usage
// statistics, and opens no map of its own.
#include "peloxmc/MMCClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mutil/Request.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCFactory.h"
#include "support/MapletPanelFixture.h"
#include "support/Within.h"

namespace {

class MMCClientTest : public MapletPanelFixture, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        // The session ends first: its stop completes the requests the client still listens to while it is there.
        if (mapPanel && mapPanel->sessionHolder)
            mapPanel->sessionHolder->close();
        PeloxClient::dispose(client);
        client = nullptr;
        if (connecting) {
            if (!connecting->isProcessed())
                connecting->setProcessed(-1, nullptr);
            connecting->release();
        }
        closePanel();
        factory.reset();
        MapletPanelFixture::TearDown();
    }
    // The panel with the map command component (and the skin key that keeps its reports on, when asked), connected
    // to the service; the client connecting.
    void connectClient(bool reportsWanted)
    {
        extendSkin(std::string("C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n") +
                   (reportsWanted ? "MRC_SENDMAPLETINFO_ENABLE=1\n" : ""));
        openApp();
        factory = std::make_unique<MRCFactory>(app);
        openPanel();
        ASSERT_NO_FATAL_FAILURE(startService());
        client = new MMCClient(mapPanel, String(u"http://127.0.0.1/services/webservices1.5"), nullptr);
        connecting = new Request();
        client->connect(String(u"M-1"), String(u"S-1"), String(u"SM-1"), String(u"app-9"), nullptr, connecting);
    }
    MRC* mrc() { return dynamic_cast<MRC*>(mapPanel->findChild(String(u"MRC"))); }

    std::unique_ptr<MRCFactory> factory;
    MMCClient* client = nullptr;
    Request* connecting = nullptr;
};

} // namespace

// Connected, the client has "MRC" stop its reports when the skin has no "MRC_SENDMAPLETINFO_ENABLE" (and leaves them
// on when it has), then sends the usage statistics ("load", "maplet", "ready"); no map is opened after it.
TEST_P(MMCClientTest, OnceConnectedItSwitchesTheReportsAndOpensNoMap)
{
    const bool reportsWanted = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectClient(reportsWanted));
    ASSERT_NE(nullptr, mrc());
    EXPECT_FALSE(mrc()->isMapletInfoDisabled()) << "reports are on at first";
    ASSERT_TRUE(service.waitLogs(3, 5000)) << logText();
    EXPECT_EQ(PeloxClient::STATE_CONNECTED, client->getState());
    EXPECT_EQ(!reportsWanted, mrc()->isMapletInfoDisabled());
    EXPECT_EQ("load", service.logs()[0].key);
    pump();
    EXPECT_EQ(0, service.openCount()) << "the connect command opens the map";
}

INSTANTIATE_TEST_SUITE_P(Skin, MMCClientTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithTheKey" : "WithoutTheKey");
                         });
