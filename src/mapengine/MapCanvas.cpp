// The map canvas: draws maps and the objects over them into an off-screen image on its own thread "MCP",
// coalesces its commands, animates view changes, and answers hit tests.
#include "mapengine/MapCanvas.h"

#include <algorithm>
#include <vector>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapObjectPainter.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "mapengine/VorlinkREPackage.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mutil/MsgPipeCommand.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int OID_MAPCANVAS = 351;
// Passed as a focus coordinate, this tells setSize() to take the middle of the canvas on that
// axis.
constexpr int NO_FOCUS = 0x7FFFFFFF;
// The scale of animation progress: animate() hands the animator the done part as a number out of
// 100000, so a quarter of the duration is 25000.
constexpr int PROGRESS_END = 100000;

// Null for a null entry, for an entry without a painter and for a painter that is no
// MapEventListener. Callers have to test the result before they use it.
MapEventListener* painterOf(MapPainterBase* entry)
{
    Object* p = entry ? entry->painter : nullptr;
    return p && p->instanceof(OID_MAPEVENTLISTENER) ? static_cast<MapEventListener*>(p) : nullptr;
}

}

MapCanvas::MapCanvas(Trigger* owner) : Thread(String(u"MCP")), owner(owner), background(200, 200, 210, 255)
{
    if (owner)
        owner->registerClient(this, true);
    if (!VorlinkREPackage::getInstance())
        Log::getLog()->log(String(u"MapCanvas: VorlinkRE Package not initialized"), LOG_ERROR);
    view = new MapTransform(this);
}

// The order matters: the canvas leaves its owner, shutdown() drops the map entries, and a thread
// that is still alive is stopped before the image and the views it works on are deleted. A command
// put back by animate() sits outside the pipe, so it is deleted here on its own.
MapCanvas::~MapCanvas()
{
    if (owner)
        owner->registerClient(this, false);
    shutdown();
    if (isAlive())
        stop();
    delete heldCommand;
    delete imageGraphics;
    delete image;
    delete view;
    delete lastView;
    delete framePool;
}

bool MapCanvas::instanceof(int classId) const
{
    return classId == OID_MAPCANVAS || classId == OID_LISTENER || Thread::instanceof(classId);
}

// Returns the index of the new entry. With a null entry nothing is added, and the result is the
// index of the last entry, or -1 when there is none.
int MapCanvas::addMap(MapPainterBase* entry)
{
    if (!entry) {
        entriesLock.lock();
        int last = mapEntries.size() - 1;
        entriesLock.unlock();
        return last;
    }
    lock.lock();
    VLKPMap* map = entry->map;
    // Only the map added while the canvas is stopped becomes firstMap and sets the map bounds.
    // Maps added after it leave both alone until shutdown() stops the canvas again.
    if (stopped) {
        firstMap = map;
        boundsLock.lock();
        mapBounds.setBounds(0, 0, map->rasterWidth, map->rasterHeight);
        boundsLock.unlock();
    }
    // Writers hold entriesLock inside the main lock, because getMapEntry() takes entriesLock alone
    // and must not meet a list that is being resized.
    entriesLock.lock();
    mapEntries.resize(mapEntries.size() + 1, entry);
    entriesLock.unlock();
    map->setListener(this, true);
    stopped = false;
    if (!view || view->scaleY == 0.0) {
        delete view;
        view = new MapTransform(this);
    }
    if (MapEventListener* painter = painterOf(entry))
        painter->setMap(map, this);
    // Read before the lock is released, so that the index returned is still that of this entry
    // when another thread adds one right after.
    int count = mapEntries.size();
    lock.unlock();
    notifyListeners(5, reinterpret_cast<MWORD>(map), 0, count, 0, 0);
    return count - 1;
}

MapPainterBase* MapCanvas::getMapEntry(int index)
{
    // Asked on other threads than the one that adds and removes the entries, also while the render thread draws.
    entriesLock.lock();
    MapPainterBase* found = stopped || index < 0 || index >= mapEntries.size() ? nullptr : mapEntries[index];
    entriesLock.unlock();
    return found;
}

// Enters one object under each of the given levels with a single id. The ids count down through
// the negative numbers, so -7 is followed by -8, and the step below -2147483648 wraps to a
// positive number, which the test catches.
void MapCanvas::addObject(CanvasObject* object, const int* levels, int count)
{
    lock.lock();
    // Wraps as a 32-bit count: below the lowest int the ids start again at -1.
    nextObjectId = ViewMath::wrapSub(nextObjectId, 1);
    if (nextObjectId > 0)
        nextObjectId = -1;
    object->id = nextObjectId;
    for (int i = 0; i < count; i++)
        objects.add(levels[i], object);
    lock.unlock();
}

