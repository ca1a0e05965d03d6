// M3DRouteControl: background generation of the flight and its playback on the map view.
#include "peloxmc/M3DRouteControl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapPaintContext.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapDataController.h"
#include "maplet/ViewAnimator.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/Maplet.h"
#include "mapplication/M3DFactory.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "mbase/Double.h"
#include "mbase/Log.h"
#include "mbase/Runnable.h"
#include "mbase/Thread.h"
#include "mbase/Hashtable.h"
#include "mbase/Integer.h"
#include "mutil/Listener.h"
#include "mutil/MImageLib.h"
#include "mutil/Request.h"
#include "mutil/Trigger.h"
#include "mwt/Button.h"
#include "mwt/AppContext.h"
#include "mwt/Slider.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmc/RouteAnimation.h"
#include "peloxmc/RouteObjectFlightPath.h"
#include "peloxmc/SimpleRouteFlightPath.h"
#include "peloxmc/TableFlightPath.h"
#include "platform/os/Clock.h"

namespace {

void logError(const char* text) { Log::getLog()->log(String(text), 4); }

// Generations whose end may still be posted, by key: the posted call-back finds its control only while the
// control still waits for that very generation. Controls by their own key, for the canvas's answers.
std::mutex liveLock;
// Both maps and lastKey are guarded by liveLock. Generations and controls draw their keys from the
// same counter, so a key of one kind does not turn up in the other map.
std::unordered_map<intptr_t, M3DRouteControl*> live;
std::unordered_map<intptr_t, M3DRouteControl*> liveControls;
intptr_t lastKey = 0;

// The children that setControlsEnabled switches together. AUDIO is not among them and keeps the
// state initSkin gave it.
const MCHAR* const CONTROLS[] = {u"SLIDER", u"3DMODE", u"START", u"FORWARD", u"BACK", u"STOP", u"BEGIN"};
// Children created when the skin has them; for those of the second group a plain button stands in otherwise.
const MCHAR* const CHILDREN[] = {u"SLIDER", u"START", u"FORWARD", u"BACK", u"STOP", u"BEGIN", u"AUDIO", u"3DMODE"};

// Every frame's look-ahead for the data pre-load, and the distance between two pre-loads.
constexpr int LOOK_AHEAD = 60;
// Compared with the distance in frames between the new look-ahead place and the last one,
// whichever way the flight runs.
constexpr int PRELOAD_DISTANCE = 30;

// A map of its own with the open map's raster geometry, which is all the generator measures with: the panel closes
// and frees its map (another map opened, the panel going) whether or not a flight is being generated. Null without
// an open map.
VLKPMap* copyGeometry(Maplet* maplet)
{
    // The map is read under the maplet's lock and the copy belongs to the caller. The generation
    // deletes it, so the generator thread needs no lock while it measures.
    if (!maplet) return nullptr;
    maplet->lock.lock();
    const VLKPMap* open = maplet->map;
    VLKPMap* copy = open ? VLKPMap::create() : nullptr;
    if (copy) {
        copy->rasterWidth = open->rasterWidth;
        copy->rasterHeight = open->rasterHeight;
        copy->originX = open->originX;
        copy->originY = open->originY;
        copy->scaleX = open->scaleX;
        copy->scaleY = open->scaleY;
    }
    maplet->lock.unlock();
    return copy;
}

}  // namespace

// One generation: the path and the map geometry (both owned) and the animation it yields; touches nothing of the
// control, its widgets or the panel's map.
class M3DRouteControl::Generation : public Runnable {
public:
    // Takes over path and map, which the destructor deletes unless generationEnded has taken the
    // path out first.
    Generation(RouteFlightPath* path, VLKPMap* map, intptr_t key) : path(path), map(map), key(key) {}
    ~Generation() override
    {
        delete animation;
        delete path;
        delete map;
    }
    void run() override
    {
        // The result is stored before the call-back is posted, so the UI thread finds it complete.
        // It may be null, which generationEnded handles.
        animation = path->createAnimation(map);
        // The ready step belongs to the UI thread.
        if (Toolkit* toolkit = Toolkit::getDefaultToolkit())
            toolkit->invokeLater(nullptr, &M3DRouteControl::onGenerated, key);
        // The control left this generation to end on its own: the last of the two to get here frees it.
        if (ended.exchange(true)) delete this;
    }
    // UI thread: the path stops its generation at the next step.
    void requestStop()
    {
        // path is null once generationEnded has taken it over; dropGeneration still comes through
        // here afterwards.
        if (path) path->requestStop();
    }

    // Generator thread: a new percentage is kept and its display posted.
    void reportProgress(int percent)
    {
        // Stored before the post, so the call-back reads this percentage or a later one. When
        // several posts read the same value, setProgress ignores the repeats.
        progress = percent;
        if (Toolkit* toolkit = Toolkit::getDefaultToolkit())
            toolkit->invokeLater(nullptr, &M3DRouteControl::onProgress, key);
    }

    RouteFlightPath* path;
    VLKPMap* map;
    const intptr_t key;
    std::atomic<int> progress{0};
    // Set by whichever comes first: the end of run, or the control leaving the generation.
    std::atomic<bool> ended{false};
    // Written by the generator before it posts; read on the UI thread after the thread has ended.
    RouteAnimation* animation = nullptr;
};

// The canvas's answer to a view of the flight, on the render thread (or at once when the canvas is stopped): the
// request is released and the control, found by its key on the UI thread, goes on.
class M3DRouteControl::ViewApplied : public Listener {
public:
    int notification(ListenerSupport* source, MWORD, MWORD code, MWORD, MWORD, MWORD, MWORD key) override
    {
        // Notifications with other codes are ignored. For a view request the listener detaches
        // itself before it lets go of the request, which must not be touched after that.
        if (code != VIEW_REQUEST) return 0;
        if (auto* request = dynamic_cast<Request*>(source)) {
            request->setListener(this, false);
            request->release();
        }
        if (Toolkit* toolkit = Toolkit::getDefaultToolkit())
            toolkit->invokeLater(nullptr, &M3DRouteControl::onViewApplied, key);
        return 0;
    }
};

// The listener is made on the first call and is not deleted, so an answer that arrives after its
// control has gone still finds a listener. The key then leads to no control and the answer is
// dropped.
Listener* M3DRouteControl::viewListener()
{
    // One for all controls: it keeps nothing of theirs.
    static auto* listener = new ViewApplied;
    return listener;
}

// The control enters liveControls under its own key, which travels with view requests in place of
// a pointer.
M3DRouteControl::M3DRouteControl()
{
    std::lock_guard<std::mutex> held(liveLock);
    controlKey = ++lastKey;
    liveControls[controlKey] = this;
}

// The order matters. The key goes first, so a posted answer no longer finds the control; then the
// trigger and the generator thread let go of it. The indicator leaves the canvas before it is
// deleted, and the animation goes before the path it may read.
M3DRouteControl::~M3DRouteControl()
{
    {
        std::lock_guard<std::mutex> held(liveLock);
        liveControls.erase(controlKey);
    }
    registerTrigger(false);
    dropGeneration();
    // The render thread draws the indicator under the canvas lock: once the object is off the canvas it is done.
    if (indicatorObject && maplet && maplet->canvas) maplet->canvas->removeObjects(indicatorObject, false, nullptr);
    delete indicatorObject;
    for (MWTComponent* b : standIns)
        delete b;
    delete graphImage;
    delete animation;
    delete flightPath;
    delete route;
}

