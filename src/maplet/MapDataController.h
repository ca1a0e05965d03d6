// Decides which areas of an open map to ask the map service for, and trims the map's memory beyond its limits.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mutil/Listener.h"

class MapAreaRequest;
class MapCanvas;
class MapPainterBase;
class MapTransform;
class Request;
class SessionHolder;
class VLKPMap;

// The controller of a map's entry on the canvas (the entry owns it). Before each draw the canvas tells it the
// view (event 27, on the render thread); it then trims the map and asks for the view's areas, one request per
// band of the view. Event 6 (canvas shut down) forgets the requested view.
//
// Locks: lock, then the session holder's lock, then the map's mapLock. Waits for answers hold no lock.
class MapDataController : public Object, public Listener {
public:
    static constexpr int SIMILAR_PERCENT = 5;
    // Pool bytes from which a low-memory check may trim everything.
    static constexpr int64_t FORCE_MINIMUM = 50001;
    // The longest a synchronous draw waits for the service's answer, unless set otherwise.
    static constexpr int DEFAULT_ANSWER_WAIT = 20000;
    static constexpr int WAIT_STEP_MS = 10;

    // highMark: pool bytes from which trimming starts; lowMark: cache bytes to trim down to; memoryLimit:
    // available memory below which everything is trimmed (0: no check). A negative mark sets no limit (the
    // overview's controller of the main map passes -1 for all). session is not owned.
    MapDataController(SessionHolder* session, int64_t highMark, int64_t lowMark, int64_t memoryLimit);
    ~MapDataController() override;

    bool instanceof(int classId) const override;
    int notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                     MWORD w6) override;

    // Releases the least used layers at the service when the map's pool is too large; true when layers were
    // chosen.
    virtual bool trimCache(VLKPMap* map);
    // mode < 0: no requests; bit 0: draws wait for the answers. With repaint the next view is requested anew.
    // Answers the previous mode.
    virtual int setMode(int mode, bool repaint);
    // Sends area with request (may be null), or completes request with -1 when there is no usable session.
    virtual void sendAreaRequest(MapAreaRequest* area, Request* request);
    // Asks for the areas of view unless the last request covers it (force: always). request, when given,
    // completes when the view's requests are done, or with -1 when nothing is requested.
    virtual void scheduleRequests(MapTransform* view, bool force, Request* request);
    // The next view is requested even when it is like the last one.
    virtual void forgetView();

    int getMode();
    // Replace the marks of the constructor; the data threads read them at any time.
    void setHighMark(int64_t bytes) { highMark = bytes; }
    void setLowMark(int64_t bytes) { lowMark = bytes; }
    void setMemoryLimit(int64_t bytes) { memoryLimit = bytes; }
    int64_t getHighMark() const { return highMark; }
    int64_t getLowMark() const { return lowMark; }
    int64_t getMemoryLimit() const { return memoryLimit; }

    // Milliseconds a wait for the service's answer may take (negative: no limit); the render thread waits, so
    // a silent service must not stop drawing. The render thread's wait ends when its canvas stops.
    int answerWait = DEFAULT_ANSWER_WAIT;

    MapDataController(const MapDataController&) = delete;
    MapDataController& operator=(const MapDataController&) = delete;

protected:
    // Available physical memory in bytes; 0 when unknown.
    virtual int64_t availableMemory();
    // Whether memory is so short that a pool of used bytes is trimmed completely.
    bool memoryIsShort(int64_t used);
    // Marks in flags (one byte per layer) the layers with the smallest non-negative benchmarks, subtracting
    // each one's bytes from amount, until amount <= target. Answers the number of layers chosen; logs when no
    // layer is left before that.
    int chooseLayers(const double* benchmarks, const int64_t* bytes, int layerCount, int64_t amount,
                     int64_t target, unsigned char* flags);
    // Completes request (when given) with status.
    static void complete(Request* request, int status);
    // Waits at most answerWait for answer, and no longer once drawing (the canvas whose render thread waits, or
    // null) stops.
    void waitForAnswer(Request* answer, MapCanvas* drawing);

    Mutex lock;
    SessionHolder* session;
    MapCanvas* canvas = nullptr;
    std::atomic<int64_t> highMark;
    std::atomic<int64_t> lowMark;
    std::atomic<int64_t> memoryLimit;
    MapPainterBase* entry = nullptr;
    int similarPercent = SIMILAR_PERCENT;
    int mode = 0;
    MapTransform* requestedView = nullptr;
};
