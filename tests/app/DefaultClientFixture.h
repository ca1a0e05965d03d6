// Test fixture: the whole client started as a user meets it, on the default data set with its default skin, against
// the demo town's map service in the test's own process; stylus and keys go in through the platform layer at the
// places the widgets are shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppMainFixture.h"
#include "app/PeloxMCApplication.h"
#include "app/PeloxMCPanel.h"
#include "mapengine/MapTransform.h"
#include "maplet/Maplet.h"
#include "mwt/Menu.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/MPenToolBar.h"
#include "platform/os/Threads.h"
#include "support/ByteStrings.h"
#include "support/DemoServicePeer.h"
#include "support/Within.h"

class DefaultClientFixture : public AppMainFixture {
protected:
    static constexpr const char* PROGRAM = "Program Files/Ostrel/";
    static constexpr const char* USER = "Program Files/Ostrel/usrZov/";
    // The user's settings of a client that has run before: the terms accepted, no tiles (the tile server is not
    // there), the country given.
    static constexpr const char* RUN_BEFORE = "term=yes\ntilingstate=disabled\ncountry=de\n";
    // The start parameter of a screen of 96 dots per inch (the screen's own 192 pick the ".high" skin).
    static constexpr const char16_t* NORMAL_SCREEN = u" DPI=96";

    // The data set staged with the service's port, and the user's settings written anew.
    void stage(const std::string& config = RUN_BEFORE)
    {
        if (!service)
            service = std::make_unique<DemoServicePeer>();
        dataSet();
        const std::string ini = std::string(PROGRAM) + "peloxmc_prv.ini";
        std::string text = root.read(ini);
        const size_t at = text.find("port=26100");
        ASSERT_NE(at, std::string::npos);
        root.write(ini, text.replace(at, 10, "port=" + std::to_string(service->port())));
        // The handset's serving cell, as the run script stages it, so that the first session's look-up of its
        // position ends at once.
        root.write("device.ini", "servingCell=262,1,4711,1002\n");
        writeConfig(config);
    }
    void writeConfig(const std::string& config) { root.write(std::string(USER) + "config.txt", config); }
    // Adds lines to a skin file of both variants.
    void addToSkin(const std::string& file, const std::string& lines)
    {
        for (const char* variant : {"default", "default.high"}) {
            const std::string path = std::string(PROGRAM) + "skins/" + variant + "/" + file + ".all.prop";
            root.write(path, root.read(path) + lines);
        }
    }
    // Takes the entry key out of a skin file of both variants.
    void dropFromSkin(const std::string& file, const std::string& key)
    {
        for (const char* variant : {"default", "default.high"}) {
            const std::string path = std::string(PROGRAM) + "skins/" + variant + "/" + file + ".all.prop";
            std::string text = root.read(path);
            const size_t at = text.find("\n" + key + "=");
            ASSERT_NE(at, std::string::npos) << key;
            text.erase(at + 1, text.find('\n', at + 1) - at);
            root.write(path, text);
        }
    }
    // The client started up to its first question (or whatever the start shows first), with the start parameters
    // given (" name=value" each; the normal screen's resolution unless given otherwise).
    void startClient(const char16_t* parameters = NORMAL_SCREEN)
    {
        start((std::u16string(u"UNZIPPEDRES=1") + parameters).c_str());
        ASSERT_TRUE(main->started) << log();
        panel = main->mainPanel;
        pump();
    }
    // Started and connected: the question answered yes, the map open. A session that broke while opening asks
    // again, and is answered again, as a user would.
    void startConnected(const char16_t* parameters = NORMAL_SCREEN)
    {
        ASSERT_NO_FATAL_FAILURE(startClient(parameters));
        // Ready once the map is drawn and the session's first look-up of the cell's position has ended with its box.
        const auto ready = [&] {
            return panel->maplet->map && panel->maplet->painter && !panel->getTopDlg() && panel->isFirstLocationOver();
        };
        for (int asked = 0; asked < 3 && shown() == "box CONNECT"; ++asked) {
            press(13);
            settleUntil([&] { return shown() == "box CONNECT" || ready(); });
        }
        ASSERT_TRUE(ready()) << shown() << log();
    }
    // Ends the client the way the program does after its loop (the settings written on the way).
    void endClient()
    {
        if (!main)
            return;
        panel->closeApplication();
        EXPECT_EQ(main->run(), 0);
        main->shutDown();
        main = nullptr;
        panel = nullptr;
    }
    // The client ended as a user ends it: Exit in the menu, yes to the question, OK to the closing notice (the
    // last view is saved on the way).
    void exitByMenu()
    {
        choose(u"APP_EXIT");
        ASSERT_EQ(shown(), "box SHUTDOWN_CONFIRM") << log();
        press(13);
        ASSERT_EQ(shown(), "box SHUTDOWN");
        press(13);
        EXPECT_EQ(main->run(), 0);
        main->shutDown();
        main = nullptr;
        panel = nullptr;
    }
    void TearDown() override
    {
        if (main && panel)
            endClient();
        AppMainFixture::TearDown();
    }

