// test-labels: threads
// The map component's view: fitting boxes (minimum width, margin, the canvas's aspect), the view reports that go
// to the scripted map service at most every 5 s of the test clock, and the event handler told by its threshold.
#include "peloxmrc/MRC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MRCPanelFixture.h"
#include "mapengine/VLKPMap.h"
#include "peloxmrc/MRCEventHandler.h"
#include "peloxmrc/PeloxMLC.h"
#include "platform/os/Clock.h"

namespace {

// What a fit row can measure: the ground length (metres) between world points and the canvas's sides.
struct FitContext {
    VLKPMap* map;
    double canvasW;
    double canvasH;
    double ground(double lon1, double lat1, double lon2, double lat2) const
    {
        return map->getDistance(map->worldToX(lon1), map->worldToY(lat1), map->worldToX(lon2), map->worldToY(lat2));
    }
};

// One fit: the corners, minimum width and margin handed to adjustMapView, and the check of the view bounds it
// stores (minimum longitude, minimum latitude, maximum longitude, maximum latitude).
struct FitRow {
    const char* name;
    std::function<void(const FitContext&, double box[4], int& minimumWidth, double& percentage)> input;
    std::function<void(const FitContext&, const double box[4], const double bounds[4])> check;
};

void fixed(double box[4], double lon1, double lat1, double lon2, double lat2)
{
    box[0] = lon1;
    box[1] = lat1;
    box[2] = lon2;
    box[3] = lat2;
}

double width(const double b[4]) { return b[2] - b[0]; }
double height(const double b[4]) { return b[3] - b[1]; }

// The served map has the same world length per map unit in x and y, so the bounds' proportion in world units is
// the box's proportion in map units, the units the canvas shows square.
std::vector<FitRow> fitRows()
{
    auto centred = [](const double box[4], const double b[4]) {
        EXPECT_NEAR((box[0] + box[2]) / 2, (b[0] + b[2]) / 2, 0.002);
        EXPECT_NEAR((box[1] + box[3]) / 2, (b[1] + b[3]) / 2, 0.002);
    };
    return {
        {"APointWithMinimumWidth500IsAbout500MetresHighAndWide",
         [](const FitContext&, double box[4], int& w, double&) {
             fixed(box, 601.5, 3001.5, 601.5, 3001.5);
             w = 500;
         },
         [centred](const FitContext& c, const double box[4], const double b[4]) {
             centred(box, b);
             // 500 m wide; 500 m high too, then grown to the canvas's proportion (a map unit is longer north-south
             // than east-west here).
             EXPECT_NEAR(500.0, c.ground(b[0], 3001.5, b[2], 3001.5), 5.0);
             EXPECT_GE(c.ground(601.5, b[1], 601.5, b[3]), 495.0);
             EXPECT_NEAR(c.canvasW / c.canvasH, width(b) / height(b), 0.01);
         }},
        {"AMarginOf20PercentWidensTheHeight1_2Times",
         [](const FitContext&, double box[4], int&, double& p) {
             fixed(box, 601.4, 3001.0, 601.6, 3002.0);
             p = 20.0;
         },
         [centred](const FitContext&, const double box[4], const double b[4]) {
             centred(box, b);
             EXPECT_NEAR(1.2, height(b), 0.002);
         }},
        {"AMarginOf20PercentWidensBothSidesOfAWideEnoughBox",
         [](const FitContext& c, double box[4], int&, double& p) {
             // Twice as wide as the canvas's proportion: the aspect leaves the width alone.
             fixed(box, 601.0, 3001.0, 601.0 + 2.0 * c.canvasW / c.canvasH, 3002.0);
             p = 20.0;
         },
         [centred](const FitContext&, const double box[4], const double b[4]) {
             centred(box, b);
             EXPECT_NEAR(1.2 * width(box), width(b), 0.003);
         }},
        {"TheMarginIsIgnoredWhenTheMinimumWidthWidened",
         [](const FitContext&, double box[4], int& w, double& p) {
             fixed(box, 601.45, 3001.0, 601.55, 3002.0);
             w = 500;
             p = 20.0;
         },
         [](const FitContext& c, const double box[4], const double b[4]) {
             EXPECT_NEAR(1.0, height(b), 0.002);
             EXPECT_GT(c.ground(b[0], 3001.5, b[2], 3001.5), 495.0);
         }},
        {"ATallBoxGrowsWideToTheCanvas",
         [](const FitContext&, double box[4], int&, double&) { fixed(box, 601.4, 3001.0, 601.6, 3002.0); },
         [centred](const FitContext& c, const double box[4], const double b[4]) {
             centred(box, b);
             EXPECT_NEAR(1.0, height(b), 0.002);
             EXPECT_NEAR(c.canvasW / c.canvasH, width(b) / height(b), 0.005);
         }},
        {"AFlatBoxGrowsHighToTheCanvas",
         [](const FitContext&, double box[4], int&, double&) { fixed(box, 601.0, 3001.45, 602.0, 3001.55); },
         [centred](const FitContext& c, const double box[4], const double b[4]) {
             centred(box, b);
             EXPECT_NEAR(1.0, width(b), 0.002);
             EXPECT_NEAR(c.canvasH / c.canvasW, height(b) / width(b), 0.005);
         }},
        {"ABoxWithinThePercentOfTheCanvasStays",
         [](const FitContext& c, double box[4], int&, double&) {
             // Its proportion 0.5 % narrower than the canvas's.
             const double h = 1.0 / (c.canvasW / c.canvasH * 0.995);
             fixed(box, 601.0, 3001.5 - h / 2, 602.0, 3001.5 + h / 2);
         },
         [](const FitContext&, const double box[4], const double b[4]) {
             for (int i = 0; i < 4; i++)
                 EXPECT_NEAR(box[i], b[i], 0.002) << i;
         }},
        {"APointWithoutWidthStaysAPoint",
         [](const FitContext&, double box[4], int&, double&) { fixed(box, 601.5, 3001.5, 601.5, 3001.5); },
         [](const FitContext&, const double box[4], const double b[4]) {
             for (int i = 0; i < 4; i++)
                 EXPECT_NEAR(box[i], b[i], 0.001) << i;
         }},
        {"AnEnormousMarginStaysInTheMapsRange",
         [](const FitContext&, double box[4], int&, double& p) {
             fixed(box, 601.4, 3001.0, 601.6, 3002.0);
             p = 1e300;
         },
         [](const FitContext&, const double box[4], const double b[4]) {
             for (int i = 0; i < 4; i++)
                 EXPECT_TRUE(std::isfinite(b[i])) << i;
             EXPECT_LE(b[0], box[0]);
             EXPECT_GE(b[3], box[3]);
         }},
        {"AHugeMinimumWidthStaysInTheMapsRange",
         [](const FitContext&, double box[4], int& w, double& p) {
             fixed(box, 601.5, 3001.5, 601.5, 3001.5);
             w = INT_MAX;
             p = 1e300;
         },
         [](const FitContext&, const double[4], const double b[4]) {
             for (int i = 0; i < 4; i++)
                 EXPECT_TRUE(std::isfinite(b[i])) << i;
             EXPECT_LE(b[0], 601.5);
             EXPECT_GE(b[2], 601.5);
         }},
    };
}

class MRCViewTest : public MRCPanelFixture {};

class MRCFitTest : public MRCViewTest, public ::testing::WithParamInterface<FitRow> {};

TEST_P(MRCFitTest, Row)
{
    openMrcPanel();
    showBlankMap();
    FitContext context{mrc()->openMap(), double(canvas()->width), double(canvas()->height)};
    ASSERT_NE(nullptr, context.map);
    double box[4] = {0, 0, 0, 0};
    int minimumWidth = 0;
    double percentage = 0.0;
    GetParam().input(context, box, minimumWidth, percentage);
    mrc()->adjustMapView(box[0], box[1], box[2], box[3], minimumWidth, percentage);
    GetParam().check(context, box, mrc()->viewBounds);
    ASSERT_TRUE(settleCanvas());
}

INSTANTIATE_TEST_SUITE_P(Boxes, MRCFitTest, ::testing::ValuesIn(fitRows()),
                         [](const ::testing::TestParamInfo<FitRow>& info) { return info.param.name; });

// The fitted view shows the box: its centre is the box's, and its shorter side on the ground about the minimum
// width.
TEST_F(MRCViewTest, TheCanvasShowsTheFittedBox)
{
    openMrcPanel();
    showBlankMap();
    mrc()->adjustMapView(601.5, 3001.5, 601.5, 3001.5, 500, 0.0);
    ASSERT_TRUE(settleCanvas());
    MapTransform* view = canvas()->getMapView();
    VLKPMap* map = mrc()->openMap();
    const Rectangle r = *view->getVisibleRect();
    delete view;
    EXPECT_NEAR(1500, r.x + r.width / 2, 2);
    EXPECT_NEAR(2596, r.y + r.height / 2, 2);
    const double shown = std::min(map->getDistance(r.x, r.y + r.height / 2, r.x + r.width, r.y + r.height / 2),
                                  map->getDistance(r.x + r.width / 2, r.y, r.x + r.width / 2, r.y + r.height));
    // The view's own scale steps leave it a little larger than the box.
    EXPECT_GE(shown, 495.0);
    EXPECT_LE(shown, 550.0);
}

// Records the views the component tells.
class ViewRecorder : public MRCEventHandler {
public:
    void objectPressed(const String&) override {}
    void objectReleased(const String&) override {}
    void objectEntered(const String&) override {}
    void objectExited(const String&) override {}
    void objectDragged(const String&) override {}
    void objectMoved(const String&) override {}
    void viewChanged(int x1, int y1, int x2, int y2, double, bool) override
    {
        std::lock_guard<std::mutex> held(mutex);
        views.push_back({x1, y1, x2, y2});
    }
    void commandAnswered(int, int) override {}
    std::vector<std::vector<int>> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return views;
    }
    std::mutex mutex;
    std::vector<std::vector<int>> views;
};