// Besides being a widget, the control answers as a trigger client, for its playback steps, and as
// a map object painter, since it draws indicatorObject itself.
bool M3DRouteControl::instanceof(int classId) const
{
    return classId == OID_M3DROUTECONTROL || classId == OID_UITRIGGERCLIENT || classId == OID_MAPOBJECTPAINTER ||
           MapletComponent::instanceof(classId);
}

void M3DRouteControl::installMaker()
{
    M3DFactory::routeControlMaker = []() -> Object* { return new M3DRouteControl; };
}

// Finds the children, reads the skin's settings and, as the last step, puts the indicator on the
// canvas. The tests for an existing indicator and marker keep a second call from making or
// detaching them again.
void M3DRouteControl::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    for (const MCHAR* name : CHILDREN) {
        MWTComponent* b = findOptionalChild(String(name));
        const bool standIn = !String(name).equals(u"SLIDER") && !String(name).equals(u"3DMODE");
        if (!b && standIn) {
            // Outside the widget tree: it only keeps the state the flight gives it.
            auto* plain = new Button;
            plain->setName(String(name));
            standIns.push_back(plain);
            b = plain;
        }
        if (!b) continue;
        if (String(name).equals(u"SLIDER")) trackSlider = b;
        // Everything but 3DMODE starts disabled; generationEnded enables the playback controls
        // once there is a flight to play.
        b->setDisabled(!String(name).equals(u"3DMODE"));
        b->listener = this;
    }
    if (!indicatorObject && maplet && maplet->canvas) {
        indicatorObject = new CanvasObject;
        indicatorObject->painter = this;
    }
    if (!marker) {
        marker = findOptionalChild(String(u"MARKER"));
        // Still among the created children, which go with the control; out of the layout, it keeps its own size.
        if (marker) {
            // From here on the marker is placed by placeMarker and drawn by paint, since the
            // widget tree no longer does either.
            removeChild(marker);
            marker->bounds.set(marker->home.x, marker->home.y, marker->home.width, marker->home.height);
        }
    }
    if (Color* c = getSkinColor(keyPrefix + u"BACKGROUNDCOL")) backgroundColour = *c;
    if (Color* c = getSkinColor(keyPrefix + u"DISPLAYCOL")) displayColour = *c;
    if (Rectangle* r = getSkinRect(keyPrefix + u"DISPLAY")) {
        hasDisplay = true;
        display = *r;
    }
    setButtonSelected(u"3DMODE", mode3D);
    const int id = getSkinInt(keyPrefix + u"POS_INDICATOR_SYMBOL_ID");
    symbolId = id == NO_INT ? 0 : id;
    const String* path = getSkinString(keyPrefix + u"POS_INDICATOR_IMG_URL");
    hasSymbolPath = path != nullptr;
    symbolPath = path ? *path : String();
    indicatorFont = getSkinFont(keyPrefix + u"POS_INDICATOR");
    indicatorSmallFont = getSkinFont(keyPrefix + u"POS_INDICATOR_SMALL");
    // The mere presence of NOGRAPH turns the graph off, whatever its text. STOP_NORESETS_VIEW
    // below works the same way.
    graphOn = getSkinString(keyPrefix + u"NOGRAPH") == nullptr;
    stopResetsView = getSkinString(keyPrefix + u"STOP_NORESETS_VIEW") == nullptr;
    const String* remaining = getSkinString(keyPrefix + u"T_REMAINING");
    remainingText = remaining ? *remaining : String();
    // Last: from here on the render thread reads what was set above.
    if (indicatorObject && !indicatorAdded) {
        // The object is registered for the one pass in which paint draws it; calls for other
        // levels return at once there.
        const int pass = INDICATOR_PASS;
        maplet->canvas->addObject(indicatorObject, &pass, 1);
        indicatorAdded = true;
    }
}

MWTComponent* M3DRouteControl::button(const MCHAR* name)
{
    if (MWTComponent* b = findCreatedChild(String(name), false)) return b;
    for (MWTComponent* b : standIns)
        if (b->getName() && b->getName()->equals(name)) return b;
    return nullptr;
}

void M3DRouteControl::setButtonSelected(const MCHAR* name, bool on) { setButtonSelected(button(name), on); }

void M3DRouteControl::setButtonSelected(MWTComponent* b, bool on)
{
    if (!b) return;
    if (on)
        b->flags |= SELECTED;
    else
        b->flags &= ~SELECTED;
    b->repaint();
}

void M3DRouteControl::setControlsEnabled(bool on)
{
    for (const MCHAR* name : CONTROLS)
        if (MWTComponent* b = button(name)) b->setDisabled(!on);
    repaint();
}

// Generation.

RouteFlightPath* M3DRouteControl::pathFor(const PELOXRouteObject* routeObject, int segmentCount,
                                          std::vector<String>* texts)
{
    // A MyRouteObject is asked for its segment count through its method, while other route objects
    // give it in their field.
    const auto* mine = dynamic_cast<const MyRouteObject*>(routeObject);
    const int segments = mine ? mine->getSegmentCount() : routeObject->segmentCount;
    // Bare points without segments have no road types: the simple flight flies them.
    if (segments == 0)
        return new SimpleRouteFlightPath(routeObject->xs, routeObject->ys,
                                         routeObject->xs ? routeObject->pointCount : 0);
    // The three text tables are moved out of the caller's array, so the caller must not read them
    // afterwards. A null texts leaves the path without a table.
    auto* path = new RouteObjectFlightPath(routeObject);
    if (texts) path->setTextTable(segmentCount, std::move(texts[0]), std::move(texts[1]), std::move(texts[2]));
    // A skin's flight speed in percent; none (or 0) keeps the road types' own speeds.
    const String* speed = getSkinString(keyPrefix + u"FLIGHT_SPEED");
    // Leading digits count and reading stops at the first other character: "150%" gives 150 and
    // "fast" gives 0, which leaves the speeds alone. The bound of 100000 ends the loop before the
    // number can overflow.
    int percent = 0;
    for (int i = 0; speed && i < speed->length() && speed->charAt(i) >= u'0' && speed->charAt(i) <= u'9' && percent < 100000; ++i)
        percent = percent * 10 + (speed->charAt(i) - u'0');
    if (percent > 0) path->settings.scale(percent);
    return path;
}

void M3DRouteControl::generate(MyRouteObject* newRoute, int segmentCount, std::vector<String> texts1,
                               std::vector<String> texts2, std::vector<String> texts3)
{
    // Stopping comes first because stop acts only on a flight that is ready, and startGeneration
    // clears that flag.
    stop(true);
    // The control owns the route it is given. Passing the same object again keeps it, a different
    // one replaces and deletes the old one, and null deletes the old one and starts nothing.
    if (newRoute != route) {
        delete route;
        route = newRoute;
    }
    if (!route) return;
    std::vector<String> texts[] = {std::move(texts1), std::move(texts2), std::move(texts3)};
    startGeneration(pathFor(route, segmentCount, texts));
}