    void pump() { plat::pumpUntilIdle(); }
    // Pumps until cond holds, at most 5 s; the client's threads (the session, the root panel's worker) meanwhile.
    template <class F> bool settleUntil(F cond)
    {
        return within5s([&] {
            pump();
            return cond();
        });
    }
    // Pumps while the client's other threads finish what the last input started.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            pump();
            plat::sleepMillis(10);
        }
    }
    void press(int key, int modifiers = 0)
    {
        plat::injectKey(key, true, modifiers);
        plat::injectKey(key, false, modifiers);
        pump();
    }
    void type(const std::string& text)
    {
        for (char c : text)
            press(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // Where a widget is on the screen: its top left corner.
    static void screenOrigin(const MWTComponent* w, int& x, int& y)
    {
        x = y = 0;
        for (const MWTComponent* c = w; c; c = c->parent) {
            x += c->bounds.x;
            y += c->bounds.y;
        }
    }
    // The stylus at the middle of a widget, moved right by dx pixels.
    void stylusAt(const MWTComponent* w, plat::InputEvent::Type type, int dx = 0)
    {
        int x = 0, y = 0;
        screenOrigin(w, x, y);
        plat::injectStylus(type, x + w->bounds.width / 2 + dx, y + w->bounds.height / 2);
    }
    // A tap in the middle of a widget, moved right by dx pixels (a second tap soon after at the same place would be
    // a double tap).
    void tap(const MWTComponent* w, int dx = 0)
    {
        ASSERT_NE(w, nullptr);
        stylusAt(w, plat::InputEvent::STYLUS_DOWN, dx);
        stylusAt(w, plat::InputEvent::STYLUS_UP, dx);
        pump();
    }
    // The menu opened with its button and an entry of it (of its submenus too) tapped.
    void choose(const char16_t* key)
    {
        tap(panel->getMenuButton());
        Menu* menu = static_cast<Menu*>(panel->getMenu());
        ASSERT_TRUE(menu->isVisible()) << shown() << log();
        MWTComponent* entry = menu->findItem(String(key));
        ASSERT_NE(entry, nullptr) << narrow(String(key));
        if (!entry->isVisible() || !entry->reachable()) {
            // In a submenu: its entry in the main menu opens it.
            MWTComponent* sub = entry->parent;
            while (sub && !sub->isVisible())
                sub = sub->parent;
            ASSERT_NE(sub, nullptr);
        }
        tap(entry);
    }
    // The address search with text typed and searched for.
    void search(const std::string& text)
    {
        choose(u"GC_SEARCH_ADDRESS");
        MWTComponent* input = panel->getTopDlg();
        ASSERT_NE(input, nullptr);
        type(text);
        tap(input->findChild(String(u"BTN_SEARCH")));
    }
    // The address search's list of the places found for text, once it shows; null when it does not.
    MWTComponent* searchFound(const std::string& text)
    {
        search(text);
        MWTComponent* list = nullptr;
        settleUntil([&] {
            list = panel->getResultPanel()->findChild(String(u"GC2RESULT"));
            return list && list->isVisible() && shown() == "<none>";
        });
        return list && list->isVisible() ? list : nullptr;
    }
    MPenToolBar* toolbar() { return static_cast<MPenToolBar*>(panel->getToolbar()); }
    // What shows on top: "box " and a message box's key, a dialog's skin name, or "<none>".
    std::string shown()
    {
        MWTComponent* top = panel->getTopDlg();
        if (!top)
            return "<none>";
        if (auto* box = dynamic_cast<MPenMsgBox*>(top))
            return "box " + narrow(box->configKey);
        return top->getName() ? narrow(*top->getName()) : "<unnamed>";
    }
    double zoom()
    {
        MapTransform* view = panel->getMapView();
        const double z = view ? view->getZoomPercent() : -1.0;
        delete view;
        return z;
    }

    std::unique_ptr<DemoServicePeer> service;
    PeloxMCPanel* panel = nullptr;
};
