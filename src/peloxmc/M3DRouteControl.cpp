// M3DRouteControl: background generation of the flight and its playback on the map view.
#include "peloxmc/M3DRouteControl.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/Maplet.h"
#include "mapplication/M3DFactory.h"
#include "mawt/Toolkit.h"
#include "mbase/Double.h"
#include "mbase/Log.h"
#include "mbase/Runnable.h"
#include "mbase/Thread.h"
#include "mbase/Hashtable.h"
#include "mutil/Trigger.h"
#include "mwt/AppContext.h"
#include "mwt/Slider.h"
#include "peloxmc/MyRouteObject.h"
#include "peloxmrc/PELOXRouteObject.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmc/RouteAnimation.h"
#include "peloxmc/SimpleRouteFlightPath.h"
#include "peloxmc/TableFlightPath.h"
#include "platform/os/Clock.h"

namespace {

void logError(const char* text) { Log::getLog()->log(String(text), 4); }

// Generations whose end may still be posted, by key: the posted call-back finds its control only while the
// control still waits for that very generation.
std::mutex liveLock;
std::unordered_map<intptr_t, M3DRouteControl*> live;
intptr_t lastKey = 0;

const MCHAR* const CONTROLS[] = {u"SLIDER", u"3DMODE", u"START", u"FORWARD", u"BACK", u"STOP", u"BEGIN"};

}  // namespace

// One generation: the path (owned) and the animation it yields; touches nothing of the control or its widgets.
class M3DRouteControl::Generation : public Runnable {
public:
    Generation(RouteFlightPath* path, VLKPMap* map, intptr_t key) : path(path), map(map), key(key) {}
    ~Generation() override
    {
        delete animation;
        delete path;
    }
    void run() override
    {
        animation = path->createAnimation(map);
        // The ready step belongs to the UI thread.
        if (Toolkit* toolkit = Toolkit::getDefaultToolkit())
            toolkit->invokeLater(nullptr, &M3DRouteControl::onGenerated, key);
    }

    RouteFlightPath* path;
    VLKPMap* map;
    const intptr_t key;
    // Written by the generator before it posts; read on the UI thread after the thread has ended.
    RouteAnimation* animation = nullptr;
};

M3DRouteControl::M3DRouteControl() = default;

M3DRouteControl::~M3DRouteControl()
{
    registerTrigger(false);
    dropGeneration();
    delete animation;
    delete route;
}

bool M3DRouteControl::instanceof(int classId) const
{
    return classId == OID_M3DROUTECONTROL || classId == OID_UITRIGGERCLIENT || MapletComponent::instanceof(classId);
}

void M3DRouteControl::installMaker()
{
    M3DFactory::routeControlMaker = []() -> Object* { return new M3DRouteControl; };
}

void M3DRouteControl::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    for (const MCHAR* name : CONTROLS) {
        MWTComponent* b = findCreatedChild(String(name), true);
        if (b) b->setDisabled(!String(name).equals(u"3DMODE"));
    }
    setButtonSelected(u"3DMODE", mode3D);
}

MWTComponent* M3DRouteControl::button(const MCHAR* name) { return findCreatedChild(String(name), false); }

