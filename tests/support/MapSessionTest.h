// Test fixture for a client session with one map open on a loopback map service, and the area requests asked of it.
#pragma once

#include "mapengine/VLKPMap.h"
#include "mbase/String.h"
#include "mutil/Request.h"
#include "protocol/MSession.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/Session.h"
#include "support/SessionNetTest.h"

class MapSessionTest : public SessionNetTest {
protected:
    void TearDown() override {
        delete session;
        delete map;
        NetTest::TearDown();
    }

    // A client session on port of 127.0.0.1 that connects and opens the map name.
    void openSessionMap(int port, const char* name) {
        session = new Session(String("127.0.0.1"), port, false, nullptr);
        client = MCLIENT::MSession::create(session);
        session->start();
        ASSERT_TRUE(session->getConnectRequest()->waitProcessed(5000));
        Request* connect = nullptr;
        client->connect(String("user"), String("pw"), connect);
        ASSERT_TRUE(connect->waitProcessed(5000));
        connect->release();
        Request* open = nullptr;
        map = client->openMap(String(name), open, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(open->waitProcessed(5000));
        EXPECT_EQ(0, open->status);
        open->release();
    }

    // Asks for the rectangle with every layer wanted at detail 3 and the given scale; answers the request, for the
    // caller to wait for and release.
    Request* requestArea(int x, int y, int w, int h, int metresPerPixel) {
        MapAreaRequest* area = new MapAreaRequest(map);
        area->x = x;
        area->y = y;
        area->width = w;
        area->height = h;
        for (int i = 0; i < area->layerCount; ++i) {
            area->wanted[i] = 1;
            area->levels[i] = 3;
        }
        area->metresPerPixel = metresPerPixel;
        area->hasScale = true;
        Request* r = nullptr;
        client->requestMapArea(area, r);
        area->release();
        return r;
    }

    Session* session = nullptr;
    MCLIENT::MSession* client = nullptr;
    VLKPMap* map = nullptr;
};
