// Test helper: a dialog of the pen panel, headless: the pen test panel over the test skin with the widget gallery's
// image strip "gallery.gif", the test user folder, and keys and the stylus as a user's on the dialog's widgets.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "mapengine/MapCanvas.h"
#include "mbase/System.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/PenTestPanel.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

class PenDialogFixture : public MapletPanelFixture {
protected:
    // The user folder and the gallery strip; each test opens the panel once its skin is written.
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mwt/skin/gallery.gif", std::ios::binary);
        root.write("app/skins/test/gallery.gif",
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    void TearDown() override
    {
        pump();
        closePanel();
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override { return new pentest::TestPenPanel; }
    MPenPanel* pen() { return static_cast<MPenPanel*>(mapPanel); }

    // The panel's coordinates of the point x, y of w.
    int panelX(MWTComponent* w, int x)
    {
        for (MWTComponent* p = w; p && p != mapPanel; p = p->parent)
            x += p->bounds.x;
        return x;
    }
    int panelY(MWTComponent* w, int y)
    {
        for (MWTComponent* p = w; p && p != mapPanel; p = p->parent)
            y += p->bounds.y;
        return y;
    }
    // A tap of the stylus at the point x, y of w (which the tap may delete).
    void tap(MWTComponent* w, int x, int y)
    {
        const int px = panelX(w, x), py = panelY(w, y);
        stylus(plat::InputEvent::STYLUS_DOWN, px, py);
        stylus(plat::InputEvent::STYLUS_UP, px, py);
    }
    void tapMiddle(MWTComponent* w) { tap(w, w->bounds.width / 2, w->bounds.height / 2); }
    // The objects the map's canvas holds, on top and at their levels.
    int canvasObjects()
    {
        MapCanvas* c = canvas();
        c->lock.lock();
        const int n = c->objects.size();
        c->lock.unlock();
        return n;
    }
    // A key pressed and released, the loop run until idle.
    void pressKey(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
};
