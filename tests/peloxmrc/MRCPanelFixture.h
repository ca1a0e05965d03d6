// The map panel with the map rendering component "MRC" from the skin, its resources (symbol strips, hot spots, logos)
// written below the program folder, and the map service client connected to the scripted map service with its map
// open: the road on which map commands and service calls travel in the tests.
#pragma once

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "mutil/Listener.h"
#include "pelox/PeloxClient.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCFactory.h"
#include "protocol/VLKNamedRecord.h"
#include "support/DeclarationRecord.h"
#include "support/MapletPanelFixture.h"
#include "support/PainterFixture.h"
#include "support/Within.h"

namespace mrcpanel {

// Notes when a client reports its map open (state 0).
class OpenedRecorder : public Listener {
public:
    int notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        if (w1 == 0)
            opened = true;
        return 0;
    }
    std::atomic<bool> opened{false};
};

} // namespace mrcpanel

class MRCPanelFixture : public MapletPanelFixture {
public:
    // The centre of the canvas's current view, for checks outside the fixture.
    Point centreNow() { return centre(); }

protected:
    using R = DeclarationRecord;

    void TearDown() override
    {
        PeloxClient::dispose(client);
        client = nullptr;
        if (connected) {
            if (!connected->isProcessed())
                connected->setProcessed(-1, nullptr);
            connected->release();
            connected = nullptr;
        }
        closePanel();
        if (extraFactory)
            app->registerFactory(extraFactory, false);
        delete factory;
        factory = nullptr;
        MapletPanelFixture::TearDown();
    }
    // The panel with "MRC" (stepped only by fire()), skin lines added first; extraFactory, when set, makes the
    // skin's own widgets.
    void openMrcPanel(const std::string& skinLines = "")
    {
        extendSkin("C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=MRC\n" + skinLines);
        openApp();
        setParameter(u"persistenceDuration", u"0");
        factory = new MRCFactory(app);
        if (extraFactory)
            app->registerFactory(extraFactory, true);
        openPanel();
        ASSERT_NE(nullptr, mrc());
        stepOnlyByHand(mrc());
    }
    // The client connected to the scripted service, its map open and drawn by a painter that shows no layer.
    void connectClient()
    {
        startService();
        client = new PeloxClient(mapPanel, String(u"http://127.0.0.1/services/webservices1.5"), nullptr);
        client->setListener(&states, true);
        connected = new Request();
        client->connect(String(u"M-1"), String(u"S-1"), String(u"SM-1"), String(u"app-9"), nullptr, connected);
        ASSERT_TRUE(within5s([&] { return states.opened.load(); }));
        // Without the painter files the client opens no painter: the canvas gets a map entry that draws nothing.
        Maplet* maplet = mapPanel->maplet;
        maplet->lock.lock();
        if (!maplet->painter)
            maplet->painter = new mappaneltest::BlankPainter;
        VLKPMap* map = maplet->map;
        MapEventListener* painter = maplet->painter;
        maplet->lock.unlock();
        if (!canvas()->getMapEntry(0))
            canvas()->addMap(new MapletMapPainter(map, painter, nullptr, nullptr, nullptr));
        ASSERT_TRUE(settleCanvas());
        ASSERT_TRUE(waitMapletView());
    }
    MRC* mrc() { return dynamic_cast<MRC*>(mapPanel->findChild(String(u"MRC"))); }
    bool logged(const std::string& text) { return logText().find(text) != std::string::npos; }

    // An "MLC" envelope around commands (name, record).
    static MGeneric* envelope(const std::vector<std::pair<std::u16string, R>>& commands)
    {
        R r;
        r.i32(u"answerCode", 13).i32(u"empty", 0).str(u"componentName", u"MRC");
        for (const auto& c : commands)
            r.rec(c.first.c_str(), c.second);
        VLKNamedRecord* record = new VLKNamedRecord(String(u"MLC"), r.descriptor(), true);
        r.fill(record);
        return record;
    }
    // Runs an envelope as the client thread does: under the widget-tree lock.
    void run(MGeneric* record)
    {
        mapPanel->skinRP->lock();
        mrc()->handleSkinEvent(13, mapPanel, 0, 0, false, record, nullptr);
        mapPanel->skinRP->unlock();
    }
    void run(const std::u16string& name, const R& command) { run(envelope({{name, command}})); }

    // Symbol strip number (set) with cells cells under the component's stem, in the resource folder.
    void writeStrip(int number, int cells = 10, const std::string& stem = "res/symPelox_")
    {
        const std::string path = root.path() + "/strip.gif";
        ASSERT_TRUE(paintertest::writeSymbolStrip(path, number, cells));
        root.write("app/" + stem + std::to_string(number) + ".gif", readFile(path));
    }
    // The hot-spot resource of strip number: "HS" with the pairs given.
    void writeHotSpots(int number, const std::string& pairs, const std::string& stem = "res/symHsPelox_")
    {
        root.write("app/" + stem + std::to_string(number) + ".prop", "HS=" + pairs + "\n");
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    MRCFactory* factory = nullptr;
    ClassFactory* extraFactory = nullptr;
    PeloxClient* client = nullptr;
    Request* connected = nullptr;
    mrcpanel::OpenedRecorder states;
};
