// Test fixture for the client's UI commands: the test application with its root skin panel, and a panel face over
// it that records the message boxes the commands open and close.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/CommandPanel.h"
#include "support/SkinAppRuntime.h"

namespace commandtest {

// The panel face: root skin panel of the fixture; message boxes are plain widgets, recorded by their keys.
class RecordingPanel : public CommandPanel {
public:
    explicit RecordingPanel(SkinRP* root) : root(root) {}
    ~RecordingPanel() override
    {
        for (MWTComponent* box : open)
            delete box;
    }
    SkinRP* getRootPanel() override { return root; }
    ServiceContext* getServiceContext() override { return nullptr; }
    MWTComponent* showMsgBox(UICommand*, const String& key, const String* text) override
    {
        std::lock_guard<std::mutex> held(mutex);
        shown.push_back(std::u16string(key.c_str()) + (text ? u":" + std::u16string(text->c_str()) : u""));
        open.push_back(new MWTComponent);
        return open.back();
    }
    void closeDlg(MWTComponent* dialog, bool) override
    {
        std::lock_guard<std::mutex> held(mutex);
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i] == dialog) {
                delete dialog;
                open.erase(open.begin() + static_cast<long>(i));
                ++closed;
                return;
            }
        }
    }
    // The framework's tests have no map and no connection.
    MapletPanel* getMapPanel() override { return nullptr; }
    void getConnectSettings(ConnectSettings&) override {}
    int getMapOpenMode() override { return 1; }
    bool isOffline() override { return false; }
    void setOffline(bool) override {}
    PeloxClient* getClient() override { return nullptr; }
    void setClient(PeloxClient*) override {}
    void clientReady(PeloxClient*) override {}
    void sessionOpened(bool) override {}
    void requestShutdown() override {}
    void placeCall(const String& number) override
    {
        std::lock_guard<std::mutex> held(mutex);
        calls.push_back(number.c_str());
    }

    std::vector<std::u16string> boxes()
    {
        std::lock_guard<std::mutex> held(mutex);
        return shown;
    }
    std::vector<std::u16string> openBoxes()
    {
        std::lock_guard<std::mutex> held(mutex);
        return std::vector<std::u16string>(shown.end() - static_cast<long>(open.size()), shown.end());
    }

    SkinRP* root;
    std::mutex mutex;
    std::vector<std::u16string> shown;
    std::vector<MWTComponent*> open;
    int closed = 0;
    std::vector<std::u16string> calls;
};

} // namespace commandtest

class CommandPanelFixture : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        openApp();
        face = new commandtest::RecordingPanel(panel);
    }
    void TearDown() override
    {
        pump();
        delete face;
        face = nullptr;
        SkinAppRuntimeTest::TearDown();
    }

    commandtest::RecordingPanel* face = nullptr;
};
