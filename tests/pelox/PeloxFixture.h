// Test fixture for the map service client: the map panel of MapletPanelFixture connected to the scripted map service,
// with the update-check texts and the test widgets "COPYRIGHT" (a label button), "PUSHTARGET" and "MRC" (record the
// skin events they get) in its skin; a client over the panel and a listener that records the states it reports.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mbase/Thread.h"
#include "mutil/Listener.h"
#include "mutil/Request.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "pelox/PeloxClient.h"
#include "pelox/ServerMessageTarget.h"
#include "pelox/UCComponent.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "support/MapletPanelFixture.h"

namespace peloxtest {

// Records the states a client reports.
class StateRecorder : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        std::lock_guard<std::mutex> held(mutex);
        states.push_back(static_cast<int>(w1));
        return 0;
    }
    std::vector<int> seen()
    {
        std::lock_guard<std::mutex> held(mutex);
        return states;
    }
    bool saw(int state)
    {
        for (int s : seen())
            if (s == state)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<int> states;
};

// The widget "PUSHTARGET": records the records it gets as skin event 13, with the thread's name; keeps them.
class PushTarget : public MWTComponent, public ServerMessageTarget {
public:
    struct Seen {
        int id;
        std::u16string thread;
        std::vector<std::u16string> fieldNames;
        MGeneric* record;
    };
    ~PushTarget() override
    {
        for (Seen& s : seen)
            delete s.record;
    }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == 100) {
            std::lock_guard<std::mutex> held(mutex);
            ++connectedEvents;
            return 1;
        }
        MGeneric* record = dynamic_cast<MGeneric*>(arg);
        if (id != 13 || !record)
            return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
        Seen s{id, u"", {}, record};
        if (Thread* t = Thread::currentThread())
            s.thread = t->getName().c_str();
        for (int i = 0; i < record->getFieldCount(); ++i)
            s.fieldNames.push_back(record->getDescriptor()->getName(i)->c_str());
        std::lock_guard<std::mutex> held(mutex);
        seen.push_back(s);
        return 1;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> held(mutex);
        return seen.size();
    }
    Seen at(size_t i)
    {
        std::lock_guard<std::mutex> held(mutex);
        return seen.at(i);
    }
    int connected()
    {
        std::lock_guard<std::mutex> held(mutex);
        return connectedEvents;
    }
    std::mutex mutex;
    std::vector<Seen> seen;
    // Skin events 100 (the client has connected).
    int connectedEvents = 0;
};

class PushTargetFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"test.widgets.PushTarget") ? new PushTarget : nullptr;
    }
};

// The agent address of the tests: its authentication goes to "/peloxagent" below it.
inline const char16_t* agent() { return u"http://127.0.0.1/services/webservices1.5"; }

// A client that says when it is freed: once every destructor has run, so that whoever sees it may go on as after
// the end of everything the client did.
class WatchedClient : public PeloxClient {
public:
    WatchedClient(MapletPanel* owner, UCComponent* check, std::atomic<bool>* gone)
        : PeloxClient(owner, String(agent()), check)
    {
        watch = gone;
    }
    static void operator delete(void* p)
    {
        ::operator delete(p);
        *watch = true;
    }

private:
    static inline std::atomic<bool>* watch = nullptr;
};

} // namespace peloxtest

class PeloxFixture : public MapletPanelFixture {
protected:
    void TearDown() override
    {
        PeloxClient::dispose(client);
        client = nullptr;
        delete check;
        check = nullptr;
        if (connectRequest) {
            if (!connectRequest->isProcessed())
                connectRequest->setProcessed(-1, nullptr);
            connectRequest->release();
            connectRequest = nullptr;
        }
        if (app)
            app->registerFactory(&pushTargets, false);
        MapletPanelFixture::TearDown();
    }

