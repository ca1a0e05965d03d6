// The slider that sets the map's zoom from its thumb and follows zoom changes made elsewhere. While the thumb is
// dragged the canvas is frozen to quick draws; the release unfreezes it.
#pragma once

#include <atomic>

#include "mawt/Rectangle.h"
#include "mbase/Mutex.h"
#include "mutil/Listener.h"
#include "mwtmaplet/MapSlider.h"

class MapCanvas;

// Threads: the canvas tells the slider about every draw on its render thread; the slider then only notes the
// zoom and asks the root panel to repaint the slider's place, and the thumb moves on the UI thread when the slider
// paints.
class ZoomSlider : public MapSlider, public Listener {
public:
    // The thumb's scale for a zoom percentage: percent * 10 of THUMB_RANGE.
    static constexpr int THUMB_RANGE = 1000;

    ZoomSlider();
    // Leaves the canvas's listeners.
    ~ZoomSlider() override;
    bool instanceof(int classId) const override;
    // Slider set-up, the map context of the nearest map widget above, and the canvas's listeners.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Places the thumb for the zoom last drawn, then paints.
    void update(Graphics& g, bool force) override;
    // Canvas event 2 (a view was drawn): the thumb is to follow its zoom unless a drag holds it.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // The thumb value for a zoom percentage.
    static int thumbOf(double zoomPercent);

    // The canvas listened to.
    MapCanvas* canvas = nullptr;
    std::atomic<bool> dragging{false};
    // The thumb value waiting for the UI thread, or -1.
    std::atomic<int> pendingThumb{-1};
    // Where the slider's last paint put it in the root panel (empty before); guarded by areaLock.
    Rectangle shownArea;
    Mutex areaLock;

    ZoomSlider(const ZoomSlider&) = delete;
    ZoomSlider& operator=(const ZoomSlider&) = delete;

protected:
    int handleReport(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void endDrag() override;

private:
    // The picked index of the highest as the view's zoom, handed to the canvas through the maplet's animator.
    void zoomTo(int index, int highest);
};