// A view moved by (dx, dy) map units from the canvas's current one, or zoomed by percent (100: not zoomed).
void move(MRCPanelFixture& f, MapCanvas* canvas, int dx, int dy, int percent)
{
    MapTransform* view = canvas->getMapView();
    view->setCenter(view->centerX + dx, view->centerY + dy);
    if (percent != 100)
        view->zoomBy(percent);
    Request* drawn = canvas->setMapView(view, nullptr, new Request());
    if (drawn) {
        drawn->waitProcessed(5000);
        drawn->release();
    }
}

// With a threshold of 10 pixels and the zoom flag, a zoom step is always told and a 5-pixel pan is not.
TEST_F(MRCViewTest, TheHandlerIsToldByItsThresholdAndZoomFlag)
{
    openMrcPanel();
    showBlankMap();
    ViewRecorder recorder;
    recorder.threshold = 10;
    recorder.zoomFlag = true;
    mrc()->setEventHandler(&recorder, true);
    // The first view is far from none at all.
    move(*this, canvas(), 0, 0, 100);
    canvas()->repaint(nullptr);
    ASSERT_TRUE(within5s([&] { return recorder.seen().size() == 1; }));
    MapTransform* view = canvas()->getMapView();
    const int fivePixels = view->screenToMapLength(5);
    delete view;
    ASSERT_GT(fivePixels, 0);
    move(*this, canvas(), fivePixels, 0, 100);
    move(*this, canvas(), 0, 0, 50);
    ASSERT_TRUE(within5s([&] { return recorder.seen().size() == 2; }));
    move(*this, canvas(), 3 * fivePixels, 0, 100);
    ASSERT_TRUE(within5s([&] { return recorder.seen().size() == 3; }));
    const auto seen = recorder.seen();
    EXPECT_NE(seen[1][2] - seen[1][0], seen[0][2] - seen[0][0]) << "the zoomed view";
    EXPECT_GT(seen[2][0], seen[1][0]);
    mrc()->setEventHandler(&recorder, false);
}

