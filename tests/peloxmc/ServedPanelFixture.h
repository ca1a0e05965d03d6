// Test fixture: a main map panel of the test's own kind (a TestFrontEnd) against the scripted map service on loopback
// peers, the device's map store in the user folder.
#pragma once

#include <memory>
#include <vector>

#include "mbase/System.h"
#include "support/MapletPanelFixture.h"
#include "support/Within.h"

template <class Panel> class ServedPanelFixture : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        // The device's map store lives in the user folder.
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        service.mapName = u"city_test";
    }
    void TearDown() override
    {
        pump();
        // The session ends before the client it reports to, and the client before the panel.
        if (mapPanel) {
            mapPanel->sessionHolder->close();
            panel_()->setClient(nullptr);
        }
        MapletPanelFixture::TearDown();
        peers.clear();
    }
    MapletPanel* makePanel() override { return new Panel; }
    Panel* panel_() { return static_cast<Panel*>(mapPanel); }

    // The panel with the painter files of the service's map, stepped only by the test: the test panel goes while
    // the trigger would still step it.
    void start()
    {
        writePainterFiles();
        openPanel();
        stepOnlyByHand(static_cast<UITriggerClient*>(mapPanel));
        servePeer();
    }
    // A peer running the scripted service; the panel connects to the newest.
    void servePeer()
    {
        peers.emplace_back(new vorlinkpeer::Peer(vorlinkpeer::Transport::Compressed,
                                                 [this](vorlinkpeer::Peer& p, const vorlinkpeer::Frame& f) {
                                                     service.handle(p, f);
                                                 }));
        panel_()->port = peers.back()->port();
    }
    // Pumps (at most 5 s) until cond holds.
    template <class F> bool pumpUntil(F cond)
    {
        return within5s([&] {
            pump();
            return cond();
        });
    }

    std::vector<std::unique_ptr<vorlinkpeer::Peer>> peers;
};