// With all set, object and painter are ignored and the whole collection is emptied. Otherwise the
// object goes, and with a painter given also whatever that painter paints.
void MapCanvas::removeObjects(CanvasObject* object, bool all, MapObjectPainter* painter)
{
    lock.lock();
    if (all) {
        objects.clear();
    } else {
        objects.remove(object);
        if (painter)
            objects.removePaintedBy(painter);
    }
    lock.unlock();
}

// Shows the last finished frame without waiting for a new one. Objects of level 0 are not part of
// the image, since draw() paints objects from level 1 up, so they are painted here each time, with
// the view the image was drawn with. False when there is no frame to show.
bool MapCanvas::paint(Graphics* graphics)
{
    lock.lock();
    if (!image || stopped || drawCount == 0) {
        lock.unlock();
        return false;
    }
    graphics->drawImage(image, 0, 0, width, height, 0, 0, width, height, 255);
    paintObjects(0, lastView, graphics);
    lock.unlock();
    return true;
}

// Returns a new image of w by h pixels that belongs to the caller, or null when nothing has been
// drawn or the copy cannot be made.
Image* MapCanvas::snapshot(int w, int h)
{
    // Made before the lock is taken: the render thread waits for nothing but the copy itself.
    Image* copy = Image::createImage(w, h, 0);
    Graphics* g = copy ? copy->getGraphics(nullptr) : nullptr;
    if (!g) {
        delete copy;
        return nullptr;
    }
    lock.lock();
    if (!image || stopped || drawnWidth == 0) {
        lock.unlock();
        delete g;
        delete copy;
        return nullptr;
    }
    // The size of the last frame, not the current width and height: setSize() may have changed
    // those since, and the image itself is made larger than the frame.
    const int shownWidth = std::min(drawnWidth, image->getWidth());
    const int shownHeight = std::min(drawnHeight, image->getHeight());
    g->setColor(background);
    g->fillRect(0, 0, w, h);
    // Centres the frame. A frame 300 wide in a copy 400 wide starts at 50, with background on both
    // sides; in a copy 200 wide it starts at -50 and loses 50 pixels at each side.
    g->translate((w - shownWidth) / 2, (h - shownHeight) / 2);
    g->clipRect(0, 0, shownWidth, shownHeight);
    g->drawImage(image, 0, 0, shownWidth, shownHeight, 0, 0, shownWidth, shownHeight, 255);
    paintObjects(0, lastView, g);
    // Flushed while the lock still keeps the render thread from redrawing or replacing the image
    // that is being copied.
    g->flush();
    lock.unlock();
    delete g;
    return copy;
}

// Sizes below 5 are raised to 5. A real change ends in a new view with the old centre and zoom,
// which also queues the redraw.
void MapCanvas::setSize(int newWidth, int newHeight, int newFocusX, int newFocusY)
{
    newWidth = std::max(newWidth, 5);
    newHeight = std::max(newHeight, 5);
    if (newFocusX == NO_FOCUS)
        newFocusX = newWidth / 2;
    if (newFocusY == NO_FOCUS)
        newFocusY = newHeight / 2;
    lock.lock();
    if (newWidth == width && newHeight == height && newFocusX == focusX && newFocusY == focusY) {
        lock.unlock();
        return;
    }
    width = newWidth;
    height = newHeight;
    focusX = newFocusX;
    focusY = newFocusY;
    // The new size is kept even when there is nothing to redraw yet, and it applies to the next
    // view that is drawn.
    if (stopped || !view) {
        lock.unlock();
        return;
    }
    MapTransform* resized = view->clone();
    resized->setCenter(view->centerX, view->centerY);
    resized->setZoomPercent(view->getZoomPercent());
    // Called with the lock held, and setMapView() takes it again, so the lock has to be recursive.
    // The clone belongs to the canvas from here on.
    setMapView(resized, nullptr, nullptr);
    lock.unlock();
}

