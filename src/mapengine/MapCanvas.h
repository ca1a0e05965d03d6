// The map canvas: draws maps and the objects over them into an off-screen image on its own thread "MCP",
// coalesces its commands, animates view changes, and answers hit tests.
#pragma once

#include <atomic>
#include <cstdint>

#include "mapengine/CanvasObjectList.h"
#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "mawt/Rectangle.h"
#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/Thread.h"
#include "mutil/Listener.h"
#include "mutil/ListenerSupport.h"
#include "mutil/MsgPipe.h"
#include "mutil/TriggerClient.h"
#include "pelox/stdvector"

class CanvasObject;
class ChunkAllocator;
class Graphics;
class Image;
class MapObjectPainter;
class MapPainterBase;
class MapTransform;
class MsgPipeCommand;
class Request;
class Trigger;
class VLKObject;
class VLKPMap;

// Events to the canvas's listeners (code, then five values): 0 the current view, to a listener added while
// running; 1 before and 2 after a draw (view, 0, changed, frozen, fast); 5 after addMap (map, 0, entries);
// 6 after shutdown; 7 and 8 freeze on and off (0, 0, timeout). 25 goes to repaintListener after every draw,
// 27 (view, entry) to each entry's controller before a view is drawn.
//
// Locks: lock, then each drawn map's mapLock; boundsLock last of all. Listeners are told without lock.
class MapCanvas : public Thread, public Listener, public TriggerClient, public ListenerSupport {
public:
    // The three views an animator works on: from, to, and the slot it fills with each frame's view.
    struct ViewPair {
        MapTransform* from;
        MapTransform* to;
        MapTransform* frame;
    };

    static constexpr int CMD_STOP = -1;
    static constexpr int CMD_REDRAW = 0;
    static constexpr int CMD_FROZEN_REDRAW = 1;
    static constexpr int CMD_FREEZE = 2;
    static constexpr int CMD_UNFREEZE = 3;
    static constexpr int CMD_PAINT_TRIGGER = 4;
    static constexpr int CMD_REPAINT = 5;
    static constexpr int SHUTDOWN_WAIT_MS = 5000;

    // owner: the periodic trigger the canvas's freeze clock runs on (may be null). The creator sets
    // repaintListener and then starts the thread.
    explicit MapCanvas(Trigger* owner = nullptr);
    // Unregisters from the trigger, shuts down, stops the thread, and deletes image, graphics and views.
    ~MapCanvas() override;

    bool instanceof(int classId) const override;

    // Appends entry (not owned) and answers its index; null answers the number of entries minus 1.
    int addMap(MapPainterBase* entry);
    MapPainterBase* getMapEntry(int index);
    // Gives object the next negative id and enters it at each of the count levels (level 0: drawn on top at
    // paint time).
    void addObject(CanvasObject* object, const int* levels, int count);
    // Removes every entry that is object, or whose painter is painter when one is given, or all of them.
    void removeObjects(CanvasObject* object, bool all, MapObjectPainter* painter);
    // Copies the last drawn image to graphics and paints the top objects; false when there is nothing yet.
    bool paint(Graphics* graphics);
    // A picture of what paint shows: the last finished draw with the top objects over it, w x h pixels around its
    // middle (the background beyond it), owned by the caller. Taken under the lock, which every draw holds until it
    // has finished, so it never holds a picture half drawn. Null on a stopped canvas, before the first draw into the
    // current image, and for a size no image can have.
    Image* snapshot(int w, int h);
    // Sizes below 5 become 5; a focus of 0x7FFFFFFF is the middle.
    void setSize(int width, int height, int focusX, int focusY);
    // Takes over view; request (a reference is added) completes once the view is drawn, or at once with -1
    // when the canvas is stopped. Answers request, or null when it is gone.
    Request* setMapView(MapTransform* view, Listener* animator, Request* request);
    // A copy of the current view, owned by the caller, or null.
    MapTransform* getMapView();
    // Redraws the current view; request (a reference is added) completes when it is drawn or dropped.
    void repaint(Request* request);
    void freeze(bool on, int timeout, int detail);
    // A trigger drives the view frame by frame until it answers a negative value or another one takes its place;
    // null ends the pending one. Once this returns, the trigger before is not called again.
    void setPaintTrigger(Listener* trigger);
    // Detaches every map and stops drawing; waits at most SHUTDOWN_WAIT_MS for the render thread to take it in.
    // False when it did not: the thread may still reach the entries, their maps and painters, which must then stay.
    bool shutdown();
    // Reads mapBounds into rectangle, or sets it from rectangle when set is true (nothing for a null rectangle).
    // Under boundsLock alone: the views read it, also on the render thread while it builds animation frames.
    void accessMapBounds(bool set, Rectangle* rectangle);
    // Reports the objects under the screen point (x, y) to callback (codes 100 and 101); answers the number of
    // hits reported.
    int findObjectsAt(int x, int y, int tolerance, Listener* callback);

