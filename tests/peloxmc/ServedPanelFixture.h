// Test fixture: a main map panel of the test's own kind (a TestFrontEnd) against the scripted map service on loopback
// peers, the device's map store in the user folder, over a panel fixture (the plain one or one that adds tiles).
#pragma once

#include <memory>
#include <vector>

#include "mbase/System.h"
#include "support/MapletPanelFixture.h"
#include "support/Within.h"

template <class Panel, class Base = MapletPanelFixture> class ServedPanelFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // The device's map store lives in the user folder.
        this->root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        this->service.mapName = u"city_test";
    }
    void TearDown() override
    {
        this->pump();
        // The session ends before the client it reports to, and the client before the panel.
        if (this->mapPanel) {
            this->mapPanel->sessionHolder->close();
            beforeClientGoes();
            panel_()->setClient(nullptr);
        }
        Base::TearDown();
        peers.clear();
    }
    // What the test made that the session's threads may reach goes here: after they have ended, before the client.
    virtual void beforeClientGoes() {}
    MapletPanel* makePanel() override { return new Panel; }
    Panel* panel_() { return static_cast<Panel*>(this->mapPanel); }

    // The panel with the painter files of the service's map, stepped only by the test: the test panel goes while
    // the trigger would still step it.
    void start()
    {
        this->writePainterFiles();
        this->openPanel();
        this->stepOnlyByHand(static_cast<UITriggerClient*>(this->mapPanel));
        servePeer();
    }
    // A peer running the scripted service; the panel connects to the newest.
    void servePeer()
    {
        peers.emplace_back(new vorlinkpeer::Peer(vorlinkpeer::Transport::Compressed,
                                                 [this](vorlinkpeer::Peer& p, const vorlinkpeer::Frame& f) {
                                                     this->service.handle(p, f);
                                                 }));
        panel_()->port = peers.back()->port();
    }
    // Pumps (at most 5 s) until cond holds.
    template <class F> bool pumpUntil(F cond)
    {
        return within5s([&] {
            this->pump();
            return cond();
        });
    }

    std::vector<std::unique_ptr<vorlinkpeer::Peer>> peers;
};