// Takes ownership of newView and deletes the view it replaces; passing the current view just
// queues a redraw. The request gets a reference for the queued command, which completeRequest()
// drops once the command is done or discarded. When nothing can be queued, the request is
// completed with -1 here and that reference is given back, so the result may be null even though a
// request was passed.
Request* MapCanvas::setMapView(MapTransform* newView, Listener* animator, Request* request)
{
    lock.lock();
    if (request)
        request->addRef();
    if (newView != view) {
        delete view;
        view = newView;
    }
    if (!stopped) {
        if (width < 5 || height < 5) {
            width = height = 50;
            focusX = focusY = 25;
        }
        // A new view restarts the wait, so that onTrigger() measures the timeout from the latest
        // view change rather than from the start of the freeze.
        if (frozen)
            freezeClock.start();
        // A closed pipe (the thread has ended) must not leave the request waiting.
        if (commands.push(CMD_REDRAW, 1, reinterpret_cast<MWORD>(request), reinterpret_cast<MWORD>(animator)) >= 0) {
            lock.unlock();
            return request;
        }
    }
    lock.unlock();
    if (!request)
        return nullptr;
    request->setProcessed(-1, nullptr);
    return request->release() ? nullptr : request;
}

// The copy belongs to the caller, so it can be read or changed without the lock.
MapTransform* MapCanvas::getMapView()
{
    lock.lock();
    MapTransform* copy = view ? view->clone() : nullptr;
    lock.unlock();
    return copy;
}

// Queues a repaint of the current view. The request is completed in every case: by run() when the
// command is done or overtaken, or here with -1 when the canvas is stopped or the pipe refuses the
// command.
void MapCanvas::repaint(Request* request)
{
    if (request)
        request->addRef();
    if (!stopped && commands.push(CMD_REPAINT, 2, reinterpret_cast<MWORD>(request), 0) >= 0)
        return;
    completeRequest(reinterpret_cast<MWORD>(request), -1);
}

// Stores the timeout and the detail at once, but the frozen flag changes only when run() reaches
// the command. The detail becomes quickPaint of the frames drawn while frozen, and a negative
// timeout turns off the periodic redraws of onTrigger().
void MapCanvas::freeze(bool on, int timeout, int detail)
{
    if (stopped)
        return;
    lock.lock();
    freezeDetail = detail;
    freezeTimeout = timeout;
    commands.push(on ? CMD_FREEZE : CMD_UNFREEZE, 1, 0, 0);
    lock.unlock();
    notifyListeners(on ? 7 : 8, 0, 0, timeout, 0, 0);
}

void MapCanvas::setPaintTrigger(Listener* trigger)
{
    // runPaintTrigger() calls the listener under this same lock, so this waits for a call in
    // progress, and the old listener is not called again afterwards.
    lock.lock();
    if (trigger && !stopped) {
        Request* request = new Request();
        request->userData[1] = reinterpret_cast<MWORD>(trigger);
        // paintTrigger holds no reference; it is a mark to compare with. A trigger that finds
        // another request here ends its loop, which is how a new trigger replaces a running one.
        paintTrigger = request;
        // The command holds the only reference; it is dropped when the command is done.
        if (commands.push(CMD_PAINT_TRIGGER, 1, reinterpret_cast<MWORD>(request), 0) < 0) {
            paintTrigger = nullptr;
            completeRequest(reinterpret_cast<MWORD>(request), -1);
        }
    } else if (!trigger && paintTrigger) {
        // Marking the request processed is what ends the loop in runPaintTrigger(), or keeps it
        // from starting if the command is still queued.
        if (!paintTrigger->isProcessed())
            paintTrigger->setProcessed(0, nullptr);
        paintTrigger = nullptr;
    }
    lock.unlock();
}