    // The panel with the test skin's additions; "persistenceDuration" as given (null: not set).
    void openClientPanel(const std::string& moreSkin = "", const char16_t* persistence = u"0")
    {
        extendSkin("UPDATECHECK_ERR_ERROR=Check failed\nUPDATECHECK_INFO_ERROR=No check\n"
                   "UPDATECHECK_INFO_MOSTRECENT=Most recent\nUPDATECHECK_INFO_NEWVERSION=New version\n"
                   "UPDATECHECK_INFO_OUTOFDATE=Out of date\n"
                   "C_COPYRIGHT=mwt,LIButton,#none,0,0,1\nR_COPYRIGHT=4,140,120,12\nCOPYRIGHT_ARGS=none,none,none\n"
                   "F_COPYRIGHT=DejaVu Sans,0,9\n"
                   "C_PUSHTARGET=test.widgets,PushTarget,#none,0,0,1\nR_PUSHTARGET=0,0,1,1\n"
                   "C_MRC=test.widgets,PushTarget,#none,0,0,1\nR_MRC=0,0,1,1\n"
                   "PRELOAD=COPYRIGHT,PUSHTARGET,MRC\n" +
                   moreSkin);
        openApp();
        if (persistence)
            setParameter(u"persistenceDuration", persistence);
        app->registerFactory(&pushTargets, true);
        openPanel();
    }
    // The client over the panel, with the update check unless without; one that sets gone when freed when given.
    void makeClient(bool withCheck = true, std::atomic<bool>* gone = nullptr)
    {
        if (withCheck)
            check = new UCComponent(mapPanel->sessionHolder, mapPanel);
        if (gone)
            client = new peloxtest::WatchedClient(mapPanel, check, gone);
        else
            client = new PeloxClient(mapPanel, String(peloxtest::agent()), check);
        client->version[0] = 2;
        client->version[1] = 1;
        client->version[2] = 0;
        client->version[3] = 77;
        client->authCode = 4711;
        client->setListener(&states, true);
    }
    void connectClient()
    {
        connectRequest = new Request();
        client->connect(String(u"M-1"), String(u"S-1"), String(u"SM-1"), String(u"app-9"), nullptr, connectRequest);
    }
    // The panel's map open on the canvas, the client told so.
    bool waitMapOpen() { return within5s([&] { return states.saw(0); }); }
    // The service stops reading and the client's calls to "PeloxTest"/"queued" (300 of them, unanswered, each with
    // a descriptor and a cached wrapper of its own) fill the connection, so that what is sent next waits in the
    // session's writer until peer->resumeReading(). Answers how many calls the service had read before.
    size_t fillTheConnection()
    {
        service.onCall("PeloxTest", "queued", [](const mapservice::GenericCall&) {
            mapservice::Reply r;
            r.kind = mapservice::Reply::SILENT;
            return r;
        });
        const size_t before = service.calls().size();
        peer->stopReading();
        // Text that does not compress, so that the calls fill the connection's buffers.
        std::string noise(20000, ' ');
        unsigned seed = 12345;
        for (char& c : noise) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>('!' + (seed >> 16) % 90);
        }
        const String filler(noise.c_str());
        for (int i = 0; i < QUEUED_CALLS; ++i) {
            MGenericDescriptor* d = new MGenericDescriptor();
            d->addField(u"text", MGenericDescriptor::STRING, nullptr);
            MGeneric* record = new MGeneric(d, nullptr, 0);
            record->setSTRING(0, filler);
            client->sendGenericDataToService(String(u"PeloxTest"), String(u"queued"), String(u"QueuedRequest"),
                                             record, nullptr, true);
        }
        return before;
    }
    static constexpr int QUEUED_CALLS = 300;
    // How long the writer may take to drain them: seconds under a thread checker on a busy machine.
    static constexpr int DRAIN_MS = 30000;
    peloxtest::PushTarget* pushTarget()
    {
        return dynamic_cast<peloxtest::PushTarget*>(mapPanel->findChild(String(u"PUSHTARGET")));
    }
    peloxtest::PushTarget* mrc()
    {
        return dynamic_cast<peloxtest::PushTarget*>(mapPanel->findChild(String(u"MRC")));
    }
    LIButton* copyright() { return dynamic_cast<LIButton*>(mapPanel->findChild(String(u"COPYRIGHT"))); }
    std::u16string copyrightText()
    {
        LIButton* b = copyright();
        if (!b || !b->label || b->label->lineCount() == 0)
            return u"";
        return b->label->lineAt(0).c_str();
    }
    size_t logCount(const std::string& text)
    {
        const std::string log = logText();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    peloxtest::PushTargetFactory pushTargets;
    peloxtest::StateRecorder states;
    UCComponent* check = nullptr;
    PeloxClient* client = nullptr;
    Request* connectRequest = nullptr;
};
