// Test helper: the main map panel with what a front-end adds, for the tests: message boxes recorded and answered
// by press(), the connection values of the test service on loopback, the view reports counted, and every other
// front-end operation recorded with its arguments (it opens no dialog and draws no route).
#pragma once

#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/PanelCalls.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/TestFrontEnd.h"
#include "peloxmc/UICommand.h"

namespace mmcpaneltest {

// Drives the panel code with its front-end side replaced. Message boxes go through openBox and
// closeBox, and most other operations only leave an entry in calls, under the method's own name
// and with its arguments in parameter order. Two overrides do more: updateMrcView still runs the
// panel's own version, and getRouteParams makes sure a plan exists.
class TestPanel : public MMCPanel, public TestFrontEnd {
public:
    // Virtual calls made while the base is being constructed do not reach the overrides below, so
    // they are neither counted nor recorded.
    TestPanel() : MMCPanel(nullptr) {}
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String*) override
    {
        // The key doubles as the text handed to openBox, and the unnamed last parameter is
        // dropped, so a test recognises a box by its key.
        return openBox(owner, key, key.c_str());
    }
    void closeDlg(MWTComponent* dialog, bool) override { closeBox(dialog); }
    void getConnectSettings(ConnectSettings& out) override { fillConnectSettings(out); }
    int getMapOpenMode() override { return MODE_LIVE; }
    // Leaves no entry in calls, so a test cannot see from there that the client became ready.
    void clientReady(PeloxClient*) override {}
    void placeCall(const String& number) override { calls.record("placeCall", number); }
    void updateMrcView() override
    {
        // Counted on each call, before the base does its own work and whether or not that changes
        // anything.
        ++reports;
        MMCPanel::updateMrcView();
    }

    // The front-end's operations, recorded.
    MWTComponent* createDlg(UICommand* owner, const String& id) override
    {
        // The null result means that code under test which asks for a dialog must cope with
        // getting none.
        calls.record("createDlg", owner, id);
        return nullptr;
    }
    void termsAccepted() override { calls.record("termsAccepted"); }
    void showTopDlg() override { calls.record("showTopDlg"); }
    void layoutAfterDlg() override { calls.record("layoutAfterDlg"); }
    void updateToolbarState() override { calls.record("updateToolbarState"); }
    void showSplash(const String& arg) override { calls.record("showSplash", arg); }
    void closeSession() override { calls.record("closeSession"); }
    void showInfoDlg(Object* arg) override { calls.record("showInfoDlg", arg); }
    void showHelpDlg() override { calls.record("showHelpDlg"); }
    MWTComponent* openGeocodingInput(UICommand* owner, int kind) override
    {
        calls.record("openGeocodingInput", owner, kind);
        return nullptr;
    }
    void showMyLocations(bool show) override { calls.record("showMyLocations", show); }
    UICommand* createBookmarkCommand() override
    {
        calls.record("createBookmarkCommand");
        return nullptr;
    }
    MWTComponent* showBookmarks(UICommand* owner) override
    {
        calls.record("showBookmarks", owner);
        return nullptr;
    }
    void computeRoute() override { calls.record("computeRoute"); }
    void showRouteDescription() override { calls.record("showRouteDescription"); }
    void showRouteResult() override { calls.record("showRouteResult"); }
    void showRoute(RoutePoints* route, bool flag) override { calls.record("showRoute", route, flag); }
    void setRoutePoint(int kind, double x, double y, bool mapUnits) override
    {
        // The coordinates are recorded as given, without conversion, and no plan is touched: (1,
        // 2.5, 3.0, true) leaves just those four values.
        calls.record("setRoutePoint", kind, x, y, mapUnits);
    }
    void clearRoutePoints() override { calls.record("clearRoutePoints"); }
    // The service context's plan, made when missing (nothing emptied).
    RoutePlan* getRouteParams(bool clearStart) override
    {
        // clearStart is recorded but has no effect: a start position already in the plan stays
        // even when it is true.
        calls.record("getRouteParams", clearStart);
        if (!getServiceContext()->getRouteParams())
            getServiceContext()->setRouteParams(new RoutePlan);
        // The cast is unchecked, so whatever a test puts into the service context beforehand has
        // to be a RoutePlan.
        return static_cast<RoutePlan*>(getServiceContext()->getRouteParams());
    }
    void setView3D(bool on) override { calls.record("setView3D", on); }
    void setMapSize(int w, int h) override { calls.record("setMapSize", w, h); }
    void fitMapToPanel() override { calls.record("fitMapToPanel"); }
    RoutePainter* getRoutePainter() override
    {
        calls.record("getRoutePainter");
        return nullptr;
    }

    // Nothing here resets it, so a test interested in one step compares the values before and
    // after.
    int reports = 0;
    paneltest::PanelCalls calls;
};

} // namespace mmcpaneltest