// Stops the drawing and forgets the maps, but does not end the thread; addMap() can start the
// canvas again. False means that the render thread did not answer within SHUTDOWN_WAIT_MS.
bool MapCanvas::shutdown()
{
    lock.lock();
    if (stopped) {
        lock.unlock();
        return true;
    }
    if (paintTrigger) {
        if (!paintTrigger->isProcessed())
            paintTrigger->setProcessed(0, nullptr);
        paintTrigger = nullptr;
    }
    for (int i = 0; i < mapEntries.size(); i++)
        mapEntries[i]->map->setListener(this, false);
    stopped = true;
    // The render thread itself cannot wait for its own next step. Once stopped, no step of the thread waits for
    // more than a moment, so a thread that does not come round in time is stuck.
    bool tookIn = true;
    if (isAlive() && Thread::currentThread() != this) {
        Request* done = new Request();
        // One reference goes with the command and the other stays with this method, so the request
        // outlives the wait even if the thread completes it first, and also a wait that times out.
        done->addRef();
        if (commands.push(CMD_REDRAW, 1, reinterpret_cast<MWORD>(done), 0) >= 0) {
            // The render thread needs the lock to finish its step and reach this command, so
            // waiting with the lock held would block both threads until the timeout.
            lock.unlock();
            tookIn = done->waitProcessed(SHUTDOWN_WAIT_MS);
            if (!tookIn)
                Log::getLog()->log(String(u"MapCanvas::shutdown() the render thread does not stop drawing"),
                                   LOG_ERROR);
            lock.lock();
        } else {
            done->setProcessed(-1, nullptr);
            done->release();
        }
        done->release();
    }
    entriesLock.lock();
    mapEntries.clear();
    entriesLock.unlock();
    delete lastView;
    lastView = nullptr;
    lock.unlock();
    notifyListeners(6, 0, 0, 0, 0, 0);
    return tookIn;
}

// Copies the rectangle in when set is true and out otherwise. The bounds have their own lock, so a
// caller does not have to wait for a frame that is being drawn.
void MapCanvas::accessMapBounds(bool set, Rectangle* rectangle)
{
    if (!rectangle)
        return;
    boundsLock.lock();
    if (set)
        mapBounds.setBounds(*rectangle);
    else
        rectangle->setBounds(mapBounds);
    boundsLock.unlock();
}

// The canvas listens to its maps, and an event whose first word is 0 queues a repaint that no one
// waits for.
int MapCanvas::notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD, MWORD, MWORD)
{
    if (w1 == 0)
        repaint(nullptr);
    return 0;
}

// A listener that is added while the canvas runs is told the current view at once. The view is a
// copy deleted right after the call, so the listener must not keep the pointer.
void MapCanvas::setListener(Listener* listener, bool on)
{
    ListenerSupport::setListener(listener, on);
    if (!on || !listener || stopped)
        return;
    MapTransform* current = getMapView();
    listener->notification(this, 0, reinterpret_cast<MWORD>(current), 0, 0, 0, 0);
    delete current;
}

int MapCanvas::getInterval()
{
    return 200;
}

void MapCanvas::onTrigger()
{
    lock.lock();
    // Keeps a frozen canvas from going stale: once more than freezeTimeout has passed, one redraw
    // is queued and the clock restarts, so the next one waits a full timeout again.
    if (frozen && freezeTimeout >= 0 && freezeClock.elapsed() > freezeTimeout) {
        freezeClock.start();
        commands.push(CMD_FROZEN_REDRAW, 1, 0, 0);
    }
    lock.unlock();
}

// The command follows the flag because run() waits on the pipe between commands and would not look
// at the flag until something arrives.
void MapCanvas::requestStop()
{
    Thread::requestStop();
    commands.push(CMD_STOP, MsgPipeCommand::URGENT, 0, 0);
}

// Drops the reference that the command holds. A request that was processed earlier keeps its first
// status, and a null word, from a command without a request, is ignored.
void MapCanvas::completeRequest(MWORD word, int status)
{
    Request* request = reinterpret_cast<Request*>(word);
    if (!request)
        return;
    if (!request->isProcessed())
        request->setProcessed(status, nullptr);
    request->release();
}

// The command that animate() put back comes before the pipe, which keeps the order in which the
// commands were taken.
MsgPipeCommand* MapCanvas::nextCommand()
{
    if (heldCommand) {
        MsgPipeCommand* c = heldCommand;
        heldCommand = nullptr;
        return c;
    }
    return commands.pop();
}

bool MapCanvas::commandsWaiting() const
{
    return heldCommand || commands.size() > 0;
}

void MapCanvas::announceView(MapTransform* v)
{
    // The controllers are taken under the lock too: the owner of an entry puts a new head on its chain under it.
    struct Announced {
        MapPainterBase* entry;
        Object* controller;
    };
    lock.lock();
    StdVector<Announced> entries;
    for (int i = 0; i < mapEntries.size(); i++)
        entries.resize(entries.size() + 1, Announced{mapEntries[i], mapEntries[i]->controller});
    lock.unlock();
    // The controllers are called without the lock, from the list copied above, so they may call
    // back into the canvas. Null controllers and those that are no Listener fail the cast and are
    // skipped.
    for (int i = 0; i < entries.size(); i++)
        if (Listener* controller = dynamic_cast<Listener*>(entries[i].controller))
            controller->notification(this, 27, reinterpret_cast<MWORD>(v), reinterpret_cast<MWORD>(entries[i].entry),
                                     0, 0, 0);
}