void M3DRouteControl::generateFromPoints(const std::vector<int>& xs, const std::vector<int>& ys,
                                         const std::vector<std::pair<int, double>>& speeds,
                                         const std::vector<std::pair<int, int>>& heights)
{
    // The shorter of the two arrays decides the number of points, so no coordinate is read past an
    // end.
    const int n = static_cast<int>(std::min(xs.size(), ys.size()));
    auto* path = new TableFlightPath(xs.data(), ys.data(), n);
    path->setSpeedTable(speeds);
    // Without a height table the whole flight uses the single entry (0, 2000), that is, height
    // 2000 from the first point on.
    path->setHeightTable(heights.empty() ? std::vector<std::pair<int, int>>{{0, 2000}} : heights);
    startGeneration(path);
}

namespace {

// (first index, value) wherever the value differs from the one before.
template <class T> std::vector<std::pair<int, T>> changes(const std::vector<T>& values, size_t count)
{
    // The values 50, 50, 80, 80, 50 become (0, 50), (2, 80), (4, 50). Values beyond count are
    // ignored, and an empty input gives an empty table.
    std::vector<std::pair<int, T>> out;
    for (size_t i = 0; i < std::min(values.size(), count); ++i)
        if (out.empty() || out.back().second != values[i]) out.emplace_back(static_cast<int>(i), values[i]);
    return out;
}

}  // namespace

void M3DRouteControl::generateFromPointsWithClasses(const std::vector<int>& xs, const std::vector<int>& ys,
                                                    const std::vector<int>& heights, const std::vector<double>& speeds)
{
    // Turns one height and one speed per point into the change tables that generateFromPoints
    // expects. Entries past the last usable point are cut off.
    const size_t n = std::min(xs.size(), ys.size());
    std::vector<std::pair<int, int>> heightTable = changes(heights, n);
    if (heightTable.empty()) heightTable.emplace_back(0, 2000);
    generateFromPoints(xs, ys, changes(speeds, n), heightTable);
}

void M3DRouteControl::setVisible(bool visible)
{
    MapletComponent::setVisible(visible);
    repaint();
}

void M3DRouteControl::startGeneration(RouteFlightPath* path)
{
    // The path belongs to this method from the call on, so a refusal has to delete it.
    if (!enabled) {
        logError("M3DRouteControl wasn't enabled before call generateAnimation");
        delete path;
        return;
    }
    // The old generator is ended before anything of the new flight is set. Clearing ready then
    // makes step, stop and the slider leave the old animation alone until generationEnded sets it
    // again.
    dropGeneration();
    ready = false;
    // The display shows the generation instead of the last flight's graph.
    delete graphImage;
    graphImage = nullptr;
    repaint();
    hasRouteBounds = path->getPointCount() > 0;
    // The box is kept as smallest x, smallest y, largest x, largest y, and the first point fills
    // all four. The points (3, 9) and (7, 2) give 3, 2, 7, 9.
    for (int i = 0; i < path->getPointCount(); ++i) {
        routeBounds[0] = i == 0 ? path->xs[i] : std::min(routeBounds[0], path->xs[i]);
        routeBounds[1] = i == 0 ? path->ys[i] : std::min(routeBounds[1], path->ys[i]);
        routeBounds[2] = i == 0 ? path->xs[i] : std::max(routeBounds[2], path->xs[i]);
        routeBounds[3] = i == 0 ? path->ys[i] : std::max(routeBounds[3], path->ys[i]);
    }
    intptr_t key;
    {
        // The key is registered before the thread starts, so even a generation that ends at once
        // finds its control.
        std::lock_guard<std::mutex> held(liveLock);
        key = ++lastKey;
        live[key] = this;
    }
    generator = new Generation(path, copyGeometry(maplet), key);
    // The call-back captures the job and not the control: a generation left to end on its own may
    // outlive the control, but its job stays until run has ended.
    if (auto* routePath = dynamic_cast<RouteObjectFlightPath*>(path)) {
        Generation* job = generator;
        routePath->progress = [job](int percent) { job->reportProgress(percent); };
    }
    progress = 0.0;
    generatorThread = new Thread(generator, String(u"3DRouteGenerator"));
    generatorThread->start();
}

void M3DRouteControl::dropGeneration()
{
    // Ends the current generation, if there is one, and frees it with its thread. The caller waits
    // up to about GENERATION_STOP_MS, and afterwards pointers to the generation are invalid.
    if (!generator) return;
    {
        // With the key gone first, call-backs that are already posted find nothing, even when the
        // thread runs on.
        std::lock_guard<std::mutex> held(liveLock);
        live.erase(generator->key);
    }
    // The request lets the path end at its next step. The thread is then polled every 10
    // milliseconds.
    generator->requestStop();
    bool ended = false;
    for (int waited = 0; !(ended = generatorThread->join(0)) && waited < GENERATION_STOP_MS; waited += 10)
        Thread::sleep(10);
    if (!ended && generatorThread->leave()) {
        logError("M3DRouteControl: the route generator did not end; it is left to end on its own");
        // Both sides set ended, and the one that finds it already set deletes the object. If run
        // came first the exchange answers true here and this side deletes; otherwise run does so
        // when it finishes.
        if (generator->ended.exchange(true)) delete generator;
    } else {
        delete generator;
    }
    delete generatorThread;
    generatorThread = nullptr;
    generator = nullptr;
}

void M3DRouteControl::onGenerated(intptr_t key)
{
    M3DRouteControl* control;
    {
        // The lock covers the lookup alone. generationEnded calls dropGeneration, which takes
        // liveLock again, and a std::mutex already held by the same thread would lock up.
        std::lock_guard<std::mutex> held(liveLock);
        auto it = live.find(key);
        if (it == live.end()) return;
        control = it->second;
    }
    // Controls are made and deleted on the UI thread, where this runs: a control found here is alive.
    if (control->generator && control->generator->key == key) control->generationEnded(control->generator);
}

void M3DRouteControl::onProgress(intptr_t key)
{
    M3DRouteControl* control;
    {
        // As in onGenerated, the key is resolved under the lock and checked against the current
        // generator, so the percentage of an earlier generation does not reach the display.
        std::lock_guard<std::mutex> held(liveLock);
        auto it = live.find(key);
        if (it == live.end()) return;
        control = it->second;
    }
    if (control->generator && control->generator->key == key) control->setProgress(control->generator->progress.load());
}

void M3DRouteControl::setProgress(double value)
{
    // Skips the repaint when several posted call-backs deliver the same percentage.
    if (value == progress) return;
    progress = value;
    repaint();
}

void M3DRouteControl::generationEnded(Generation* ended)
{
    RouteAnimation* result = ended->animation;
    RouteFlightPath* resultPath = ended->path;
    // Both pointers are taken out before dropGeneration, which deletes the generation and whatever
    // it still owns. After that call ended must not be used.
    ended->animation = nullptr;
    ended->path = nullptr;
    dropGeneration();
    // The animation may read its path (the segments' texts): the two are kept and replaced together.
    delete animation;
    delete flightPath;
    animation = result;
    flightPath = resultPath;
    // Without an animation ready stays false. As the generator is gone too, the display falls back
    // to the skin's T_NOROUTE text.
    if (!animation) {
        repaint();
        return;
    }
    setControlsEnabled(true);
    frame = 0;
    animation->resetDescription();
    buildGraph();
    // Applies the place that setPosition kept while no animation existed. A fraction of 0.25 in a
    // flight of 200 frames starts at frame 50.
    if (startFraction > 0) setFrame(static_cast<int>(frameCount() * startFraction));
    if (startWhenReady) {
        // ready has to be set before start, whose call of publishIndicator would otherwise keep
        // the indicator hidden.
        ready = true;
        startWhenReady = false;
        start(true);
        return;
    }
    repaint();
    ready = true;
}

