// fuzz-libs: peloxmrc pelox mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: a command envelope (a record descriptor and one record over it, from the store stream, or the
// transport when the first byte is odd) handed to the map rendering component's processCommand, as the map service's
// client hands it in: the component made from a skin inside a map widget that stands for the panel (with children
// that "ControlComponent" may reach), its painter on a running canvas over an open map, an event handler taking the
// answers and a client taking the home view. The second bit names the envelope "MLC"; the third hands it in while the
// map is not open yet, so that it waits and the trigger replays it. A second envelope of the same bytes follows, so
// that declarations meet objects already there. Then the canvas draws every declared object, paints the top ones over
// its image, and the objects are hit-tested and tapped at points across the canvas.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzInput.h"
#include "ImageRuntime.h"
#include "mapengine/DataIO.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/StoreDataIO.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/MapletMapPainter.h"
#include "mawt/Component.h"
#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Rectangle.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/NullOutputStream.h"
#include "mbase/Properties.h"
#include "mutil/Request.h"
#include "mutil/UtilContext.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/MWTPackage.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapletComponent.h"
#include "pelox/PeloxClient.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/MRCEventHandler.h"
#include "peloxmrc/MRCFactory.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

namespace {


// The envelope read from in (null when the descriptor or the record is damaged); it owns its descriptor.
MGeneric* readEnvelope(DataIO* in, bool named)
{
    Exception* err = nullptr;
    MGenericDescriptor* descriptor = new MGenericDescriptor;
    in->beginRead(err);
    descriptor->read(in, err);
    if (err) {
        delete err;
        delete descriptor;
        return nullptr;
    }
    MGeneric* record = named ? new VLKNamedRecord(String(u"MLC"), descriptor, true) : new MGeneric(descriptor, nullptr, 0);
    record->read(in, nullptr, err);
    if (err) {
        delete err;
        delete record;
        return nullptr;
    }
    return record;
}

MGeneric* envelopeOf(const uint8_t* data, size_t size)
{
    bool named = (data[0] & 2) != 0;
    if (data[0] & 1) {
        TPIO transport(inputOf(data + 1, size - 1), new ByteArrayOutputStream(64), nullptr);
        return readEnvelope(&transport, named);
    }
    DataInputStream in(inputOf(data + 1, size - 1), true);
    StoreDataIO store(&in, nullptr);
    return readEnvelope(&store, named);
}

constexpr int WIDTH = 240;
constexpr int HEIGHT = 320;
// The longest wait for the canvas to draw: far beyond a draw of what one input declares.
constexpr int DRAW_WAIT_MS = 10000;

// The panel's skin: the component and two widgets that "ControlComponent" may show, hide or hand properties to.
const char SKIN[] = "C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1\nR_MRC=0,0,240,320\n"
                    "C_BOX=mwt,MWTComponent,#none,0,0,1\nR_BOX=10,10,40,40\n"
                    "C_TPIO=mwt,MWTComponent,#none,0,0,1\nR_TPIO=60,10,40,40\n";

// The application services of the panel: the skin above, one small image for every icon, no trigger (the test
// steps the component's trigger by hand).
class FuzzApp : public AppContext {
public:
    FuzzApp()
    {
        ByteArrayInputStream in(reinterpret_cast<const uint8_t*>(SKIN), static_cast<int>(sizeof SKIN - 1), false);
        Exception* err = nullptr;
        skin.load(&in, err);
        delete err;
        icon = new ImageResource(Image::createImage(16, 16, 0), 1, String(u"icon"));
    }
    Properties* loadProperties(const String& name, bool, bool) override
    {
        return name.equals(u"fuzz") ? &skin : nullptr;
    }
    void releaseProperties(Properties*) override {}
    ImageResource* getImage(const String&, const String*, bool, int, int, Request*) override { return icon; }
    void releaseImage(ImageResource*) override {}
    String clipboardText(const String*) override { return String(); }
    const String* getParameter(const String&, const String* defaultValue) override { return defaultValue; }
    Trigger* getTrigger() override { return nullptr; }
    Properties skin;
    ImageResource* icon = nullptr;
};

// Takes every answer and pointer event of the component.
class Answers : public MRCEventHandler {
public:
    void objectPressed(const String&) override { events++; }
    void objectReleased(const String&) override { events++; }
    void objectEntered(const String&) override { events++; }
    void objectExited(const String&) override { events++; }
    void objectDragged(const String&) override { events++; }
    void objectMoved(const String&) override { events++; }
    void viewChanged(int, int, int, int, double, bool) override { events++; }
    void commandAnswered(int, int code) override
    {
        if (code != 0 && code != 2)
            std::abort();
        events++;
    }
    int events = 0;
};

struct Runtime {
    FuzzApp app;
    MRCFactory* factory = nullptr;
    SkinRP* root = nullptr;
};

Runtime& runtime()
{
    static Runtime* r = [] {
        startImageRuntime();
        new Log(new NullOutputStream); // installs itself as the process log
        UtilContext::create();
        MWTPackage::init();
        Runtime* made = new Runtime;
        made->factory = new MRCFactory(&made->app);
        made->root = new SkinRP(&made->app);
        return made;
    }();
    return *r;
}

// Counts the objects under a point.
class Hits : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) override { return 0; }
};