// The loop of the render thread. Each round first completes and deletes the command of the round
// before, so a step can be left with a plain continue; a break leaves the command to the code
// after the loop, which completes it with -1. Superseded views are skipped, so a burst of changes
// costs one draw of the latest view.
void MapCanvas::run()
{
    MsgPipeCommand* entry = nullptr;
    MapTransform* working = nullptr;
    // The estimated time of one frame. It is passed to animators and paint triggers, which use it
    // to look ahead, and is corrected by the frames drawn.
    int frameTime = 50;
    for (;;) {
        if (entry) {
            // The canvas must forget the trigger before completeRequest() drops its reference,
            // otherwise setPaintTrigger() or shutdown() could touch a deleted request.
            lock.lock();
            if (entry->cmd == CMD_PAINT_TRIGGER && reinterpret_cast<Request*>(entry->arg1) == paintTrigger)
                paintTrigger = nullptr;
            lock.unlock();
            if (entry->cmd != CMD_STOP)
                completeRequest(entry->arg1, 0);
            delete entry;
            entry = nullptr;
        }
        // A stop request is obeyed here only when nothing is waiting, so that commands still
        // queued get their turn first.
        if (isStopRequested() && !commandsWaiting())
            break;
        entry = nextCommand();
        if (!entry)
            break;
        // A repaint overtaken by other work is dropped; its waiter learns it at once.
        if (entry->cmd == CMD_REPAINT && commandsWaiting()) {
            completeRequest(entry->arg1, -1);
            delete entry;
            entry = nullptr;
            continue;
        }
        lock.lock();
        if (entry->cmd == CMD_STOP) {
            lock.unlock();
            break;
        }
        // A stopped canvas still takes its commands and completes them at the top of the loop. The
        // wait in shutdown() ends this way.
        if (stopped || !view) {
            lock.unlock();
            continue;
        }
        delete working;
        // A private copy, so that the drawing below does not depend on view, which setMapView()
        // may delete as soon as the lock is released.
        working = view->clone();
        if (entry->cmd == CMD_FREEZE) {
            if (!frozen)
                freezeClock.start();
            frozen = true;
            lock.unlock();
            continue;
        }
        if (entry->cmd == CMD_UNFREEZE) {
            frozen = false;
            // Brings the picture up to date after the freeze, unless a waiting command is going to
            // do that anyway.
            if (!commandsWaiting())
                commands.push(CMD_REDRAW, 1, 0, 0);
            lock.unlock();
            continue;
        }
        bool isFrozen = frozen;
        int detail = freezeDetail;
        lock.unlock();
        // A newer command will draw the newer view, so this one is skipped and its request
        // completed with 0. A paint trigger is exempt, since it would otherwise be lost without
        // having run.
        if (entry->cmd != CMD_PAINT_TRIGGER && commandsWaiting())
            continue;
        if (entry->cmd == CMD_PAINT_TRIGGER) {
            frameTime = runPaintTrigger(working, reinterpret_cast<Request*>(entry->arg1), frameTime);
            continue;
        }
        // While frozen, the controllers hear of the view only with the periodic redraws, not with
        // each change.
        if (!isFrozen || entry->cmd == CMD_FROZEN_REDRAW)
            announceView(working);
        Listener* animator = entry->cmd == CMD_REDRAW ? reinterpret_cast<Listener*>(entry->arg2) : nullptr;
        if (animator && !isFrozen)
            frameTime = animate(working, animator, frameTime);
        // Asked again because announceView() and animate() take time, and animate() may have put a
        // command back. Otherwise this draws the final view in place.
        if (!commandsWaiting()) {
            working->quickPaint = isFrozen ? detail : 0;
            // A full draw may lower the estimate but not raise it: with 50, a draw that took 120
            // leaves 50, and one that took 30 makes it 30.
            frameTime = std::min(frameTime, draw(working, false));
        }
    }
    if (entry) {
        completeRequest(entry->arg1, -1);
        delete entry;
    }
    // Whatever is still queued is never drawn: its waiters learn it now. The pipe is emptied and closed under its
    // own lock, so that every push lands either before the close (and is completed here) or after it (and is
    // refused to its caller). A paint trigger that never ran holds its request's only reference, so the canvas
    // forgets it before it goes.
    std::vector<MsgPipeCommand*> rest;
    if (heldCommand)
        rest.push_back(nextCommand());
    commands.lockAndPeek();
    while (commands.size() > 0)
        rest.push_back(commands.pop());
    commands.close();
    commands.unlock();
    for (MsgPipeCommand* command : rest) {
        lock.lock();
        if (command->cmd == CMD_PAINT_TRIGGER && reinterpret_cast<Request*>(command->arg1) == paintTrigger)
            paintTrigger = nullptr;
        lock.unlock();
        if (command->cmd != CMD_STOP)
            completeRequest(command->arg1, -1);
        delete command;
    }
    keepRunning = false;
    delete working;
}