// Playback.

int M3DRouteControl::frameCount() const { return animation ? animation->getStepCount() : 0; }

void M3DRouteControl::registerTrigger(bool on)
{
    // Registering twice does nothing, and so does leaving a trigger that was not joined, so the
    // destructor can call this without a check.
    if (on && theTrigger) return;
    Trigger* trigger = on ? (application ? application->getTrigger() : nullptr) : theTrigger.load();
    if (trigger) trigger->registerClient(this, on);
}

void M3DRouteControl::onTrigger()
{
    // busy holds the flight back from start until the canvas has applied the first view;
    // onViewApplied clears it.
    if (playing && !paused && !busy) step();
}

void M3DRouteControl::freezeCanvas(bool on, int timeout)
{
    if (maplet && maplet->canvas) maplet->canvas->freeze(on, timeout, on ? 1 : 0);
}

void M3DRouteControl::setPaused(bool on)
{
    // The clock restarts when a pause ends, so that step does not count the paused time as flight
    // time.
    if (paused && !on) stepStart = plat::tickMillis();
    paused = on;
}

void M3DRouteControl::setFrame(int n)
{
    // In a flight of 100 frames, 100 becomes 99 and -5 becomes 0. Without frames the result is 0
    // too, which is then no valid index, so code that reads the animation checks frameCount first.
    const int count = frameCount();
    frame = n >= count ? count - 1 : n;
    if (frame < 0) frame = 0;
}

void M3DRouteControl::setToolTip(const MCHAR* key)
{
    // TT_START is overwritten with the text of key, and TT_START_ORIGIN keeps the first text so
    // that it can be put back. A skin without the origin text keeps its tool tip unchanged.
    const String* origin = getSkinString(keyPrefix + u"TT_START_ORIGIN");
    if (!origin) return;
    const String* text = String(key).equals(u"TT_START_ORIGIN") ? origin : getSkinString(keyPrefix + key);
    if (text) setSkinString(keyPrefix + u"TT_START", *text);
}

void M3DRouteControl::start(bool resetAtBegin)
{
    // A flight that is already playing has nothing more than its pause cleared. A new start goes
    // on from the current frame, not necessarily from the first.
    if (!playing) {
        setButtonSelected(u"START", true);
        playing = true;
        stopped = false;
        paused = false;
        followHeight = true;
        // The view got from getMapView belongs to the caller, which either deletes it or passes it
        // on to setMapView.
        MapTransform* view = getMapView();
        // A map that is already tilted by more than 0.2 gets the flight's own tilt, applied once
        // by the next setAnimationView.
        if (mode3D && view && view->instanceof(OID_MAPVIEW3D) && static_cast<MapView*>(view)->getRotationX() > 0.2)
            tiltPending = true;
        delete view;
        setAnimationView(true);
        if (resetAtBegin && frame == 0 && animation) animation->resetDescription();
        // Set after the view request without losing its answer: the answer is posted to the UI
        // thread and cannot run before a start on that thread has returned.
        busy = true;
        registerTrigger(true);
        publishIndicator();
    }
    paused = false;
}

void M3DRouteControl::pause()
{
    // After a stop there is nothing to pause. The trigger stays registered during a pause and
    // onTrigger does nothing while playing is false, which is why resume need not register again.
    if (stopped) return;
    setButtonSelected(u"START", false);
    setToolTip(u"TT_START_ORIGIN");
    followHeight = true;
    playing = false;
    paused = true;
    freezeCanvas(false, 900);
    publishIndicator();
}

void M3DRouteControl::resume()
{
    if (stopped) return;
    setButtonSelected(u"START", true);
    paused = false;
    playing = true;
    followHeight = true;
    setToolTip(u"TT_STOP");
    setAnimationView(true);
    // The clock restarts, so the length of the pause does not turn into a jump of frames.
    stepStart = plat::tickMillis();
    publishIndicator();
}

void M3DRouteControl::stop(bool)
{
    // Unfreezing the canvas and releasing the START button happen on each call, also when no
    // flight runs. The rest needs a flight that is playing or paused and ready.
    freezeCanvas(false, 900);
    setButtonSelected(u"START", false);
    if (!(playing || paused) || !ready) return;
    registerTrigger(false);
    playing = false;
    paused = false;
    followHeight = true;
    stopped = true;
    setToolTip(u"TT_START_ORIGIN");
    // The panel leaves its 3-D view before showWholeRoute fetches the view, so the route is fitted
    // into what the panel shows by then.
    if (auto* owner = dynamic_cast<MMCPanel*>(panel)) {
        owner->setView3D(false);
        owner->updateToolbarState();
    }
    showWholeRoute();
    // The toolbar unselects its 3-D mode button.
    if (parent) parent->postUIEvent(EVENT_TILT, nullptr, 0, 0, false, nullptr, nullptr);
    // The next start begins at the first frame. With playing and paused both false, publishing
    // hides the indicator.
    frame = 0;
    publishIndicator();
}

void M3DRouteControl::showWholeRoute()
{
    // The bounds are those of the latest path handed to startGeneration; a path without points
    // leaves none and the view stays as it is.
    if (!hasRouteBounds) return;
    MapTransform* view = getMapView();
    if (!view) return;
    view->fitBounds(routeBounds[0], routeBounds[1], routeBounds[2], routeBounds[3], 50);
    setMapView(view);
}

int M3DRouteControl::smoothHeight(int n)
{
    if (!animation) return smoothedHeight;
    const int h = animation->getViewHeight(n);
    // A difference of up to 50 is taken at once, a larger one by a twentieth per call. From 1000,
    // a target of 1040 gives 1040; a target of 2000 gives 1050, then 1097. The result is kept, so
    // each call moves the height on.
    const int difference = h - smoothedHeight;
    if (difference > -51 && difference < 51)
        smoothedHeight = h;
    else
        smoothedHeight = static_cast<int>(smoothedHeight + difference * 0.05);
    return smoothedHeight;
}

void M3DRouteControl::setAnimationView(bool zoomed)
{
    if (!enabled) return;
    MapTransform* view = getMapView();
    if (!view) {
        logError("M3DRouteControl::setAnimationView called without view called.");
        return;
    }
    // frame is used as an index below, so an animation without frames has to be turned away here.
    if (!animation || frameCount() == 0) {
        logError("M3DRouteControl::setAnimationView called while rx_avg==NULL.");
        delete view;
        return;
    }
    view->setCenter(animation->cameraX[frame], animation->cameraY[frame]);
    // While the flight plays, the scale is left alone once the user has chosen a height, which
    // clears followHeight. When it is not playing, zoomed alone decides.
    const bool scaled = zoomed && (followHeight || !playing);
    if (!view->instanceof(OID_MAPVIEW3D) || !mode3D) {
        // A view shown flat uses four times the flight height as its distance: a height of 500
        // gives 2000.
        if (scaled) view->zoomToDistance(smoothedHeight * 4);
    } else {
        auto* view3D = static_cast<MapView*>(view);
        if (scaled) view->zoomToDistance(smoothedHeight);
        // The tilt is set once per start and not with each view, so a tilt changed during the
        // flight is kept.
        if (tiltPending) {
            view3D->setRotationX(tilt, -1);
            tiltPending = false;
            // The toolbar selects its 3-D mode button.
            if (tilt > 0 && parent)
                parent->postUIEvent(EVENT_TILT, this, static_cast<int>(tilt * 100), 0, false, nullptr, nullptr);
        }
        view3D->setRotationZ(animation->getHeading(frame));
    }
    if (!maplet || !maplet->canvas) {
        delete view;
        return;
    }
    // The request carries the control's key and no pointer. If the control is deleted before the
    // canvas answers, onViewApplied finds no entry and returns.
    auto* request = new Request;
    request->userData[0] = VIEW_REQUEST;
    request->userData[2] = controlKey;
    request->setListener(viewListener(), true);
    // The listener releases the request once the canvas has applied the view.
    maplet->canvas->setMapView(view, maplet->animator, request);
}