// A handler whose view report stays on the canvas's thread until the handler is being removed, and a little longer.
class SlowViewHandler : public ViewRecorder {
public:
    SlowViewHandler(std::atomic<bool>& entered, std::atomic<bool>& removing) : entered(entered), removing(removing)
    {
        threshold = 1;
    }
    void viewChanged(int x1, int y1, int x2, int y2, double scale, bool zoomed) override
    {
        entered = true;
        within5s([&] { return removing.load(); });
        // Time for a remover that does not wait to free this handler.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ViewRecorder::viewChanged(x1, y1, x2, y2, scale, zoomed);
    }
    std::atomic<bool>& entered;
    std::atomic<bool>& removing;
};

// Removing the handler waits for a view report in progress: the remover may free it as soon as the call returns.
TEST_F(MRCViewTest, RemovingTheHandlerWaitsForAReportInProgress)
{
    openMrcPanel();
    showBlankMap();
    std::atomic<bool> entered{false};
    std::atomic<bool> removing{false};
    std::atomic<bool> removed{false};
    auto* handler = new SlowViewHandler(entered, removing);
    mrc()->setEventHandler(handler, true);
    // Not waited for: the report runs while the canvas draws.
    MapTransform* view = canvas()->getMapView();
    view->zoomBy(50);
    canvas()->setMapView(view, nullptr, nullptr);
    ASSERT_TRUE(within5s([&] { return entered.load(); }));
    std::thread remover([&] {
        removing = true;
        mrc()->setEventHandler(handler, false);
        delete handler;
        removed = true;
    });
    EXPECT_TRUE(within5s([&] { return removed.load(); }));
    remover.join();
    EXPECT_EQ(nullptr, mrc()->getEventHandler());
    // Later views reach no handler.
    move(*this, canvas(), 0, 0, 50);
    EXPECT_TRUE(settleCanvas());
}