// Plays the change from the view last drawn to working, and returns the new frame time. Nothing is
// played when there is no earlier frame, when the two views are nearly the same, or when the
// animator answers with no positive duration; run() then draws working directly.
int MapCanvas::animate(MapTransform* working, Listener* animator, int frameTime)
{
    lock.lock();
    MapTransform* from = lastView && !lastView->isSimilar(working, 2, 2) ? lastView->clone() : nullptr;
    lock.unlock();
    if (!from)
        return frameTime;
    ViewPair pair{from, working, nullptr};
    int duration = animator->notification(this, 30, reinterpret_cast<MWORD>(&pair), 0, 0, 0, 0);
    if (duration > 0) {
        Stopwatch clock;
        clock.add(-frameTime);
        // The first frame is already one frame time into the animation: with a frame time of 50
        // and a duration of 500 it starts at 10000, a tenth of the way.
        int64_t progress = (int64_t)frameTime * PROGRESS_END / duration;
        bool last = false;
        for (;;) {
            // However late a frame comes, progress is cut to PROGRESS_END, so that the end
            // position gets a frame of its own. The next round past the end leaves the loop.
            if (progress >= PROGRESS_END) {
                if (last)
                    break;
                progress = PROGRESS_END;
                last = true;
            }
            // The animator answers by storing a new view here, which this method deletes after
            // drawing it. Leaving it null ends the animation.
            pair.frame = nullptr;
            animator->notification(this, 31, reinterpret_cast<MWORD>(&pair), 0, (MWORD)progress, PROGRESS_END, 0);
            // Repaints waiting behind the frames are done by the frames; anything else ends the animation.
            bool interrupted = false;
            while (commandsWaiting()) {
                MsgPipeCommand* waiting = nextCommand();
                if (waiting && waiting->cmd == CMD_REPAINT) {
                    completeRequest(waiting->arg1, -1);
                    delete waiting;
                    continue;
                }
                // Kept for run(), which takes it next and, seeing it wait, does not draw the view
                // that it replaces.
                heldCommand = waiting;
                interrupted = true;
                break;
            }
            if (interrupted || !pair.frame) {
                delete pair.frame;
                break;
            }
            frameTime = draw(pair.frame, true);
            // Progress follows the clock and not the number of frames, so slow drawing gives fewer
            // frames and not a longer animation. The product needs 64 bits: 21475 times 100000 is
            // already above the largest int.
            progress = (int64_t)clock.elapsed() * PROGRESS_END / duration;
            delete pair.frame;
        }
    }
    delete from;
    return frameTime;
}

// Lets the listener steer the view frame by frame. It changes work and answers 1 to have it drawn,
// 2 to have it announced to the controllers, or a negative number to finish. The loop also ends
// when the trigger is replaced or processed, or when the canvas or thread stops.
int MapCanvas::runPaintTrigger(MapTransform* working, Request* trigger, int frameTime)
{
    Listener* listener = trigger ? reinterpret_cast<Listener*>(trigger->userData[1]) : nullptr;
    if (!listener)
        return frameTime;
    MapTransform* work = working->clone();
    while (!trigger->isProcessed() && !isStopRequested() && !stopped) {
        // The view as it was before the call, to see whether the listener has moved it.
        MapTransform* before = work->clone();
        lock.lock();
        // Asked again under the lock that ends or replaces the trigger: once setPaintTrigger returned, its owner
        // may free the old trigger.
        if (trigger->isProcessed() || trigger != paintTrigger) {
            lock.unlock();
            delete before;
            break;
        }
        int answer = listener->notification(this, 0, reinterpret_cast<MWORD>(working), reinterpret_cast<MWORD>(work),
                                            frameTime, 0, 0);
        lock.unlock();
        if (answer == 1) {
            // An unchanged view is not drawn again; the short sleep keeps the loop from spinning
            // until the listener moves it.
            if (before->isSimilar(work, 0, 0)) {
                Thread::sleep(5);
            } else {
                int t = draw(work, true);
                // Quick frames set the estimate in both directions, while full frames can only
                // lower it.
                frameTime = work->quickPaint ? t : std::min(frameTime, t);
            }
        } else if (answer == 2) {
            announceView(work);
        } else if (answer < 0) {
            trigger->setProcessed(0, nullptr);
        }
        delete before;
    }
    // The view that the listener ended on becomes the view of the canvas, which takes ownership of
    // work and queues a normal redraw of it.
    setMapView(work, nullptr, nullptr);
    return frameTime;
}