void M3DRouteControl::onViewApplied(intptr_t key)
{
    M3DRouteControl* control;
    {
        std::lock_guard<std::mutex> held(liveLock);
        auto it = liveControls.find(key);
        if (it == liveControls.end()) return;
        control = it->second;
    }
    // The canvas is frozen for the flight only once the starting view is in place. Then busy lets
    // onTrigger step, and the restarted clock leaves out the time spent waiting.
    if (control->playing) control->freezeCanvas(true, 900);
    control->busy = false;
    control->stepStart = plat::tickMillis();
}

void M3DRouteControl::preload(int stepSize)
{
    const int available = frameCount();
    // Looks 60 steps ahead in the current direction and speed, kept within the flight. From frame
    // 100 a step of 4 gives frame 340, and a step of -4 gives -140, which becomes 0.
    int ahead = frame + stepSize * LOOK_AHEAD;
    ahead = std::max(0, std::min(ahead, available - 1));
    // Nearly the same place as last time is not requested again.
    if (std::abs(ahead - lastPreloaded) < PRELOAD_DISTANCE) return;
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    MapPainterBase* entry = canvas ? canvas->getMapEntry(0) : nullptr;
    auto* controller = entry ? dynamic_cast<MapDataController*>(entry->controller) : nullptr;
    MapTransform* view = getMapView();
    if (view && controller) {
        // This view serves the request alone and is not shown; it is deleted below after
        // scheduleRequests.
        view->setCenter(animation->cameraX[ahead], animation->cameraY[ahead]);
        if (view->instanceof(OID_MAPVIEW3D)) {
            static_cast<MapView*>(view)->setRotationZ(animation->getHeading(frame));
            view->zoomToDistance(smoothedHeight);
        }
        controller->scheduleRequests(view, false, nullptr);
    }
    delete view;
    lastPreloaded = ahead;
    repaint();
}

bool M3DRouteControl::step()
{
    // One trigger tick: moves frame by the time passed, asks for map data ahead, sets the view and
    // tells the slider and the indicator. The result is false when no view was set or when the end
    // was reached.
    if (!animation || !playing || !ready) return false;
    // Direction 1 runs forward and 2 backward, each at four times the normal speed; 0 is normal
    // playback.
    const int stepSize = direction == 1 ? 4 : direction == 2 ? -4 : 1;
    const uint64_t now = plat::tickMillis();
    const int64_t elapsed = static_cast<int64_t>(now - stepStart);
    stepStart = now;
    // Time passed is turned into frames, so a late tick skips ahead and keeps the speed. Three
    // frame periods with a step of 4 give 12 frames, with a step of -4 they give -12.
    const int64_t delta = stepSize * elapsed / FRAME_PERIOD;
    // After a long gap (a stalled UI, a suspended phone) the flight goes on from where it was.
    frame += (delta > -100 && delta < 100) ? static_cast<int>(delta) : stepSize;
    const int available = frameCount();
    if (frame >= available) {
        // Running past the last frame ends the flight through stop, which shows the whole route
        // and returns to frame 0. Running backward past the start just stays at frame 0 and goes
        // on playing.
        frame = available - 1;
        stop(true);
        return false;
    }
    if (frame < 0) frame = 0;
    preload(stepSize);
    MapTransform* view = getMapView();
    if (!view) return false;
    view->setCenter(animation->cameraX[frame], animation->cameraY[frame]);
    // The flight sets the distance itself unless the marker is being dragged or the user has
    // picked a height.
    const bool scaled = !markerDragging && followHeight;
    if (mode3D && view->instanceof(OID_MAPVIEW3D)) {
        static_cast<MapView*>(view)->setRotationZ(animation->getHeading(frame));
        smoothHeight(frame);
        if (scaled) view->zoomToDistance(smoothHeight(frame));
    } else {
        if (view->instanceof(OID_MAPVIEW3D)) static_cast<MapView*>(view)->setRotationZ(0);
        if (scaled) view->zoomToDistance(smoothHeight(frame) * 4);
    }
    setMapView(view);
    // The slider hears the current frame and the number of frames, so its knob follows the flight.
    if (MWTComponent* slider = button(u"SLIDER")) slider->handleSkinEvent(900, this, frame, available, true, nullptr, nullptr);
    publishIndicator();
    return true;
}

void M3DRouteControl::applyFrame(bool withScale)
{
    // Shows the current frame after a jump by the slider, the graph or the marker. With withScale
    // it uses the frame's own height instead of the smoothed one, so the new distance is there at
    // once.
    if (!animation || frameCount() == 0) return;
    MapTransform* view = getMapView();
    if (!view) return;
    view->setCenter(animation->cameraX[frame], animation->cameraY[frame]);
    if (mode3D && view->instanceof(OID_MAPVIEW3D)) static_cast<MapView*>(view)->setRotationZ(animation->getHeading(frame));
    if (withScale) view->zoomToDistance(animation->getViewHeight(frame));
    setMapView(view);
    publishIndicator();
}

void M3DRouteControl::setPosition(int mode, double fraction)
{
    // A negative fraction leaves the place as it is. Of 200 frames, 0.25 is frame 50, and 1.0
    // gives 200, which setFrame cuts to 199.
    if (fraction >= 0) {
        if (animation)
            setFrame(static_cast<int>(frameCount() * fraction));
        else
            startFraction = fraction;
    }
    // Mode 1 starts, 2 pauses and 4 stops; other modes just set the place. A start before the
    // flight is ready is remembered for generationEnded.
    if (mode == 1) {
        if (ready)
            start(true);
        else
            startWhenReady = true;
    } else if (mode == 2) {
        pause();
    } else if (mode == 4) {
        stop(true);
    }
}

// The display.

void M3DRouteControl::buildGraph()
{
    delete graphImage;
    graphImage = nullptr;
    // Without a graph image paint still fills the display and draws the marker.
    if (!graphOn || !hasDisplay || !animation || display.width <= 0 || display.height <= 0) return;
    graphImage = Image::createImage(display.width, display.height, 0);
    Graphics* g = graphImage ? graphImage->getGraphics(nullptr) : nullptr;
    if (!g) return;
    const int w = display.width;
    const int h = display.height;
    const double span = animation->getMaxViewHeight();
    const int count = frameCount();
    g->setColor(backgroundColour);
    g->fillRect(0, 0, w, h);
    g->setColor(displayColour);
    int previous = 0;
    for (int x = 0; x < w; ++x) {
        // Each column shows one frame: with 1000 frames on 200 columns, column 50 shows frame 250.
        const int at = static_cast<int>(static_cast<double>(count) / w * x);
        const int a = animation->getViewHeight(at);
        // A height of 250 lies on the lower edge and 250 plus span on the upper one. With a span
        // of 2000 and h of 100, a height of 1250 gives y 50.
        const int y = static_cast<int>(((250 - a) / span + 1.0) * h);
        if (x == 0) {
            previous = y;
            continue;
        }
        // Each column a quarter of the way from the last one: the line stays calm over single jumps.
        const int value = (3 * y + previous) / 4;
        // With the last column at 40 and this column's y at 80, value is 70, and the next column
        // starts from there.
        g->drawLine(x - 1, previous, x, value);
        previous = value;
    }
    delete g;
}

