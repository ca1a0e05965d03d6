// test-labels: threads
// The demo route answer through the real client: the routing service asks the scripted service over loopback.
#include "support/DemoServiceCalls.h"

#include <gtest/gtest.h>

#include "pelox/NamedPosition.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteSegments.h"
#include "pelox/RoutingService.h"
#include "pelox/ServiceCallFixture.h"

namespace {

class DemoServiceCallsTest : public ServiceCallFixture {
protected:
    void TearDown() override {
        delete routing;
        routing = nullptr;
        ServiceCallFixture::TearDown();
    }
    // The world position in degrees of raster point (x, y) of the service's map.
    NamedPosition* position(int x, int y) const {
        return new NamedPosition((service.originX + x * service.scaleX) / 60,
                                 (service.originY + (service.rasterHeight - y) * service.scaleY) / 60);
    }

    demo::DemoTown town;
    RoutingService* routing = nullptr;
};

} // namespace

TEST_F(DemoServiceCallsTest, TheRoutingServiceGetsTheDemoCarRoute) {
    connectClient();
    mapservice::serveDemoCalls(service, town);
    routing = new RoutingService(client, mapPanel->sessionHolder);
    RoutePlan plan;
    plan.mode = 0;
    plan.language = u"en";
    plan.setStartPosition(position(2000, 2000));
    plan.setDestPosition(position(3800, 0));
    Request* r = callerRequest();
    routing->calculateRoute(plan, r);
    ASSERT_TRUE(r->waitProcessed(5000));
    RouteAnswer* answer = dynamic_cast<RouteAnswer*>(r->result);
    ASSERT_NE(nullptr, answer);
    const RouteSegments* s = answer->getSegments();
    ASSERT_NE(nullptr, s);
    // Three streets and the destination on the last one.
    ASSERT_EQ(s->count(), 4);
    EXPECT_EQ(s->totalLength(3), 3800);
    EXPECT_TRUE(s->instruction(2).equals(u"Motorway A 7"));
    EXPECT_TRUE(s->instruction(3).equals(u"Motorway A 7"));
}