// Waits (bounded) until the canvas has drawn its current view.
void drawNow(MapCanvas* canvas)
{
    Request* drawn = canvas->setMapView(canvas->getMapView(), nullptr, new Request());
    if (!drawn)
        return;
    drawn->waitProcessed(DRAW_WAIT_MS);
    drawn->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    Runtime& r = runtime();
    Rectangle bounds(0, 0, WIDTH, HEIGHT);
    MapCanvas* canvas = new MapCanvas(nullptr);
    Maplet* maplet = new Maplet(canvas, nullptr, &bounds, nullptr);
    VLKPMap* map = new VLKPMap();
    map->rasterWidth = 1 << 20;
    map->rasterHeight = 1 << 20;
    map->originX = 600;
    map->originY = 3000;
    map->scaleX = map->scaleY = 0.0005;
    bool waits = (data[0] & 4) != 0;
    map->infoRead = !waits;
    maplet->map = map;
    // The map's entry draws nothing itself; the maplet deletes it with the map.
    canvas->addMap(new MapletMapPainter(map, nullptr, nullptr, nullptr, nullptr));
    canvas->setSize(WIDTH, HEIGHT, 0x7FFFFFFF, 0x7FFFFFFF);
    canvas->start();

    // The map widget that stands for the panel: the component finds its maplet and its panel there.
    r.root->lock();
    MapletComponent* panel = new MapletComponent;
    panel->skinRP = r.root;
    panel->maplet = maplet;
    panel->panel = panel;
    String skinName(u"fuzz");
    panel->initSkin(nullptr, &skinName);
    r.root->root = panel;
    panel->setBounds(0, 0, WIDTH, HEIGHT);
    MRC* mrc = dynamic_cast<MRC*>(panel->findCreatedChild(String(u"MRC"), true));
    r.root->unlock();
    if (!mrc)
        std::abort();
    Answers answers;
    mrc->setEventHandler(&answers, true);
    PeloxClient* client = new PeloxClient(nullptr, String(u"http://127.0.0.1/none"), nullptr);
    mrc->setClient(client);

    for (int round = 0; round < 2; round++) {
        if (MGeneric* envelope = envelopeOf(data, size)) {
            r.root->lock();
            mrc->handleSkinEvent(13, panel, 0, 0, false, envelope, nullptr);
            r.root->unlock();
        }
    }
    if (waits) {
        map->infoRead = true;
        mrc->onTrigger();
    }
    drawNow(canvas);
    if (Image* image = Image::createImage(WIDTH, HEIGHT, 0)) {
        if (Graphics* g = image->getGraphics(nullptr)) {
            canvas->paint(g);
            delete g;
        }
        delete image;
    }
    Hits hits;
    for (int y = HEIGHT / 8; y < HEIGHT; y += HEIGHT / 4) {
        for (int x = WIDTH / 8; x < WIDTH; x += WIDTH / 4) {
            canvas->findObjectsAt(x, y, 5, &hits);
            maplet->pickObjects(x, y);
            Event press(static_cast<Component*>(nullptr), 0, Event::MOUSE_DOWN, x, y);
            maplet->selectObjects(&press, x, y);
        }
    }

    mrc->setEventHandler(&answers, false);
    r.root->lock();
    r.root->root = nullptr;
    r.root->focusOwner = nullptr;
    delete panel;
    r.root->unlock();
    delete maplet;
    PeloxClient::dispose(client);
    return 0;
}