void M3DRouteControl::placeMarker()
{
    // Places the marker across by the current frame and upward by the width of the map in view.
    // The caller has to make sure that marker and animation exist, as paint does.
    MapCanvas* canvas = maplet ? maplet->canvas : nullptr;
    double metres = 0.0;
    if (canvas) {
        // The view and the map are read under the maplet's lock, so they cannot be exchanged by a
        // holder of that lock during the measurement.
        maplet->lock.lock();
        MapTransform* view = maplet->view;
        VLKPMap* map = maplet->map ? maplet->map : view ? view->map : nullptr;
        if (view && map) {
            int x1, y1, x2, y2;
            // The measure is the distance along the middle row, from the left to the right edge of
            // the canvas. Without a canvas, view or map it stays 0 and the marker ends up at the
            // bottom.
            view->screenToMap(0, canvas->height / 2, x1, y1);
            view->screenToMap(canvas->width, canvas->height / 2, x2, y2);
            metres = map->getDistance(x1, y1, x2, y2);
        }
        maplet->lock.unlock();
    }
    const int count = frameCount();
    const double span = animation->getMaxViewHeight();
    // The product is formed in 64 bits, since width times frame may exceed an int. Frame 500 of
    // 1000 on a width of 300 gives 150.
    int x = count > 0 ? static_cast<int>(static_cast<int64_t>(display.width) * frame / count) : 0;
    // The display's height comes from the skin and the metres from the map: the place may lie beyond the int range
    // (or be no number, on a map whose coordinates overflow), and stops at its ends before the clamp below.
    int y = ViewMath::truncInt(((250 - metres) / span + 1.0) * display.height);
    // Judged before the clamp, which would hide it: the marker shows as selected while the view is
    // wider than the graph can show.
    setButtonSelected(marker, y < 0);
    const int halfW = marker->bounds.width / 2;
    const int halfH = marker->bounds.height / 2;
    // The marker's centre stays half a marker away from the edges. On a display smaller than the
    // marker the left and upper limits win.
    x = std::max(halfW, std::min(x, display.width - halfW));
    y = std::max(halfH, std::min(y, display.height - halfH));
    markerX = x;
    markerY = y;
    // The marker keeps a 16-bit place; on a display larger than that it stops at the furthest place that holds
    // rather than wrapping round off the display.
    marker->bounds.x = std::min(x - halfW, static_cast<int>(INT16_MAX));
    marker->bounds.y = std::min(y - halfH, static_cast<int>(INT16_MAX));
    marker->home.x = marker->bounds.x;
    marker->home.y = marker->bounds.y;
}

void M3DRouteControl::paint(Graphics& g)
{
    MapletComponent::paint(g);
    if (!(flags & SKIN_INITIALISED) || !hasDisplay) return;
    // The display's place comes from the skin: the translation is put back as it was rather than undone by the
    // negated place, which an int may not hold.
    int originX = 0, originY = 0;
    g.getTranslation(originX, originY);
    g.translate(display.x, display.y);
    g.setColor(backgroundColour);
    g.fillRect(0, 0, display.width, display.height);
    // Until a flight is ready the display holds a centred text alone. This branch returns early
    // and so has to put the translation back itself.
    if (!ready) {
        const String text = getDisplayText();
        if (font) g.setFont(*font);
        std::unique_ptr<FontMetrics> metrics(g.getFontMetrics());
        const int width = metrics ? metrics->stringWidth(text) : 0;
        const int ascent = metrics ? metrics->getAscent() : 0;
        g.setColor(displayColour);
        g.drawString(text, display.width / 2 - width / 2, display.height / 2 + ascent / 2);
        g.setTranslation(originX, originY);
        return;
    }
    // The clip is remembered because the clipping to the display below would otherwise also cut
    // what is painted after this widget.
    Rectangle clip;
    g.getClipBounds(clip);
    if (clipsChildren()) g.clipRect(0, 0, display.width, display.height);
    if (graphOn && graphImage) g.drawImage(graphImage, 0, 0, 256);
    if (marker && animation) {
        // Placed anew at each paint, so the marker follows both the frame and the zoom of the map.
        placeMarker();
        if (markerTouched)
            marker->flags |= PRESSED;
        else
            marker->flags &= ~PRESSED;
        g.translate(marker->bounds.x, marker->bounds.y);
        marker->paint(g);
        g.translate(-marker->bounds.x, -marker->bounds.y);
    }
    // The clip goes back before the translation: it was read with the display as origin and has to
    // be set under the same origin.
    g.setClip(clip);
    g.setTranslation(originX, originY);
}

String M3DRouteControl::getDisplayText()
{
    String text;
    if (ready) return text;
    // Neither a generation nor a flight means that there is no route. Otherwise the text is
    // T_CALCULATING with the rounded percentage, for example " (42 %)" after it.
    if (!generator && !animation) {
        if (const String* none = getSkinString(keyPrefix + u"T_NOROUTE")) text = *none;
        return text;
    }
    if (const String* calculating = getSkinString(keyPrefix + u"T_CALCULATING")) text = *calculating;
    return text.append(u" (").append(static_cast<int>(std::lround(progress))).append(u" %)");
}

int M3DRouteControl::frameAtDisplayX(int x) const
{
    // With 1000 frames on a display 200 wide starting at 10, x 60 gives frame 250. A place right
    // of the display gives a number beyond the last frame, which setFrame cuts.
    if (x <= display.x || display.width <= 0) return 0;
    return static_cast<int>(static_cast<int64_t>(frameCount()) * (x - display.x) / display.width);
}

// The position indicator.

void M3DRouteControl::setIndicatorVisible(bool on)
{
    indicatorVisible = on;
    publishIndicator();
}

void M3DRouteControl::publishIndicator()
{
    // The UI thread puts together a snapshot for the render thread, which so does not touch the
    // animation. It has to be published again after a change of frame, of the playing state or of
    // the offsets, or the map keeps showing the old one.
    IndicatorState state;
    state.shown = animation && frameCount() > 0 && indicatorVisible && (playing || paused) && ready;
    if (state.shown) {
        animation->describeStep(frame, indicatorLines[0], indicatorLines[1], indicatorLines[2]);
        state.x = animation->cameraX[frame];
        state.y = animation->cameraY[frame];
        // A flight may come without remaining distances; then the vector is empty and must not be
        // indexed.
        state.hasRemaining = !animation->remainingMetres.empty();
        if (state.hasRemaining) state.remaining = animation->remainingMetres[frame];
        state.metric = !maplet || maplet->isMetricDisplay();
        state.line1 = indicatorLines[0];
        state.line2 = indicatorLines[1];
        state.hOffset = indicatorHOffset;
        state.vOffset = indicatorVOffset;
        if (indicatorObject) {
            indicatorObject->x = state.x;
            indicatorObject->y = state.y;
        }
    }
    // The lock is taken for the copy alone, after the texts have been put together, so the render
    // thread hardly waits.
    std::lock_guard<std::mutex> held(indicatorLock);
    indicator = state;
}

