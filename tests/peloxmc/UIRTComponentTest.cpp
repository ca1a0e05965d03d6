// test-labels: threads
// The routing command against the scripted map service: the route plan calculated with the configured routing
// option, the answer kept in the service context, drawn and described; a route fetched by the id of the last one;
// failures shown as "NO_RTRESULT" with no route on the map; the waiting box closed by the user.
#include "peloxmc/UIRTComponent.h"

#include <memory>
#include <string>
#include <vector>

#include "mwt/SkinRP.h"
#include "pelox/RouteAnswer.h"
#include "pelox/RoutePlan.h"
#include "pelox/RouteSegments.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/RoutingCommandFixture.h"
#include "peloxmc/ServiceContext.h"

namespace {

namespace ar = answerrecords;
using servicecalltest::reply;

// Builds one step of a route answer. The instruction is the same for each step, so tests tell
// routes apart by their id and their number of steps.
ar::RouteStep step(int length, int duration, std::vector<std::pair<double, double>> points)
{
    ar::RouteStep s;
    s.length = length;
    s.duration = duration;
    s.instruction = u"Go on";
    s.points = std::move(points);
    return s;
}

// A complete answer with three steps, which the command turns into three route segments.
ar::Node threeSegments(const std::u16string& id)
{
    return ar::routeResponse(id, {step(100, 12, {{10, 20}}), step(250, 30, {{40, 20}}), step(50, 7, {{40, 60}})},
                             false);
}

class UIRTComponentTest : public RoutingCommandFixture {
protected:
    // Connected, with a plan from (8.5, 47.0) to (11.5, 48.0) in the service context.
    void connectWithPlan()
    {
        connectClient();
        lendClientWithPlan()->option1 = 6;
        command = new UIRTComponent(pen(), &config);
    }
    // The cast is unchecked: it relies on connectWithPlan having put a RoutePlan into the service
    // context.
    RoutePlan* plan() { return static_cast<RoutePlan*>(pen()->getServiceContext()->getRouteParams()); }
    // Gives null both when the context holds no answer and when it holds one of another type, so a
    // null check covers either case.
    RouteAnswer* routeAnswer() { return dynamic_cast<RouteAnswer*>(pen()->getServiceContext()->getRouteAnswer()); }
    // Holds the panel's lock only while the command is started. It is released before the test
    // waits for a state, so that steps needing the lock can go on.
    void start(bool fetch = false)
    {
        panel->lock();
        if (fetch)
            command->fetchRoute();
        else
            command->computeRoute();
        panel->unlock();
    }
    // Picks the two route calls out of all recorded panel calls, keeping their order. The first
    // argument, if there is one, goes in parentheses: a route taken off the map reads
    // "showRoute(null)", a drawn one "showRoute(object)".
    std::vector<std::string> routeCalls()
    {
        std::vector<std::string> out;
        for (const paneltest::PanelCall& c : pen()->calls.all())
            if (c.name == "showRoute" || c.name == "showRouteDescription")
                out.push_back(c.name + (c.args.empty() ? "" : "(" + c.args[0] + ")"));
        return out;
    }
};

TEST_F(UIRTComponentTest, CalculatesThePlanKeepsDrawsAndDescribesTheRoute)
{
    connectWithPlan();
    service.onCall("PeloxRouting", "calculateRoute",
                   [](const mapservice::GenericCall&) { return reply(threeSegments(u"R-7")); });
    start();
    ASSERT_TRUE(waitState(UIRTComponent::DONE));

    const mapservice::GenericCall call = waitCall("calculateRoute");
    EXPECT_EQ("PeloxRouting", call.service);
    EXPECT_EQ(1u, callsOf("calculateRoute").size());
    ASSERT_NE(nullptr, routeAnswer());
    ASSERT_NE(nullptr, routeAnswer()->getSegments());
    EXPECT_EQ(3, routeAnswer()->getSegments()->count());
    // The description opens first, so that the route is fitted to the map that the result area leaves.
    EXPECT_EQ((std::vector<std::string>{"showRouteDescription", "showRoute(object)"}), routeCalls());
    EXPECT_EQ(u"R-7", std::u16string(command->getRouteId().c_str()));
    // The plan began with 6, binary 110. Clearing the two low bits leaves 4 and setting 01 gives
    // 5, so the check also shows that the higher bit survives.
    EXPECT_EQ(5, plan()->option1) << "the two low bits of the option word become 01";
    EXPECT_EQ((std::vector<std::u16string>{u"ROUTING"}), pen()->boxes());
    EXPECT_TRUE(pen()->openBoxes().empty()) << "the waiting box is closed once the route is shown";
}

// One configured option with what it should lead to: the mode written into the plan and the two
// texts sent to the service.
struct OptionRow {
    const char* name;
    const char16_t* option;  // null: not configured
    int mode;
    std::string calculation;
    std::string vehicle;
};

class RoutingOptionTest : public UIRTComponentTest, public ::testing::WithParamInterface<OptionRow> {};

TEST_P(RoutingOptionTest, TheConfiguredOptionChoosesTheRouteType)
{
    const OptionRow& row = GetParam();
    // With a null option the setter is not called at all, which tests the configuration's own
    // default rather than an empty text.
    if (row.option)
        config.setRoutingOption(String(row.option));
    connectWithPlan();
    // 7 is none of the expected modes, so the rows expecting 0 prove that the command wrote the
    // mode and did not just leave it alone.
    plan()->mode = 7;
    service.onCall("PeloxRouting", "calculateRoute",
                   [](const mapservice::GenericCall&) { return reply(threeSegments(u"R-1")); });
    start();
    ASSERT_TRUE(waitState(UIRTComponent::DONE));
    EXPECT_EQ(row.mode, plan()->mode);
    const mapservice::GenericCall call = waitCall("calculateRoute");
    const vorlinkpeer::Value& request = *call.request();
    // The request's fields are read by position: index 3 holds the calculation, index 4 the
    // vehicle.
    EXPECT_EQ(row.calculation, request.fields.at(3).text);
    EXPECT_EQ(row.vehicle, request.fields.at(4).text);
}

// Modes 1 and 2 both ask for the shortest route and differ in the vehicle. An unknown text ends up
// like no option at all: mode 0, the fastest route by car.
INSTANTIATE_TEST_SUITE_P(
    Options, RoutingOptionTest,
    ::testing::Values(OptionRow{"Pedestrian", u"pedestrian", 2, "Shortest", "Pedestrian"},
                      OptionRow{"CarShortest", u"car_shortest", 1, "Shortest", "Car"},
                      OptionRow{"OtherText", u"bicycle", 0, "Fastest", "Car"},
                      OptionRow{"NotConfigured", nullptr, 0, "Fastest", "Car"}),
    [](const ::testing::TestParamInfo<OptionRow>& info) { return info.param.name; });

// The two flags shape the scripted reply independently, so a row can carry a good route and still
// report the service as missing.
struct FailureRow {
    const char* name;
    bool serviceFound;
    bool routeInAnswer;
    const char* logLine;
};

class RoutingFailureTest : public UIRTComponentTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(RoutingFailureTest, ShowsNoRouteResultAndNoRoute)
{
    const FailureRow& row = GetParam();
    connectWithPlan();
    // The row is captured by value, so the handler keeps its own copy for as long as the service
    // holds it.
    service.onCall("PeloxRouting", "calculateRoute", [row](const mapservice::GenericCall&) {
        // In the answer without a route, the field "Route" is present but holds a plain number
        // instead of a route record.
        mapservice::Reply r = reply(row.routeInAnswer ? threeSegments(u"R-1")
                                                      : ar::record(u"response", {ar::intField(u"Route", 1)}));
        r.serviceFound = row.serviceFound;
        return r;
    });
    start();
    ASSERT_TRUE(waitState(UIRTComponent::FAILED));
    // boxes() lists what was opened over time, openBoxes() what is still open: the waiting box has
    // gone and only the failure box stays.
    EXPECT_EQ((std::vector<std::u16string>{u"ROUTING", u"NO_RTRESULT"}), pen()->boxes());
    EXPECT_EQ((std::vector<std::u16string>{u"NO_RTRESULT"}), pen()->openBoxes());
    EXPECT_EQ((std::vector<std::string>{"showRoute(null)"}), routeCalls());
    EXPECT_EQ(nullptr, routeAnswer());
    EXPECT_GE(logCount(row.logLine), 1u);

