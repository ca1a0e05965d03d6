// test-labels: threads
// The route result dialog behind the routing command against the scripted map service: a calculated route opens the
// panel's route description with the answer's steps, reporting to the panel's routing command; the next route
// calculated fills it anew from its first row.
#include "peloxmc/MPenRTResultPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mwt/Label.h"
#include "peloxmc/MRouteDescriptionTable.h"
#include "peloxmc/RTResultSkin.h"
#include "peloxmc/RoutingCommandFixture.h"
#include "peloxmc/UIRTComponent.h"

namespace {

namespace ar = answerrecords;
using servicecalltest::reply;

std::u16string text(const String& s) { return s.c_str(); }

ar::RouteStep step(int length, int duration, const char16_t* street, std::pair<double, double> at)
{
    ar::RouteStep s;
    s.length = length;
    s.duration = duration;
    s.instruction = street;
    s.points = {at};
    s.properties = {{u"NodeTypeAsInt", u"0"}};
    return s;
}

class MPenRTResultPanelRoutingTest : public RoutingCommandFixture {
protected:
    // Connected with the result area's skin, a plan in the service context and the routing command.
    void connectWithPlan()
    {
        root.write("app/skins/test/resultarea.prop", rtresultskin::AREA);
        root.write("app/skins/test/rtresult.prop", rtresultskin::DIALOG);
        // As the fixture connects, with the result area in the panel's skin.
        openClientPanel(rtresultskin::PANEL_LINES);
        startService();
        makeClient();
        PeloxFixture::connectClient();
        ASSERT_TRUE(waitMapOpen());
        lendClientWithPlan();
        command = new UIRTComponent(pen(), &config);
    }
    // The service answers the next calculation with steps; the command calculates and shows the route.
    void calculate(const std::vector<ar::RouteStep>& steps)
    {
        service.onCall("PeloxRouting", "calculateRoute", [steps](const mapservice::GenericCall&) {
            return reply(ar::routeResponse(u"R-1", steps, false));
        });
        panel->lock();
        command->computeRoute();
        panel->unlock();
        ASSERT_TRUE(waitState(UIRTComponent::DONE));
        pump();
    }
    MPenRTResultPanel* description()
    {
        return dynamic_cast<MPenRTResultPanel*>(mapPanel->findChild(String(u"RTRESULT")));
    }
    std::u16string distanceLine(MPenRTResultPanel* dialog)
    {
        Label* label = dynamic_cast<Label*>(dialog->findChild(String(u"LBL_DIST")));
        return label && label->lineCount() ? text(label->lineAt(0)) : u"";
    }
};

TEST_F(MPenRTResultPanelRoutingTest, ACalculatedRouteOpensItsDescriptionAndTheNextOneFillsItAnew)
{
    ASSERT_NO_FATAL_FAILURE(connectWithPlan());
    ASSERT_NO_FATAL_FAILURE(calculate({step(100, 12, u"Mill Road", {10, 20}), step(250, 30, u"High Street", {40, 20}),
                                       step(50, 7, u"Bridge Lane", {40, 60})}));
    MPenRTResultPanel* dialog = description();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(pen()->getCommand(MMCPanel::COMMAND_ROUTING), dialog->ui) << "the panel's routing command";
    EXPECT_EQ(pen()->getServiceContext()->getRouteAnswer(), dialog->getShownRoute());
    MRouteDescriptionTable* table = dialog->getTable();
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(3, table->getRowCount());
    EXPECT_EQ(u"High Street", text(table->instructionAt(1)));
    EXPECT_EQ(u"350m / 0min", text(table->distanceAt(1)));
    EXPECT_EQ(u"Route 400m / 0min", distanceLine(dialog));

    panel->lock();
    table->selectRow(2, MRouteDescriptionTable::SELECT_ONLY, true);
    panel->unlock();
    ASSERT_NO_FATAL_FAILURE(calculate({step(600, 120, u"Station Road", {10, 20}), step(900, 200, u"Quay", {50, 20})}));
    EXPECT_EQ(dialog, description()) << "the cached dialog again";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(pen()->getServiceContext()->getRouteAnswer(), dialog->getShownRoute());
    ASSERT_EQ(2, table->getRowCount());
    EXPECT_EQ(u"Quay", text(table->instructionAt(1)));
    EXPECT_EQ(0, table->getSelectedRow());
    EXPECT_EQ(u"Route 1.50km / 5min", distanceLine(dialog));
}

} // namespace
