// Test helper: the recording pen panel with message boxes of its own (plain widgets, recorded by key and closed by
// the panel) and a map-service client it borrows from the test, for the routing commands' tests.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/PenTestPanel.h"

namespace routetest {

class RoutePanel : public pentest::TestPenPanel {
public:
    ~RoutePanel() override
    {
        for (MWTComponent* box : open)
            delete box;
    }
    MWTComponent* showMsgBox(UICommand*, const String& key, const String*) override
    {
        std::lock_guard<std::mutex> held(boxMutex);
        shown.push_back(key.c_str());
        open.push_back(new MWTComponent);
        return open.back();
    }
    void closeDlg(MWTComponent* dialog, bool reshow) override
    {
        {
            std::lock_guard<std::mutex> held(boxMutex);
            for (size_t i = 0; i < open.size(); ++i) {
                if (open[i] != dialog)
                    continue;
                delete dialog;
                open.erase(open.begin() + static_cast<long>(i));
                return;
            }
        }
        TestPenPanel::closeDlg(dialog, reshow);
    }
    // The test's client (not owned) when it lends one, else the panel's own.
    PeloxClient* getClient() override { return borrowed ? borrowed : TestPenPanel::getClient(); }
    // The test's route painter, not owned (recorded as the pen panel's operation is).
    RoutePainter* getRoutePainter() override
    {
        TestPenPanel::getRoutePainter();
        return painter;
    }

    // Every box opened so far, and the keys of those still open.
    std::vector<std::u16string> boxes()
    {
        std::lock_guard<std::mutex> held(boxMutex);
        return shown;
    }
    std::vector<std::u16string> openBoxes()
    {
        std::lock_guard<std::mutex> held(boxMutex);
        return std::vector<std::u16string>(shown.end() - static_cast<long>(open.size()), shown.end());
    }
    MWTComponent* topBox()
    {
        std::lock_guard<std::mutex> held(boxMutex);
        return open.empty() ? nullptr : open.back();
    }

    PeloxClient* borrowed = nullptr;
    RoutePainter* painter = nullptr;

private:
    std::mutex boxMutex;
    std::vector<std::u16string> shown;
    std::vector<MWTComponent*> open;
};

} // namespace routetest
