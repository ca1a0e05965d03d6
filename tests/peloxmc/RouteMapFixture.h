// Test fixture for the routing pieces that work on the map: the recording pen panel with the scripted service's live
// map on its canvas, views set and read, and route answers decoded as the client reads them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mwt/SkinRP.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutingHandler.h"
#include "pelox/ServiceCallFixture.h"
#include "peloxmc/RoutePanel.h"
#include "peloxmc/ServiceContext.h"

class RouteMapFixture : public ServiceCallFixture {
protected:
    void TearDown() override
    {
        // The panel leaves the application's trigger before its parts go (it would step them while they go).
        if (mapPanel)
            stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
        ServiceCallFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new routetest::RoutePanel; }
    routetest::RoutePanel* pen() { return static_cast<routetest::RoutePanel*>(mapPanel); }
    VLKPMap* map() { return mapPanel->maplet->map; }
    // The panel with the live map of the service on its canvas.
    void openMap()
    {
        openClientPanel();
        showBlankMap();
    }
    // The current view centred on (x, y), drawn.
    void centreOn(int x, int y)
    {
        MapTransform* view = canvas()->getMapView();
        view->setCenter(x, y);
        showView(view);
    }
    // A copy of the canvas's view once the view handed to it is in place.
    std::unique_ptr<MapTransform> viewAfterChange(const MapTransform& before)
    {
        std::unique_ptr<MapTransform> now;
        within5s([&] {
            now.reset(canvas()->getMapView());
            return now->centerX != before.centerX || now->centerY != before.centerY ||
                   now->getZoomPercent() != const_cast<MapTransform&>(before).getZoomPercent();
        });
        return now;
    }
    // A route answer with a segment at each map point (positions in world units), owned by the service context.
    RouteAnswer* routeThrough(const std::vector<std::pair<int, int>>& points)
    {
        std::vector<answerrecords::RouteStep> steps;
        for (const auto& p : points) {
            answerrecords::RouteStep s;
            s.longitude = map()->xToWorld(p.first);
            s.latitude = map()->yToWorld(p.second);
            s.length = 100;
            s.duration = 60;
            s.instruction = u"Go on";
            s.points = {{static_cast<double>(p.first), static_cast<double>(p.second)}};
            steps.push_back(s);
        }
        const MGeneric* response = decodedResponse(answerrecords::routeResponse(u"R-1", steps, false));
        RouteAnswer* answer = new RouteAnswer(nullptr, response, RoutingHandler::routeRecord(response));
        pen()->getServiceContext()->setRouteAnswer(answer);
        return answer;
    }
};
