// Test helper: what the tests' main map panels share as a front-end: message boxes recorded and answered by press(),
// and the connection values of the test service on loopback.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/UICommand.h"

class TestFrontEnd {
public:
    struct Box {
        std::u16string key;
        MWTComponent* widget;
        UICommand* owner;
    };
    ~TestFrontEnd()
    {
        for (Box& b : open)
            delete b.widget;
    }

    // Records entry as shown and opens a box of key answering to owner; answers the box.
    MWTComponent* openBox(UICommand* owner, const String& key, const std::u16string& entry)
    {
        std::lock_guard<std::mutex> held(mutex);
        shown.push_back(entry);
        open.push_back(Box{key.c_str(), new MWTComponent, owner});
        return open.back().widget;
    }
    void closeBox(MWTComponent* dialog)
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
    void fillConnectSettings(ConnectSettings& out) { fillConnectSettings(out, port.load()); }
    // The connection values of the test service listening on servicePort.
    static void fillConnectSettings(ConnectSettings& out, int servicePort)
    {
        out.host = u"127.0.0.1";
        out.port = servicePort;
        out.mid = u"mid7";
        out.appId = u"app9";
        out.sessionId = u"s123456789";
        out.deviceId = u"device";
        out.language = u"en";
        out.mapName = u"city_test";
        out.agentUrl = u"http://agent";
        out.version[0] = 2;
    }

    // The open box of key answers button (code 4, or 5 for the negative buttons).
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
};