void M3DRouteControl::setButtonSelected(const MCHAR* name, bool on)
{
    MWTComponent* b = button(name);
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

void M3DRouteControl::generate(MyRouteObject* newRoute, int, std::vector<String>, std::vector<String>,
                               std::vector<String>)
{
    stop(true);
    if (newRoute != route) {
        delete route;
        route = newRoute;
    }
    if (!route) return;
    startGeneration(new SimpleRouteFlightPath(route->xs, route->ys, route->xs ? route->pointCount : 0));
}

void M3DRouteControl::generateFromPoints(const std::vector<int>& xs, const std::vector<int>& ys,
                                         const std::vector<std::pair<int, double>>& speeds,
                                         const std::vector<std::pair<int, int>>& heights)
{
    const int n = static_cast<int>(std::min(xs.size(), ys.size()));
    auto* path = new TableFlightPath(xs.data(), ys.data(), n);
    path->setSpeedTable(speeds);
    path->setHeightTable(heights.empty() ? std::vector<std::pair<int, int>>{{0, 2000}} : heights);
    startGeneration(path);
}

void M3DRouteControl::startGeneration(RouteFlightPath* path)
{
    if (!enabled) {
        logError("M3DRouteControl wasn't enabled before call generateAnimation");
        delete path;
        return;
    }
    dropGeneration();
    ready = false;
    hasRouteBounds = path->getPointCount() > 0;
    for (int i = 0; i < path->getPointCount(); ++i) {
        routeBounds[0] = i == 0 ? path->xs[i] : std::min(routeBounds[0], path->xs[i]);
        routeBounds[1] = i == 0 ? path->ys[i] : std::min(routeBounds[1], path->ys[i]);
        routeBounds[2] = i == 0 ? path->xs[i] : std::max(routeBounds[2], path->xs[i]);
        routeBounds[3] = i == 0 ? path->ys[i] : std::max(routeBounds[3], path->ys[i]);
    }
    intptr_t key;
    {
        std::lock_guard<std::mutex> held(liveLock);
        key = ++lastKey;
        live[key] = this;
    }
    generator = new Generation(path, maplet ? maplet->map : nullptr, key);
    generatorThread = new Thread(generator, String(u"3DRouteGenerator"));
    generatorThread->start();
}

void M3DRouteControl::dropGeneration()
{
    if (!generator) return;
    {
        std::lock_guard<std::mutex> held(liveLock);
        live.erase(generator->key);
    }
    bool ended = false;
    for (int waited = 0; !(ended = generatorThread->join(0)) && waited < GENERATION_WAIT_MS; waited += 10)
        Thread::sleep(10);
    if (ended) {
        delete generatorThread;
        delete generator;
    } else {
        logError("M3DRouteControl: the route generator did not end; it is left running");
    }
    generatorThread = nullptr;
    generator = nullptr;
}

void M3DRouteControl::onGenerated(intptr_t key)
{
    M3DRouteControl* control;
    {
        std::lock_guard<std::mutex> held(liveLock);
        auto it = live.find(key);
        if (it == live.end()) return;
        control = it->second;
    }
    // Controls are made and deleted on the UI thread, where this runs: a control found here is alive.
    if (control->generator && control->generator->key == key) control->generationEnded(control->generator);
}

void M3DRouteControl::generationEnded(Generation* ended)
{
    RouteAnimation* result = ended->animation;
    ended->animation = nullptr;
    dropGeneration();
    delete animation;
    animation = result;
    if (!animation) return;
    setControlsEnabled(true);
    frame = 0;
    if (startFraction > 0) setFrame(static_cast<int>(frameCount() * startFraction));
    if (startWhenReady) {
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
    if (on && theTrigger) return;
    Trigger* trigger = on ? (application ? application->getTrigger() : nullptr) : theTrigger;
    if (trigger) trigger->registerClient(this, on);
}

void M3DRouteControl::onTrigger()
{
    if (playing && !paused) step();
}

void M3DRouteControl::setPaused(bool on)
{
    if (paused && !on) stepStart = plat::tickMillis();
    paused = on;
}

void M3DRouteControl::setFrame(int n)
{
    const int count = frameCount();
    frame = n >= count ? count - 1 : n;
    if (frame < 0) frame = 0;
}

void M3DRouteControl::start(bool)
{
    if (!playing) {
        setButtonSelected(u"START", true);
        playing = true;
        stopped = false;
        paused = false;
        followHeight = true;
        applyFrame(true);
        stepStart = plat::tickMillis();
        registerTrigger(true);
    }
    paused = false;
}

void M3DRouteControl::pause()
{
    if (stopped) return;
    setButtonSelected(u"START", false);
    followHeight = true;
    playing = false;
    paused = true;
}

void M3DRouteControl::resume()
{
    if (stopped) return;
    setButtonSelected(u"START", true);
    paused = false;
    playing = true;
    followHeight = true;
    applyFrame(true);
    stepStart = plat::tickMillis();
}

void M3DRouteControl::stop(bool)
{
    setButtonSelected(u"START", false);
    if (!(playing || paused) || !ready) return;
    registerTrigger(false);
    playing = false;
    paused = false;
    followHeight = true;
    stopped = true;
    // The toolbar unselects its 3-D mode button.
    showWholeRoute();
    if (parent) parent->postUIEvent(2401, nullptr, 0, 0, false, nullptr, nullptr);
    frame = 0;
}

void M3DRouteControl::showWholeRoute()
{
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
    const int difference = h - smoothedHeight;
    if (difference > -51 && difference < 51)
        smoothedHeight = h;
    else
        smoothedHeight = static_cast<int>(smoothedHeight + difference * 0.05);
    return smoothedHeight;
}

bool M3DRouteControl::step()
{
    if (!animation || !playing || !ready) return false;
    const int stepSize = direction == 1 ? 4 : direction == 2 ? -4 : 1;
    const uint64_t now = plat::tickMillis();
    const int64_t elapsed = static_cast<int64_t>(now - stepStart);
    stepStart = now;
    const int64_t delta = stepSize * elapsed / FRAME_PERIOD;
    // After a long gap (a stalled UI, a suspended phone) the flight goes on from where it was.
    frame += (delta > -100 && delta < 100) ? static_cast<int>(delta) : stepSize;
    const int available = frameCount();
    if (frame >= available) {
        frame = available - 1;
        stop(true);
        return false;
    }
    if (frame < 0) frame = 0;
    MapTransform* view = getMapView();
    if (!view) return false;
    view->setCenter(animation->cameraX[frame], animation->cameraY[frame]);
    if (mode3D && view->instanceof(OID_MAPVIEW3D)) {
        static_cast<MapView*>(view)->setRotationZ(animation->getHeading(frame));
        smoothHeight(frame);
        if (followHeight) view->zoomToDistance(smoothHeight(frame));
    } else {
        if (view->instanceof(OID_MAPVIEW3D)) static_cast<MapView*>(view)->setRotationZ(0);
        if (followHeight) view->zoomToDistance(smoothHeight(frame) * 4);
    }
    setMapView(view);
    if (MWTComponent* slider = button(u"SLIDER")) slider->handleSkinEvent(900, this, frame, available, true, nullptr, nullptr);
    return true;
}

void M3DRouteControl::applyFrame(bool withScale)
{
    if (!animation || frameCount() == 0) return;
    MapTransform* view = getMapView();
    if (!view) return;
    view->setCenter(animation->cameraX[frame], animation->cameraY[frame]);
    if (mode3D && view->instanceof(OID_MAPVIEW3D)) static_cast<MapView*>(view)->setRotationZ(animation->getHeading(frame));
    if (withScale) view->zoomToDistance(animation->getViewHeight(frame));
    setMapView(view);
}

void M3DRouteControl::setPosition(int mode, double fraction)
{
    if (fraction >= 0) {
        if (animation)
            setFrame(static_cast<int>(frameCount() * fraction));
        else
            startFraction = fraction;
    }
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

int M3DRouteControl::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    const String* name = source ? source->getName() : nullptr;
    auto is = [name](const MCHAR* n) { return name && name->equals(n); };
    if (id == -2) {
        // A route of the map commands has arrived: its flight is generated from its points, which are copied here;
        // the route object stays its owner's.
        if (!enabled) {
            logError("M3DRouteControl wasn't enabled before call(..)");
            return 1;
        }
        auto* routeObject = dynamic_cast<PELOXRouteObject*>(arg);
        if (routeObject && routeObject->instanceof(OID_PELOXROUTEOBJECT))
            startGeneration(new SimpleRouteFlightPath(routeObject->xs, routeObject->ys,
                                                      routeObject->xs ? routeObject->pointCount : 0));
        return 1;
    }
    if (id == -1 && arg) {
        handleControlProperties(static_cast<Hashtable*>(arg));
        return 1;
    }
    if ((id == 501 || id == 506) && is(u"SLIDER") && ready && animation) {
        // The slider reports its picked point and highest index; the flight goes to the same part of its frames.
        auto* slider = dynamic_cast<Slider*>(source);
        const int steps = slider ? slider->track.npoints : 0;
        const int k = y > 0 && steps > 0 ? (steps - 1) * x / y : 0;
        setFrame(k <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(frameCount()) * k / steps));
        applyFrame(id == 506);
    } else if (id == 501 && source != this) {
        if (is(u"STOP")) {
            if (playing) {
                direction = 0;
                stop(true);
            }
        } else if (is(u"FORWARD")) {
            if (playing) direction = 1;
        } else if (is(u"BACK")) {
            if (playing) direction = 2;
        } else if (is(u"BEGIN")) {
            setFrame(0);
            applyFrame(true);
        }
    } else if (id == 502 && source != this) {
        if (is(u"START")) {
            direction = 0;
            if (playing)
                pause();
            else if (!paused)
                start(true);
            else
                resume();
        } else if (is(u"FORWARD") || is(u"BACK")) {
            direction = 0;
        } else if (is(u"3DMODE")) {
            mode3D = (source->flags & SELECTED) != 0;
        }
    }
    return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void M3DRouteControl::handleControlProperties(Hashtable* properties)
{
    auto text = [properties](const MCHAR* key) {
        String k(key);
        return static_cast<const String*>(properties->get(&k));
    };
    startWhenReady = false;
    if (const String* control = text(u"Control")) {
        if (control->equalsIgnoreCase(u"start")) {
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
    if (percent && ready && animation) setFrame(static_cast<int>(Double::parseDouble(*percent) * 0.01 * (frameCount() - 1)));
    if (const String* view = text(u"SetView"))
        if (ready) applyFrame(view->equals(u"zoomed"));
}

String M3DRouteControl::distanceText(double metres, bool metric)
{
    String text;
    if (metric) {
        const int m = static_cast<int>(metres);
        if (m < 1000) return text.append(m).append(u" m");
        return text.append(m / 1000).append(u".").append(m % 1000 / 100).append(u" km");
    }
    const double feet = metres * 3.281;
    if (feet > 1500) return text.append(static_cast<int>(feet * 100 / 5280) * 0.01).append(u" mi");
    return text.append(static_cast<int>(feet)).append(u" ft");
}