    // Map listener: a layer update repaints.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // Tells a listener added while the canvas runs the current view at once.
    void setListener(Listener* listener, bool on) override;
    int getInterval() override;
    void onTrigger() override;
    void requestStop() override;
    void run() override;

    // Number of completed draws.
    int64_t getDrawCount() const { return drawCount.load(); }

    Mutex lock;
    Trigger* owner;
    // Told after every draw; atomic because a panel may swap it while the render thread runs.
    std::atomic<Listener*> repaintListener{nullptr};
    // Read without the lock by the views that measure themselves against the canvas (also by animators building
    // frames on the render thread); set under it.
    std::atomic<int> width{5};
    std::atomic<int> height{5};
    std::atomic<int> focusX{0};
    std::atomic<int> focusY{0};
    // Screen pixels per map unit at the largest zoom that the views allow.
    double maxScale = 300.0;
    Color background;
    // Lent to the polyline strokers and the label placement during a draw.
    PointBuffer strokeBuffer;
    PointBuffer workBuffer;
    // Per-draw memory of the painters; set only during a draw.
    ChunkAllocator* drawPool = nullptr;
    std::atomic<int64_t> drawCount{0};
    int levelCount = 32;
    VLKPMap* firstMap = nullptr;
    // Not owned: their creator deletes them. Changed under lock and entriesLock; the render thread reads them under
    // lock, getMapEntry under entriesLock alone, so that no reader on another thread waits for a draw.
    StdVector<MapPainterBase*> mapEntries;
    Mutex entriesLock;
    // The objects drawn at each level; those of level 0 are painted over the image at paint time.
    CanvasObjectList objects;
    int nextObjectId = 0;
    Image* image = nullptr;
    Graphics* imageGraphics = nullptr;
    // The size of the last finished draw in image; 0 while image holds none.
    int drawnWidth = 0;
    int drawnHeight = 0;
    MsgPipe commands;
    // Its four fields are the minimum x, minimum y, maximum x and maximum y in map units. Read and set under
    // boundsLock, which is taken last and holds no other lock.
    Rectangle mapBounds;
    Mutex boundsLock;
    MapTransform* view = nullptr;
    MapTransform* lastView = nullptr;
    bool frozen = false;
    Stopwatch freezeClock;
    int freezeDetail = 0;
    int freezeTimeout = -1;
    Request* paintTrigger = nullptr;
    std::atomic<bool> stopped{true};

    MapCanvas(const MapCanvas&) = delete;
    MapCanvas& operator=(const MapCanvas&) = delete;

private:
    // Marks the request of a finished command processed with status and drops the command's reference.
    static void completeRequest(MWORD request, int status);
    // Draws view into the image; answers the time it took in ms.
    int draw(MapTransform* view, bool fast);
    // Tells every entry's controller that view is about to be drawn.
    void announceView(MapTransform* view);
    // Runs an animated change from the last drawn view to working; answers the last frame time.
    int animate(MapTransform* working, Listener* animator, int frameTime);
    // Runs the paint-trigger loop on a copy of working.
    int runPaintTrigger(MapTransform* working, Request* trigger, int frameTime);
    // The next command: one taken out of the pipe during an animation first, else a blocking pop.
    MsgPipeCommand* nextCommand();
    // Waiting commands, counting one held back.
    bool commandsWaiting() const;
    // Paints one level's canvas objects in the order they were entered.
    void paintObjects(int level, MapTransform* view, Graphics* graphics);
    // Hit tests one level's canvas objects from the last entered to the first; false once the callback ends the search.
    bool hitObjects(int level, int x, int y, int tolerance, Listener* callback, int& hits);

    MsgPipeCommand* heldCommand = nullptr;
    // Lent as drawPool; emptied after each draw but keeping the chunks that draw used, so that the next draw does
    // not ask the C library (and the kernel, on the render thread's own heap) for them again.
    ChunkAllocator* framePool = nullptr;
};
