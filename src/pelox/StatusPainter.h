// The map widget that draws the status column: small boxes (imagery credit, data counter) stacked over the map at
// canvas level 30, each shown while enabled and within its display time; the map is drawn again when one runs out.
// Item owners find the painter by its registered name "StatusPainter".
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapObjectPainter.h"
#include "mbase/Mutex.h"
#include "mutil/Listener.h"
#include "mutil/TriggerClient.h"
#include "mwtmaplet/MapletComponent.h"

class MapCanvas;
class StatusItem;
class Trigger;

// Threads: items join and leave on their owners' threads, the column is painted on the canvas's render thread and
// aged on the trigger's thread; itemLock guards the list, the shared box width and the items' places. The column's
// start is a copy kept on the UI thread, so the render thread never reads the widget tree.
class StatusPainter : public MapletComponent, public Listener, public MapObjectPainter, public TriggerClient {
public:
    static constexpr int MODE_DISABLED = 0;
    static constexpr int MODE_FIXED_POS = 1;
    static constexpr int MODE_VAR_POS = 2;
    // The canvas level the column is drawn at.
    static constexpr int PAINT_LEVEL = 30;

    // Registers itself under "StatusPainter" unless another painter is registered.
    StatusPainter();
    // Leaves the trigger, the canvas and the registry; the items still listed lose their painter.
    ~StatusPainter() override;
    StatusPainter(const StatusPainter&) = delete;
    StatusPainter& operator=(const StatusPainter&) = delete;

    bool instanceof(int classId) const override;
    // The registered painter, or null.
    static StatusPainter* getInstance();

    // Map context, then the trigger and the canvas object at level 30.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Keeps the column's start in step with the widget's place.
    void setBounds(int x, int y, int w, int h) override;
    using MWTComponent::paint;

    // "MODE_DISABLED", "MODE_FIXED_POS" or "MODE_VAR_POS" in any case; anything else leaves the mode.
    void setMode(const String* text);
    void setMode(int value) { mode = value; }
    int getMode() const { return mode.load(); }

    // At the front when the item asks for it, else at the end.
    void addItem(StatusItem* item, int displayTime);
    // Without deleting it.
    void removeItem(StatusItem* item);
    // Asks the panel's map canvas to draw again.
    virtual void repaintCanvas();

    // Listener face: nothing to do.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Painter face: draws the shown items stacked from the column's start at level 30.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;
    int getInterval() override { return 1000; }
    // Marks items whose time ran out; one repaint when any did.
    void onTrigger() override;

    // The column's start in canvas pixels and its direction (upward for a widget anchored at the bottom).
    void setColumn(int x, int y, bool upward);
    int getCommonWidth();
    int itemCount();

private:
    // The widget's place on the canvas.
    void placeColumn();
    static int64_t now();

    std::atomic<int> mode{MODE_VAR_POS};
    Mutex itemLock;
    std::vector<StatusItem*> items;
    int16_t commonWidth = 0;
    std::atomic<int> columnX{0};
    std::atomic<int> columnY{0};
    std::atomic<bool> upward{false};
    bool registered = false;
    // The canvas the object was added to, and the trigger this painter is registered with.
    MapCanvas* canvas = nullptr;
    Trigger* trigger = nullptr;
    CanvasObject canvasObject;
};