// Draws one frame of v into the image and returns the time it took. The lock is released around
// the notifications before and after the painting, so listeners run without it; the painting
// itself holds it together with the locks of the maps.
int MapCanvas::draw(MapTransform* v, bool fast)
{
    Stopwatch clock;
    lock.lock();
    if (stopped) {
        lock.unlock();
        return clock.elapsed();
    }
    // The image is replaced only when it is too small. The 10 spare pixels let a canvas of 800 by
    // 600 grow to 810 by 610 before a new image is needed.
    if (!image || image->getWidth() < width || image->getHeight() < height) {
        delete imageGraphics;
        imageGraphics = nullptr;
        delete image;
        image = Image::createImage(width + 10, height + 10, 0);
        // Tells snapshot() that the new image holds no frame yet.
        drawnWidth = 0;
        drawnHeight = 0;
    }
    if (!image) {
        lock.unlock();
        Log::getLog()->log(String(u"MapCanvas::draw() unable to create images"), LOG_ERROR);
        return clock.elapsed();
    }
    bool isFrozen = frozen;
    bool changed = !lastView || !lastView->isSimilar(v, 0, 0);
    lock.unlock();

    int bands = v->selectBand(-1);
    // Cleared before the painting. The value it has at the end goes with the copy into lastView,
    // where findObjectsAt() takes the size of its pick square from it.
    v->pickMargin = 0;
    notifyListeners(1, reinterpret_cast<MWORD>(v), 0, changed, isFrozen, fast);

    lock.lock();
    // The previous graphics hands its buffers over and is deleted by the image.
    Graphics* g = image->getGraphics(imageGraphics);
    imageGraphics = g;
    if (!g) {
        lock.unlock();
        Log::getLog()->log(String(u"MapCanvas::draw() unable to create images"), LOG_ERROR);
        return clock.elapsed();
    }
    g->setDeferredFill(true);
    g->clipRect(0, 0, width, height);
    if (!framePool)
        framePool = new ChunkAllocator(4096);
    // drawPool is set only while a frame is being painted. The pool itself is kept from frame to
    // frame and emptied at the end of each.
    drawPool = framePool;
    g->setColor(background);
    g->fillRect(0, 0, width, height);
    for (int i = 0; i < mapEntries.size(); i++)
        mapEntries[i]->map->mapLock.lock();

    // Level 0 paints the maps themselves. Each higher level paints the layers of all maps first
    // and then the objects of that level, so an object of level 2 covers layers of level 2 and is
    // covered by those of level 3.
    for (int level = 0; level <= levelCount; level++) {
        for (int i = 0; i < mapEntries.size(); i++) {
            MapPainterBase* entry = mapEntries[i];
            MapEventListener* painter = painterOf(entry);
            if (!painter)
                continue;
            if (level == 0) {
                painter->paintMap(g, v);
                continue;
            }
            v->queryLayer(entry, -1, -1);
            bool done = false;
            for (int layer = 0; layer < entry->map->layerCount && !done; layer++)
                for (int band = 0; band < bands && !done; band++) {
                    v->selectBand(band);
                    // When paintLayer() returns true, the remaining layers and bands of this map
                    // are skipped, for this level only.
                    if (v->queryLayer(entry, layer, band))
                        done = painter->paintLayer(entry->cursor, level);
                }
        }
        v->selectBand(-1);
        if (level > 0)
            paintObjects(level, v, g);
    }

    // Fills are deferred, so they are carried out here while the maps are still locked.
    g->flush();
    for (int i = 0; i < mapEntries.size(); i++)
        mapEntries[i]->map->mapLock.unlock();
    g->dispose();
    delete lastView;
    // The view that belongs to the picture in the image. paint(), snapshot() and findObjectsAt()
    // work with it and not with view, which may already be newer.
    lastView = v->clone();
    drawCount++;
    drawnWidth = width;
    drawnHeight = height;
    ChunkAllocator* pool = drawPool;
    drawPool = nullptr;
    lock.unlock();
    notifyListeners(2, reinterpret_cast<MWORD>(v), 0, changed, isFrozen, fast);
    if (Listener* told = repaintListener.load())
        told->notification(this, 25, 0, 0, 0, 0, 0);
    // Freed only after the listeners have been told, through the local pointer, because drawPool
    // was cleared under the lock.
    pool->freeAll();
    return clock.elapsed();
}