void M3DRouteControl::paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics)
{
    // The canvas may ask for other passes or objects; those are not this control's to draw.
    if (level != INDICATOR_PASS || object != indicatorObject || !view || !graphics) return;
    IndicatorState state;
    {
        // The snapshot is copied so that loading the image and drawing happen without the lock.
        std::lock_guard<std::mutex> held(indicatorLock);
        if (!indicator.shown) return;
        state = indicator;
    }
    // The strip is loaded at the first paint that needs it; a load that failed is tried again at
    // the next. The tens of symbolId choose the file and the last digit the cell: 23 takes cell 3
    // of res/symPelox_2.gif.
    if (!symbolStrip && maplet) {
        const String name = hasSymbolPath ? symbolPath : String(u"res/symPelox_") + (symbolId / 10) + u".gif";
        // The name carries its extension: no suffix is added.
        const String noSuffix;
        symbolStrip = maplet->getResourceImage(name, &noSuffix, false, 0, 10);
    }
    if (!symbolStrip || symbolStrip->cellWidth <= 0) return;
    int px, py;
    view->mapToScreen(state.x, state.y, 0, px, py);
    const int cellW = symbolStrip->cellWidth;
    const int cellH = symbolStrip->cellHeight;
    // The middle of the cell lies on the route point. The texts start from the cell's lower right
    // corner, moved by the two offsets.
    symbolStrip->drawCell(symbolId % 10, graphics, px - cellW / 2, py - cellH / 2, 256);
    px += cellW / 2 + state.hOffset;
    py += cellH / 2 + state.vOffset;
    // Stays 0 without the large font, so the remaining distance then moves up by the height of the
    // missing line.
    int textHeight = 0;
    if (indicatorFont) {
        graphics->setFont(*indicatorFont);
        std::unique_ptr<FontMetrics> metrics(graphics->getFontMetrics());
        textHeight = metrics->getAscent() + metrics->getDescent();
        MapPaintContext::drawHaloString(graphics, state.line1, px - 85, py + 15, backgroundColour, displayColour, false,
                                        metrics.get());
    }
    if (!indicatorSmallFont) return;
    graphics->setFont(*indicatorSmallFont);
    std::unique_ptr<FontMetrics> small(graphics->getFontMetrics());
    if (state.hasRemaining) {
        // The distance comes first and the skin's T_REMAINING text after it.
        String text = distanceText(state.remaining, state.metric);
        text.append(u" ");
        text.append(remainingText);
        MapPaintContext::drawHaloString(graphics, text, px - 85, py + textHeight + 10, backgroundColour,
                                        displayColour, false, small.get());
    }
    MapPaintContext::drawHaloString(graphics, state.line2, px - 85,
                                    py + 2 * (small->getAscent() + small->getDescent()) + 15, backgroundColour,
                                    displayColour, false, small.get());
}

// Events.