    // The user's answer to the box ends the command's round.
    panel->lock();
    // A failed command stays in FAILED with its box open until this event arrives; only then does
    // it reach DONE.
    command->handleEvent(UICommand::EVENT_POSITIVE, 0, pen()->topBox());
    panel->unlock();
    EXPECT_EQ(UIRTComponent::DONE, command->getState());
    EXPECT_TRUE(pen()->openBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, RoutingFailureTest,
                         ::testing::Values(FailureRow{"AnswerWithoutRoute", true, false,
                                                      "UIRTComponent: Routing service not found"},
                                           FailureRow{"ServiceMissing", false, true,
                                                      "UIRTComponent: Routing service error message: "}),
                         [](const ::testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

TEST_F(UIRTComponentTest, APlanWithoutDestinationFailsWithoutACall)
{
    connectWithPlan();
    // The destination is removed before the start, so the command has to notice the gap itself and
    // fail without asking the service.
    plan()->setDestPosition(nullptr);
    start();
    ASSERT_TRUE(waitState(UIRTComponent::FAILED));
    EXPECT_TRUE(callsOf("calculateRoute").empty());
    EXPECT_EQ((std::vector<std::string>{"showRoute(null)"}), routeCalls());
}

TEST_F(UIRTComponentTest, ClosingTheWaitingBoxCancelsTheCalculation)
{
    connectWithPlan();
    service.onCall("PeloxRouting", "calculateRoute", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        // A silent reply leaves the calculation unanswered, so the waiting box is still open when
        // the test closes it.
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    start();
    // Waits until the service has the call, so that the event cancels a calculation really under
    // way.
    waitCall("calculateRoute");
    panel->lock();
    command->handleEvent(UICommand::EVENT_NEGATIVE, 0, pen()->topBox());
    panel->unlock();
    EXPECT_EQ(UIRTComponent::DONE, command->getState());
    EXPECT_TRUE(pen()->openBoxes().empty());
    // Cancelling differs from failing: a failure calls showRoute with null, whereas here the map
    // is not touched.
    EXPECT_TRUE(routeCalls().empty());
    EXPECT_EQ(nullptr, routeAnswer());
}

TEST_F(UIRTComponentTest, ACommandDeletedWhileCalculatingTakesNoFurtherStep)
{
    connectWithPlan();
    service.onCall("PeloxRouting", "calculateRoute", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    start();
    waitCall("calculateRoute");
    panel->lock();
    delete command;
    // Cleared at once, so that nothing later uses the deleted command through this pointer.
    command = nullptr;
    panel->unlock();
    // Gives steps still queued for the UI thread their chance to run; without it the checks below
    // could pass too early.
    pump();
    EXPECT_TRUE(routeCalls().empty()) << "no route shown, none taken away";
    EXPECT_EQ((std::vector<std::u16string>{u"ROUTING"}), pen()->boxes());
}

TEST_F(UIRTComponentTest, FetchAsksForTheLastRouteAndShowsIt)
{
    connectWithPlan();
    service.onCall("PeloxRouting", "calculateRoute",
                   [](const mapservice::GenericCall&) { return reply(threeSegments(u"R-9")); });
    service.onCall("PeloxRouting", "fetchRoute", [](const mapservice::GenericCall&) {
        return reply(ar::routeResponse(u"R-9", {step(70, 9, {{1, 2}}), step(30, 3, {{5, 6}})}, false));
    });
    start();
    ASSERT_TRUE(waitState(UIRTComponent::DONE));
    // Forgets the calculation's panel calls, so that routeCalls below shows only what the fetch
    // did.
    pen()->calls.clear();

    start(true);
    ASSERT_TRUE(waitState(UIRTComponent::DONE));
    const mapservice::GenericCall call = waitCall("fetchRoute");
    // No test code sets the id here: the command kept it from the calculation's answer and sends
    // it as the first field.
    EXPECT_EQ("R-9", call.request()->fields.at(0).text);
    ASSERT_NE(nullptr, routeAnswer());
    // The calculated route had three segments and the fetched one has two, so the count tells
    // which answer is kept.
    EXPECT_EQ(2, routeAnswer()->getSegments()->count()) << "the fetched route is the route answer now";
    EXPECT_EQ((std::vector<std::string>{"showRouteDescription", "showRoute(object)"}), routeCalls());
}

TEST_F(UIRTComponentTest, ThePanelHandsOutOneRoutingCommand)
{
    connectClient();
    panel->lock();
    UICommand* first = pen()->getCommand(MMCPanel::COMMAND_RT_COMPONENT);
    UICommand* again = pen()->getCommand(MMCPanel::COMMAND_RT_COMPONENT);
    panel->unlock();
    EXPECT_NE(nullptr, dynamic_cast<UIRTComponent*>(first));
    // The second request must return the same object, not merely another command of the same type.
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, pen()->getCurrentCommand());
}

} // namespace
