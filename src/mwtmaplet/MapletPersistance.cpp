// The widget that keeps the map view between runs.
#include "mwtmaplet/MapletPersistance.h"

#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "mawt/Container.h"
#include "mawt/Dimension.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/File.h"
#include "mbase/FileInputStream.h"
#include "mbase/FileOutputStream.h"
#include "mbase/Mutex.h"
#include "mbase/System.h"
#include "maplet/Maplet.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapViewRecord.h"
#include "mwtmaplet/MapWidgetClassIds.h"
#include "platform/fs/FileSystem.h"

namespace {

// A name from the skin that stays in the folder it is put in: no separators, no drive, not "." or "..".
bool isLeafName(const String& name)
{
    // The length test comes first because an empty leaf would make the path the folder itself.
    // Only the exact names "." and ".." are refused here, so "..x" passes.
    if (name.length() == 0 || name.equals(u".") || name.equals(u".."))
        return false;
    for (int i = 0; i < name.length(); i++) {
        MCHAR c = name.charAt(i);
        // One separator or colon anywhere is enough to refuse the name: "a/b.dat" fails at i = 1,
        // while "view.dat" runs through to the end.
        if (c == u'\\' || c == u'/' || c == u':')
            return false;
    }
    return true;
}

// The window that holds the root skin panel, or null.
Container* windowOf(SkinRP* rootPanel)
{
    return rootPanel ? rootPanel->getParent() : nullptr;
}

} // namespace

MapletPersistance::MapletPersistance() = default;

MapletPersistance::~MapletPersistance()
{
    // The trigger is set only while the widget still waits for a map, and the canvas only once it
    // listens, so each pointer also says which registration has to be undone. The canvas must
    // still exist at this point.
    if (trigger)
        trigger->registerClient(this, false);
    if (canvas)
        canvas->setListener(this, false);
}

bool MapletPersistance::instanceof(int classId) const
{
    return classId == OID_MAPLETPERSISTANCE || MapletComponent::instanceof(classId) ||
           UITriggerClient::instanceof(classId) || Listener::instanceof(classId);
}

void MapletPersistance::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    path = String();
    String* leaf = getSkinString(keyPrefix + u"PERSISTANTFILE");
    // A missing or refused name leaves the path empty, which turns both restore and save into
    // no-ops.
    if (leaf && isLeafName(*leaf)) {
        String folder;
        System::getUserDirectory(folder);
        path = File(folder, *leaf).getPath();
    }
    // The path is read again on every call, but registration is not repeated: a set trigger means
    // the wait for the map is on, a set canvas means it is over.
    if (!application || trigger || canvas)
        return;
    trigger = application->getTrigger();
    if (trigger)
        trigger->registerClient(this, true);
}

void MapletPersistance::onTrigger()
{
    MapCanvas* mapCanvas = maplet ? maplet->canvas : nullptr;
    if (!mapCanvas || !mapCanvas->getMapEntry(0))
        return;
    // The view is fetched only to learn whether the canvas has one yet; the caller owns the
    // returned object and must delete it. Until then each trigger step returns early and the next
    // one tries again.
    MapTransform* current = mapCanvas->getMapView();
    if (!current)
        return;
    delete current;
    // Restoring comes before listening, so a view drawn earlier cannot overwrite the stored record
    // before it is read. It also comes before the trigger is cleared, because restore needs the
    // trigger's client lock.
    restore();
    canvas = mapCanvas;
    canvas->setListener(this, true);
    if (trigger)
        trigger->registerClient(this, false);
    trigger = nullptr;
}

void MapletPersistance::restore()
{
    if (path.length() == 0)
        return;
    Exception* err = nullptr;
    DataInputStream in(new FileInputStream(path, err), true);
    MapViewRecord record;
    bool read = !err && record.read(in, err);
    // The error is deleted and reset so that close starts with a null pointer. A failed close is
    // ignored, since the record has already been read.
    delete err;
    err = nullptr;
    in.close(err);
    delete err;
    if (!read)
        return;
    Container* window = windowOf(skinRP);
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (window && toolkit) {
        Dimension screen(0, 0);
        toolkit->getScreenSize(screen);
        // Window and view are checked separately: a window that does not fit the screen stays
        // where it is, and the map view can still be restored.
        if (record.windowFits(screen.width, screen.height)) {
            // Moving the window runs the panel's layout, which takes the tree's locks in their own order.
            Mutex* held = trigger ? &trigger->getClientLock() : nullptr;
            if (held)
                held->unlock();
            window->setBounds(record.windowX, record.windowY, record.windowWidth, record.windowHeight);
            if (held)
                held->lock();
        }
    }
    if (!record.viewIsValid())
        return;
    MapView* view = new MapView(maplet->canvas);
    view->setCenter(record.centerX, record.centerY);
    view->setZoomPercent(record.zoomPercent);
    view->setRotationX(record.tilt, record.eyeDistance);
    view->setRotationZ(record.rotation);
    maplet->canvas->setMapView(view, nullptr, nullptr);
}

int MapletPersistance::notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD, MWORD, MWORD, MWORD)
{
    MapTransform* view = reinterpret_cast<MapTransform*>(w2);
    // Views with quickPaint above 0 are not stored, nor are events other than 1 or those without a
    // view.
    if (w1 != 1 || !view || view->quickPaint > 0)
        return 0;
    save(view);
    return 0;
}

bool MapletPersistance::save(MapTransform* view)
{
    if (path.length() == 0)
        return false;
    MapViewRecord record;
    // For any other kind of view, tilt, rotation and eye distance keep the defaults of a new
    // record.
    if (view->instanceof(OID_MAPVIEW3D)) {
        MapView* v = static_cast<MapView*>(view);
        record.tilt = v->getRotationX();
        record.rotation = v->getRotationZ();
        record.eyeDistance = v->getEyeDistance();
    }
    record.centerX = view->centerX;
    record.centerY = view->centerY;
    record.zoomPercent = view->getZoomPercent();
    if (Container* window = windowOf(skinRP)) {
        Rectangle r;
        window->getBounds(r);
        record.windowX = r.x;
        record.windowY = r.y;
        record.windowWidth = r.width;
        record.windowHeight = r.height;
    }
    // A draw cut short by a crash or a full disc must not leave half a file: the old one stays until the new one
    // is whole.
    String temporary = path + u".tmp";
    Exception* err = nullptr;
    {
        // The inner block destroys the stream before the temporary file is renamed or deleted
        // below.
        DataOutputStream out(new FileOutputStream(temporary, err), true);
        if (!err)
            record.write(out, err);
        if (!err)
            out.flush(err);
        // A failed close counts as a failed write, because data may reach the disc only then. The
        // first error is kept and a later one deleted, so exactly one is left to free.
        Exception* closing = nullptr;
        out.close(closing);
        if (!err)
            err = closing;
        else
            delete closing;
    }
    if (err) {
        delete err;
        File(temporary).deleteFile();
        return false;
    }
    if (plat::replaceFile(temporary.c_str(), path.c_str()) == 0)
        return true;
    File(temporary).deleteFile();
    return false;
}