int M3DRouteControl::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    const String* name = source ? source->getName() : nullptr;
    auto is = [name](const MCHAR* n) { return name && name->equals(n); };
    if (id == -2) {
        // A route of the map commands has arrived: its flight is generated from a copy of its points and texts; the
        // route object stays its owner's.
        if (!enabled) {
            logError("M3DRouteControl wasn't enabled before call(..)");
            return 1;
        }
        auto* routeObject = dynamic_cast<PELOXRouteObject*>(arg);
        if (routeObject && routeObject->instanceof(OID_PELOXROUTEOBJECT)) {
            // The route's texts are read under its lock: a new answer may be arriving.
            routeObject->mgLock.lock();
            // Without text tables, since the map command's route brings its own texts.
            RouteFlightPath* path = pathFor(routeObject, 0, nullptr);
            routeObject->mgLock.unlock();
            // Called after the lock is released, because ending an earlier generation can take a
            // while and would hold up whoever fills the route.
            startGeneration(path);
        }
        return 1;
    }
    if (id == -1 && arg) {
        handleControlProperties(static_cast<Hashtable*>(arg));
        return 1;
    }
    // The display's place and size come from the skin: its far edges and the pointer's place in it may lie past the
    // int range, and are reckoned in 64 bits.
    const bool onDisplay = source == this && hasDisplay && x >= display.x &&
                           x < static_cast<int64_t>(display.x) + display.width && y >= display.y &&
                           y < static_cast<int64_t>(display.y) + display.height;
    if (id == 503 && source == this) {
        const int64_t mx = static_cast<int64_t>(x) - display.x;
        const int64_t my = static_cast<int64_t>(y) - display.y;
        const bool touched = marker && hasDisplay && ready && mx >= marker->bounds.x &&
                             mx < marker->bounds.x + marker->bounds.width && my >= marker->bounds.y &&
                             my < marker->bounds.y + marker->bounds.height;
        // Repainted only on a change, so pointer moves that stay inside or outside the marker cost
        // nothing.
        if (touched != markerTouched) {
            markerTouched = touched;
            repaint();
        }
    } else if (id == 505 && source == this) {
        markerTouched = false;
        repaint();
    } else if (id == 501 && markerTouched && !is(u"START") && !is(u"3DMODE")) {
        // The marker wins over the graph under it: grabbing it starts a drag and does not jump to
        // the frame below the pointer.
        markerDragging = true;
        repaint();
    } else if (id == 501 && onDisplay && animation) {
        // From here on the distance is the user's: step no longer scales until start, pause,
        // resume or stop lets the flight follow its heights again.
        followHeight = false;
        setFrame(frameAtDisplayX(x));
        applyFrame(true);
        repaint();
    } else if (id == 506 && markerDragging && animation) {
        // Each drag event renews the freeze, so it lasts through the drag and runs out by itself
        // if the events cease.
        freezeCanvas(true, 300);
        captureState = 2;
        setFrame(std::min(frameAtDisplayX(x), frameCount() - 1));
        const double span = animation->getMaxViewHeight();
        // The distance from the bottom edge gives the height in proportion to span. On a display
        // 100 high with a span of 2000, a pointer 25 below the top leaves 75, which is 1500.
        const int64_t fromBottom = static_cast<int64_t>(display.height) - (static_cast<int64_t>(y) - display.y);
        smoothedHeight = hasDisplay && display.height > 0
                             ? ViewMath::truncInt(static_cast<double>(fromBottom) * span / display.height)
                             : smoothedHeight;
        followHeight = false;
        if (MapTransform* view = getMapView()) {
            view->zoomToDistance(smoothedHeight);
            setMapView(view);
        }
        // The scale was set just above from the pointer, so here the frame moves the centre and
        // heading alone.
        applyFrame(false);
        repaint();
    } else if (id == 502 && markerDragging) {
        markerDragging = false;
        captureState = 0;
        freezeCanvas(false, 900);
    } else if ((id == 501 || id == 506) && is(u"SLIDER") && ready && animation) {
        // The slider reports its picked point and highest index; the flight goes to the same part of its frames.
        if (id == 506) freezeCanvas(true, 300);
        // With 21 points, a picked point of 5 and a highest index of 10, k is 10 and 1000 frames
        // give frame 476. A highest index of 0 would divide by zero and means frame 0 instead.
        auto* slider = dynamic_cast<Slider*>(source);
        const int steps = slider ? slider->track.npoints : 0;
        const int k = y > 0 && steps > 0 ? (steps - 1) * x / y : 0;
        setFrame(k <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(frameCount()) * k / steps));
        // A drag also takes over the frame's height, while the first press keeps the distance.
        applyFrame(id == 506);
    } else if (id == 501 && source != this) {
        if (is(u"STOP")) {
            if (playing) {
                direction = 0;
                stop(true);
            }
            // Also done when nothing was playing, so STOP brings the whole route back into view
            // after the frames were moved by hand.
            if (stopResetsView && hasRouteBounds) showWholeRoute();
        } else if (is(u"FORWARD") || is(u"BACK")) {
            const bool forward = is(u"FORWARD");
            if (playing) {
                // The fast run lasts from this event until event 502 of the button. The button is
                // remembered so that dropChildPresses can end the run if that event does not come.
                direction = forward ? 1 : 2;
                directionButton = source;
            } else if (animation) {
                // Not playing: a step through the frames, by one with the maplet's usual history length.
                const int by = 101 - (maplet ? maplet->historyLimit : 100);
                // A historyLimit of 100, or no maplet, gives a step of 1 and a limit of 50 gives
                // 51; setFrame keeps the result inside the flight.
                setFrame(forward ? frame + by : frame - by);
                setAnimationView(false);
            }
        } else if (is(u"BEGIN")) {
            setFrame(0);
            setAnimationView(true);
        }
    } else if (id == 502 && source != this) {
        if (is(u"START")) {
            // START leads to one of three states: a playing flight pauses, a paused one resumes
            // where it was, and a stopped or new one starts.
            direction = 0;
            if (playing)
                pause();
            else if (!paused)
                start(true);
            else
                resume();
        } else if (is(u"FORWARD") || is(u"BACK")) {
            direction = 0;
            directionButton = nullptr;
        } else if (is(u"3DMODE")) {
            // The button's own selection is taken as the mode. applyMode3D changes the view at
            // once while playing; otherwise the next setAnimationView takes the mode into account.
            mode3D = (source->flags & SELECTED) != 0;
            applyMode3D();
        } else if (is(u"SLIDER") && !playing && ready) {
            freezeCanvas(false, 900);
        }
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void M3DRouteControl::animate(SkinRP* caller)
{
    // Ends presses whose release can no longer arrive: all of them when the control itself is out
    // of reach, otherwise those of children that are.
    if (!reachable())
        dropPress();
    else
        dropChildPresses(nullptr);
    MapletComponent::animate(caller);
}

void M3DRouteControl::removeChild(MWTComponent* child)
{
    // Done while the child still belongs to the control. A removed FORWARD button would otherwise
    // leave the flight running at four times its speed.
    if (child && child->parent == this) dropChildPresses(child);
    MapletComponent::removeChild(child);
}

void M3DRouteControl::dropPress()
{
    MapletComponent::dropPress();
    // A lost drag has to undo what its normal end would have undone, above all the freeze of the
    // canvas.
    if (markerDragging) {
        markerDragging = false;
        markerTouched = false;
        freezeCanvas(false, 900);
        repaint();
    }
    dropChildPresses(this);
}

void M3DRouteControl::dropChildPresses(const MWTComponent* lost)
{
    // lost has three meanings: the control itself stands for all children, a child for just that
    // one, and null for whichever children are out of reach.
    auto isLost = [&](const MWTComponent* child) { return lost == this || lost == child || !child->reachable(); };
    if (direction != 0 && directionButton && isLost(directionButton)) {
        direction = 0;
        directionButton = nullptr;
    }
    // Before the slider ends its own lost press: after, its capture no longer tells that it was held.
    if (trackSlider && trackSlider->captureState != 0 && isLost(trackSlider) && !playing && ready)
        freezeCanvas(false, 900);
}

void M3DRouteControl::applyMode3D()
{
    // Outside playback there is nothing to turn; the mode is kept for the next view of the flight.
    if (!playing) return;
    MapTransform* view = getMapView();
    if (!view) return;
    if (view->instanceof(OID_MAPVIEW3D)) {
        auto* view3D = static_cast<MapView*>(view);
        if (mode3D) {
            view3D->setRotationX(tilt, -1);
        } else {
            // Going flat also undoes the heading, since the map would otherwise stay turned as the
            // last frame left it.
            view3D->setRotationX(0, -1);
            view3D->setRotationZ(0);
        }
    }
    setMapView(view);
}

void M3DRouteControl::handleControlProperties(Hashtable* properties)
{
    auto text = [properties](const MCHAR* key) {
        String k(key);
        return static_cast<const String*>(properties->get(&k));
    };
    // Each command cancels a start still waiting for its flight, unless it asks for a start
    // itself.
    startWhenReady = false;
    if (const String* control = text(u"Control")) {
        if (control->equalsIgnoreCase(u"start")) {
            // Enabled first, because startGeneration refuses to make a flight while the control is
            // not enabled.
            setEnabled(true);
            if (ready)
                start(true);
            else
                startWhenReady = true;
        } else if (control->equalsIgnoreCase(u"stop")) {
            stop(false);
        }
    }
    const String* percent = text(u"SetTimePercent");
    if (percent && ready && animation) {
        // Clamped before the cut to an integer: the command may name any number, also one beyond the int range.
        const int last = frameCount() - 1;
        // With 201 frames last is 200 and "50" gives frame 100. A negative number or one that is
        // no number fails both tests and gives 0.
        const double at = Double::parseDouble(*percent) * 0.01 * last;
        setFrame(at >= last ? last : at > 0 ? static_cast<int>(at) : 0);
    }
    if (const String* view = text(u"SetView"))
        if (ready) setAnimationView(view->equals(u"zoomed"));
    auto offset = [&](const MCHAR* key, int& out) {
        const String* value = text(key);
        if (!value) return;
        int v = 0;
        // An optional minus and the digits after it are read up to the first other character:
        // "-12px" gives -12. The bound on v ends the loop before an overflow.
        bool negative = value->charAt(0) == u'-';
        for (int i = negative ? 1 : 0; i < value->length() && value->charAt(i) >= u'0' && value->charAt(i) <= u'9' &&
                                       v < 100000;
             ++i)
            v = v * 10 + (value->charAt(i) - u'0');
        out = negative ? -v : v;
        // Published at once, so that the texts also move while the flight is paused.
        publishIndicator();
    };
    offset(u"PositionIndicatorHTextOffset", indicatorHOffset);
    offset(u"PositionIndicatorVTextOffset", indicatorVOffset);
}


String M3DRouteControl::distanceText(double metres, bool metric)
{
    String text;
    if (metric) {
        // Fractions are cut, not rounded: 950.9 gives "950 m" and 1290 gives "1.2 km".
        const int m = static_cast<int>(metres);
        if (m < 1000) return text.append(m).append(u" m");
        return text.append(m / 1000).append(u".").append(m % 1000 / 100).append(u" km");
    }
    // Up to 1500 feet the text is in whole feet, beyond that in miles cut to hundredths: 300
    // metres give "984 ft" and 1000 metres are 3281 feet, or 0.62 miles.
    const double feet = metres * 3.281;
    if (feet > 1500) return text.append(static_cast<int>(feet * 100 / 5280) * 0.01).append(u" mi");
    return text.append(static_cast<int>(feet)).append(u" ft");
}
