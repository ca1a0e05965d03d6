// test-labels: threads
// The routing command started while the panel is not online: the connection comes first (the data connection, the
// session, the client and the server's map), then the calculation or the fetch it was asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maplet/SessionHolder.h"
#include "mutil/Request.h"
#include "mutil/UITriggerClient.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/ConnectionCommand.h"
#include "peloxmc/RoutePanel.h"
#include "peloxmc/ServedPanelFixture.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/TestFrontEnd.h"
#include "peloxmc/UIRTComponent.h"
#include "support/AnswerRecords.h"

namespace {

namespace ar = answerrecords;

// The pen panel that connects to the test's service.
class ConnectingPanel : public routetest::RoutePanel {
public:
    // The port is read when the settings are asked for, so it has to be set before a command
    // begins to connect.
    void getConnectSettings(ConnectSettings& out) override
    {
        TestFrontEnd::fillConnectSettings(out, port);
        out.version[3] = 41;
    }
    int port = 0;
};

// A data connection that comes up when asked.
class DataConnection : public ConnectionCommand {
public:
    int getConnectionState() override { return state; }
    // Completes the request before returning, so whoever listens to it is told while the caller is
    // still inside start. The state is set first, so a listener that asks for it during that
    // notification already finds STATE_CONNECTED.
    void start(Request* request, bool) override
    {
        ++starts;
        state = STATE_CONNECTED;
        request->setProcessed(STATE_CONNECTED, nullptr);
    }
    void stateChanged(int s) override { state = s; }
    int state = -2;
    int starts = 0;
};

// A route answer of two steps, 100 and 250 long with one point each, carrying the id that the
// command is expected to keep.
mapservice::Reply routeReply(const std::u16string& id)
{
    ar::RouteStep a, b;
    a.length = 100;
    a.points = {{10, 20}};
    b.length = 250;
    b.points = {{40, 20}};
    mapservice::Reply r;
    r.response = ar::routeResponse(id, {a, b}, false);
    return r;
}

class UIRTComponentConnectTest : public ServedPanelFixture<ConnectingPanel> {
protected:
    // The panel gets its data connection and its plan before the command exists, so a test can
    // start routing straight away. The panel is left unconnected here, and the command is built
    // without a configuration.
    void SetUp() override
    {
        ServedPanelFixture::SetUp();
        start();
        pen()->setConnectionCommand(&connection);
        RoutePlan* plan = new RoutePlan;
        plan->setStartPosition(new NamedPosition(8.5, 47.0));
        plan->setDestPosition(new NamedPosition(11.5, 48.0));
        pen()->getServiceContext()->setRouteParams(plan);
        command = new UIRTComponent(pen(), nullptr);
    }
    // The command is deleted under the panel's lock, the same lock the tests hold while starting
    // it.
    void beforeClientGoes() override
    {
        panel->lock();
        delete command;
        panel->unlock();
    }
    ConnectingPanel* pen() { return panel_(); }
    size_t callsOf(const std::string& method)
    {
        size_t n = 0;
        for (const mapservice::GenericCall& c : service.calls())
            n += c.method == method;
        return n;
    }
    // Waits for two things together: the command is DONE and the service has recorded the named
    // method. DONE alone does not end the wait, so a state reached without the routing call cannot
    // pass for success. The state is read under the panel's lock, which is let go between polls.
    bool pumpUntilDone(const std::string& method)
    {
        return pumpUntil([&] {
            panel->lock();
            const bool done = command->getState() == UIRTComponent::DONE;
            panel->unlock();
            return done && callsOf(method) > 0;
        });
    }

    DataConnection connection;
    UIRTComponent* command = nullptr;
};

TEST_F(UIRTComponentConnectTest, ACalculationWhileOfflineConnectsFirst)
{
    service.onCall("PeloxRouting", "calculateRoute",
                   [](const mapservice::GenericCall&) { return routeReply(u"R-3"); });
    // Guards the premise: were the panel online already, the test would say nothing about
    // connecting first.
    ASSERT_FALSE(pen()->isOnline());
    panel->lock();
    command->computeRoute();
    panel->unlock();
    ASSERT_TRUE(pumpUntilDone("calculateRoute"));
    EXPECT_EQ(1, connection.starts);
    EXPECT_NE(nullptr, pen()->getClient());
    EXPECT_EQ(1u, callsOf("calculateRoute"));
    EXPECT_EQ(0u, callsOf("fetchRoute"));
    EXPECT_NE(nullptr, dynamic_cast<RouteAnswer*>(pen()->getServiceContext()->getRouteAnswer()));
    EXPECT_EQ(u"R-3", std::u16string(command->getRouteId().c_str()));
    const std::vector<std::u16string> boxes = pen()->boxes();
    ASSERT_FALSE(boxes.empty());
    // Only the last box is compared, since connecting may open boxes of its own before it.
    EXPECT_EQ(u"ROUTING", boxes.back()) << "the calculation's box after the connection's";
}

TEST_F(UIRTComponentConnectTest, AFetchWhileOfflineConnectsFirst)
{
    service.onCall("PeloxRouting", "fetchRoute", [](const mapservice::GenericCall&) { return routeReply(u"R-5"); });
    // No route was calculated in this test, so the id to fetch is given by hand.
    command->setRouteId(String(u"R-5"));
    panel->lock();
    command->fetchRoute();
    panel->unlock();
    ASSERT_TRUE(pumpUntilDone("fetchRoute"));
    EXPECT_EQ(1, connection.starts);
    // The fetch must not fall back to a calculation once the connection is up, although a complete
    // plan is there.
    EXPECT_EQ(0u, callsOf("calculateRoute"));
    EXPECT_NE(nullptr, dynamic_cast<RouteAnswer*>(pen()->getServiceContext()->getRouteAnswer()));
}

} // namespace