void MapCanvas::paintObjects(int level, MapTransform* v, Graphics* g)
{
    objects.visit(level, false, [&](CanvasObject* o) {
        if (o->painter)
            o->painter->paint(o, level, v, g);
        return true;
    });
}

// Reports the objects of one level that lie under the point. hits is passed on as the running
// number of the hit and grows only when the painter confirms one. False means that the callback
// answered nonzero and the search is to end.
bool MapCanvas::hitObjects(int level, int x, int y, int tolerance, Listener* callback, int& hits)
{
    return objects.visit(level, true, [&](CanvasObject* o) {
        return !(o->painter && o->painter->hitTest(o, level, lastView, x, y, tolerance) &&
                 callback->notification(this, 100, reinterpret_cast<MWORD>(o), 0, 0, 0, hits++) != 0);
    });
}

// Returns the number of hits reported, going through the picture from top to bottom, the reverse
// of draw(). The callback runs with the canvas and all maps locked, so it must not wait for the
// render thread.
int MapCanvas::findObjectsAt(int x, int y, int tolerance, Listener* callback)
{
    lock.lock();
    if (stopped || !lastView || !callback) {
        lock.unlock();
        return 0;
    }
    for (int i = 0; i < mapEntries.size(); i++)
        mapEntries[i]->map->mapLock.lock();
    int hits = 0;
    // Objects of level 0 come first because paint() puts them over the finished image.
    bool going = hitObjects(0, x, y, tolerance, callback, hits);
    // The pick square lies around the map point under (x, y).
    int side = lastView->screenToMapLength(lastView->pickMargin + 1);
    int mx = 0, my = 0;
    lastView->screenToMap(x, y, mx, my);
    // The corner is worked out in 64 bits and clamped, so a point near the edge of the int range
    // does not wrap round. With mx 1000 and side 20 the square starts at 990.
    Rectangle square(Math::clampToInt((int64_t)mx - side / 2), Math::clampToInt((int64_t)my - side / 2), side, side);
    for (int level = levelCount; level >= 0 && going; level--) {
        if (level > 0)
            going = hitObjects(level, x, y, tolerance, callback, hits);
        for (int i = mapEntries.size() - 1; i >= 0 && going; i--) {
            MapPainterBase* entry = mapEntries[i];
            MapEventListener* painter = painterOf(entry);
            if (!painter || !entry->cursor)
                continue;
            // The visible layers are asked for once, in the first round, and the flags then serve
            // the lower levels too.
            if (level == levelCount) {
                entry->fitLayerFlags(entry->map->layerCount);
                painter->getVisibleLayers(lastView, entry->layerFlags);
            }
            // Set when the painter returns true from pickObjects(); the lower layers of this map
            // are then left out on this level, while other maps and levels are still searched.
            bool over = false;
            for (int layer = entry->map->layerCount - 1; layer >= 0 && !over && going; layer--) {
                if (!entry->layerFlags[layer])
                    continue;
                entry->cursor->init(entry->map->layers[layer], &square, 1, 0);
                // Each call of pickObjects() gives the next hit from the cursor, and a null result
                // means that the layer has no more.
                for (;;) {
                    VLKObject* result = nullptr;
                    if (painter->pickObjects(entry->cursor, lastView, level, x, y, tolerance, result)) {
                        over = true;
                        break;
                    }
                    if (!result)
                        break;
                    if (callback->notification(this, 101, reinterpret_cast<MWORD>(result),
                                               reinterpret_cast<MWORD>(entry), layer, 0, hits++) != 0) {
                        going = false;
                        break;
                    }
                }
            }
        }
    }
    for (int i = 0; i < mapEntries.size(); i++)
        mapEntries[i]->map->mapLock.unlock();
    lock.unlock();
    return hits;
}
