// Test helper: the main map panel with what a front-end adds, for the tests: message boxes recorded and answered
// by press(), the connection values of the test service on loopback, the view reports counted.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/UICommand.h"

namespace mmcpaneltest {

class TestPanel : public MMCPanel {
public:
    struct Box {
        std::u16string key;
        MWTComponent* widget;
        UICommand* owner;
    };
    TestPanel() : MMCPanel(nullptr) {}
    ~TestPanel() override
    {
        for (Box& b : open)
            delete b.widget;
    }
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String*) override
    {
        std::lock_guard<std::mutex> held(mutex);
        shown.push_back(key.c_str());
        open.push_back(Box{key.c_str(), new MWTComponent, owner});
        return open.back().widget;
    }
    void closeDlg(MWTComponent* dialog, bool) override
    {
        std::lock_guard<std::mutex> held(mutex);
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i].widget == dialog) {
                delete dialog;
                open.erase(open.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    void getConnectSettings(ConnectSettings& out) override
    {
        out.host = u"127.0.0.1";
        out.port = port.load();
        out.mid = u"mid7";
        out.appId = u"app9";
        out.sessionId = u"s123456789";
        out.deviceId = u"device";
        out.language = u"en";
        out.mapName = u"city_test";
        out.agentUrl = u"http://agent";
        out.version[0] = 2;
    }
    int getMapOpenMode() override { return MODE_LIVE; }
    void clientReady(PeloxClient*) override {}
    void placeCall(const String&) override {}
    void updateMrcView() override
    {
        ++reports;
        MMCPanel::updateMrcView();
    }

    // The open box of key answers button (4, or 5 for the negative ones).
    bool press(const char16_t* key, const char16_t* button)
    {
        UICommand* owner = nullptr;
        MWTComponent* widget = nullptr;
        {
            std::lock_guard<std::mutex> held(mutex);
            for (Box& b : open)
                if (b.key == key) {
                    owner = b.owner;
                    widget = b.widget;
                }
        }
        if (!owner)
            return false;
        const bool negative = std::u16string(button) != u"BTN_YES" && std::u16string(button) != u"BTN_CONNECT";
        owner->handleEvent(negative ? 5 : 4, reinterpret_cast<MWORD>(button), widget);
        return true;
    }
    std::vector<std::u16string> boxes()
    {
        std::lock_guard<std::mutex> held(mutex);
        return shown;
    }
    bool isOpen(const char16_t* key)
    {
        std::lock_guard<std::mutex> held(mutex);
        for (Box& b : open)
            if (b.key == key)
                return true;
        return false;
    }

    std::mutex mutex;
    std::vector<std::u16string> shown;
    std::vector<Box> open;
    std::atomic<int> port{0};
    int reports = 0;
};

} // namespace mmcpaneltest
