// Test fixture: the application's main panel with the client application over the map panel's test skin, its message
// boxes recorded by key (a tap answers one with "BTN_OK"); helpers for the log and the canvas's pixels.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/PeloxMCApplication.h"
#include "app/PeloxMCPanel.h"
#include "mbase/System.h"
#include "mwt/ClassFactory.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/UICommand.h"
#include "support/MapletPanelFixture.h"

namespace mainpaneltest {

// The message box: records the key it is shown for; a tap answers it.
class RecordingBox : public MCDialog {
public:
    explicit RecordingBox(std::vector<std::u16string>* shown, std::mutex* lock) : shown(shown), lock(lock) {}
    void onShow() override {}
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == MPenMsgBox::EVENT_CONFIGURE) {
            if (const String* key = dynamic_cast<String*>(arg)) {
                std::lock_guard<std::mutex> held(*lock);
                shown->push_back(key->c_str());
            }
            return 1;
        }
        if (id != 502 || !ui)
            return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
        ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(u"BTN_OK"), this);
        return 1;
    }

private:
    std::vector<std::u16string>* shown;
    std::mutex* lock;
};

class BoxFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.app.RecordingBox") ? new RecordingBox(&shown, &lock) : nullptr;
    }
    std::vector<std::u16string> boxes()
    {
        std::lock_guard<std::mutex> held(lock);
        return shown;
    }
    std::vector<std::u16string> shown;
    std::mutex lock;
};

} // namespace mainpaneltest

class MainPanelFixture : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
    }
    void TearDown() override
    {
        pump();
        closePanel();
        if (app)
            app->registerFactory(&boxFactory, false);
        MapletPanelFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new PeloxMCPanel; }
    PeloxMCPanel* main() { return static_cast<PeloxMCPanel*>(mapPanel); }

    // The client application with the terms accepted and the start parameters, the message box and skinLines in the
    // panel's skin; then the panel (with width and height when given).
    void start(const std::string& skinLines, int width = 0, int height = 0,
               const std::vector<std::pair<const char16_t*, const char16_t*>>& parameters = {})
    {
        extendSkin("C_MSGBOX=test.app,RecordingBox,#none,0,0,3\nR_MSGBOX=20,20,160,80\n" + skinLines);
        client = new PeloxMCApplication;
        openAppWith(client);
        app->registerFactory(&boxFactory, true);
        client->config.setTerm(String(u"yes"));
        for (const auto& [key, value] : parameters)
            setParameter(key, value);
        openPanel();
        if (width > 0) {
            panel->lock();
            mapPanel->setBounds(0, 0, width, height);
            panel->unlock();
            show();
        }
    }
    // How many boxes of key were shown.
    int shownBoxes(const char16_t* key)
    {
        const std::vector<std::u16string> all = boxFactory.boxes();
        return static_cast<int>(std::count(all.begin(), all.end(), std::u16string(key)));
    }
    // How often text stands in the log.
    int logged(const std::string& text)
    {
        const std::string log = logText();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // The screen's colour at a point of the canvas.
    uint32_t canvasColour(int x, int y) { return colourAt(mapPanel->canvasRect.x + x, mapPanel->canvasRect.y + y); }

    mainpaneltest::BoxFactory boxFactory;
    PeloxMCApplication* client = nullptr;
};