class MRCReportTest : public MRCViewTest {
protected:
    // The map service's "mapletInfo" calls so far.
    std::vector<mapservice::GenericCall> reports()
    {
        std::vector<mapservice::GenericCall> found;
        for (const auto& call : service.calls()) {
            if (call.service == "PeloxMapletRemoteControl" && call.method == "mapletInfo")
                found.push_back(call);
        }
        return found;
    }
    // Moves the view and waits until the component keeps it for the next report (or, for a small move, until the
    // canvas has drawn it).
    void pan(int dx, bool counts)
    {
        const Rectangle before = mrc()->getReportedView();
        move(*this, canvas(), dx, 0, 100);
        if (counts)
            ASSERT_TRUE(within5s([&] { return mrc()->getReportedView().x != before.x; }));
        else
            ASSERT_TRUE(settleCanvas());
    }
    // The trigger's step after the test clock moved on by ms.
    void after(int ms)
    {
        plat::TestClock::advance(ms);
        fire(mrc());
    }
};

// Reports go out at most every 5 s and only after a move of more than 100 map units; each carries the latest view.
TEST_F(MRCReportTest, ReportsFollowMovesAtMostEveryFiveSeconds)
{
    openMrcPanel();
    connectClient();
    PeloxMLC mlc(mapPanel);
    mlc.setListener(client, true);
    // A command from the client makes the component know it.
    mlc.declareLocation(u"k", 601.0, 3001.0, nullptr, 1, nullptr, nullptr, nullptr, 0, 100000, 255, 0);
    ASSERT_TRUE(within5s([&] { return mrc()->getObjectCount() == 1; }));
    ASSERT_EQ(client, mrc()->getClient());
    // Zoomed in, so that the view can pan (a view of the whole map cannot); that counts as a move.
    move(*this, canvas(), 0, 0, 10);
    ASSERT_TRUE(within5s([&] {
        const int w = mrc()->getReportedView().width;
        return w > 0 && w < 1000;
    }));
    after(4000);
    after(1001);
    ASSERT_TRUE(within5s([&] { return reports().size() == 1; }));

    pan(50, false);
    after(6000);
    pan(150, true);
    after(0);
    ASSERT_TRUE(within5s([&] { return reports().size() == 2; }));
    const Rectangle reported = mrc()->getReportedView();

    pan(150, true);
    after(0);
    after(4000);
    pan(150, true);
    after(1001);
    ASSERT_TRUE(within5s([&] { return reports().size() == 3; }));

    mrc()->setMapletInfoDisabled(true);
    pan(150, true);
    after(6000);
    mrc()->setMapletInfoDisabled(false);
    pan(-150, true);
    after(6000);
    ASSERT_TRUE(within5s([&] { return reports().size() == 4; }));
    EXPECT_EQ(4u, reports().size());

    // The second report: "UpperLeftCoordinate" takes the east longitude and the north latitude.
    VLKPMap* map = mrc()->openMap();
    const std::vector<mapservice::GenericCall> sent = reports();
    const auto& fields = sent[1].request()->fields;
    ASSERT_EQ(2u, fields.size());
    EXPECT_EQ("UpperLeftCoordinate", fields[0].name);
    EXPECT_EQ("LowerRightCoordinate", fields[1].name);
    EXPECT_NEAR(map->xToWorld(reported.x + reported.width), std::stod(fields[0].fields.at(0).text), 1e-6);
    EXPECT_NEAR(map->yToWorld(reported.y), std::stod(fields[0].fields.at(1).text), 1e-6);
    EXPECT_NEAR(map->xToWorld(reported.x), std::stod(fields[1].fields.at(0).text), 1e-6);
    EXPECT_NEAR(map->yToWorld(reported.y + reported.height), std::stod(fields[1].fields.at(1).text), 1e-6);
    mlc.setListener(client, false);
}

} // namespace
