// The invisible map widget that brings a map panel back where the user left it: it restores the view and the
// window's bounds from a small file in the user folder once the canvas has a map, and writes the file again
// before every full draw.
#pragma once

#include "mbase/String.h"
#include "mutil/Listener.h"
#include "mutil/UITriggerClient.h"
#include "mwtmaplet/MapletComponent.h"

class MapCanvas;
class MapTransform;
class Trigger;

class MapletPersistance : public MapletComponent, public UITriggerClient, public Listener {
public:
    MapletPersistance();
    // Leaves the trigger and the canvas's listeners.
    ~MapletPersistance() override;
    bool instanceof(int classId) const override;
    // Finds the map context, the file's name (a leaf name in the user folder) and waits on the trigger.
    void initSkin(MWTComponent* parent, const String* skinName) override;

    int getInterval() override { return 500; }
    // Restores once the canvas has a map and a view, then listens to the canvas.
    void onTrigger() override;
    // Canvas event 1 (a draw is about to start): the view is written unless it is a quick draw.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // Writes view and the window's bounds to the file: to a temporary file first, renamed over the old one.
    bool save(MapTransform* view);

    // The trigger while the widget waits to restore, else null.
    Trigger* trigger = nullptr;
    // The canvas listened to after the restore, else null.
    MapCanvas* canvas = nullptr;
    // The file's whole path; empty when the skin names no usable file.
    String path;

    MapletPersistance(const MapletPersistance&) = delete;
    MapletPersistance& operator=(const MapletPersistance&) = delete;

private:
    // Reads and checks the file and hands the view to the canvas; the window takes the bounds when they fit.
    void restore();
};
