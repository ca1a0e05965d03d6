// The map panel's key handler: motions of the map while keys are held.
#include "peloxmc/MMCKeyHandler.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/Maplet.h"
#include "mawt/Event.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MMCPanel.h"

namespace {

// Turns key events into motions of the map that last while the key is held. handleSkinEvent maps a
// key to an action number, handleAction starts the motion for it, and tick starts a scroll, zoom
// or rotation again with the speed worked out anew from the time held. A release or a loss of
// focus brings action 0, which ends the motion. Events and ticks share the motion and the
// indicator's mode, so both work under lock; where the indicator may change, the widget tree's
// lock is taken before it.
constexpr int LOG_ERROR = 4;

void logError(const MCHAR* text) { Log::getLog()->log(text, LOG_ERROR); }

// Toolkit key codes and events.
constexpr int KEY_TYPED = 400;
constexpr int KEY_PRESS = 401;
constexpr int KEY_RELEASE = 402;
constexpr int FOCUS_LOST = 208;
constexpr int KEY_UP = 1004;
constexpr int KEY_DOWN = 1005;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;
constexpr int KEY_SPACE = 32;
constexpr int KEY_ACTION = 167;
constexpr int KEY_ENTER = 13;
constexpr int KEY_CONTROL = 17;
constexpr int KEY_STAR_PHONE = 1015;
constexpr int KEY_STAR = 187;
constexpr int CHAR_STAR = 42;
constexpr int CHAR_PLUS = 43;

// The decimal number at the start of text (after blanks), or fallback.
double decimalAt(const String& text, double fallback) {
    std::string ascii;
    // strtod reads bytes, so a unit beyond ASCII becomes '?', which ends the number there instead
    // of being cut down to some other character.
    for (int i = 0; i < text.length(); ++i) {
        const MCHAR c = text.charAt(i);
        ascii.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    return end == ascii.c_str() ? fallback : v;
}

// The whole part of the number at the start of text when an int holds it, else fallback: skin values are read as
// they come.
int wholeAt(const String& text, int fallback) {
    const double v = decimalAt(text, fallback);
    // Written as a negated test so that NaN, which fails both comparisons, also gives the
    // fallback. The bounds lie one outside the int range because the cast drops the fraction:
    // 2147483647.9 still passes and becomes INT_MAX.
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return fallback;
    return static_cast<int>(v);
}

// The comma-separated fields of text, trimmed.
std::vector<String> fields(const String& text) {
    std::vector<String> out;
    int from = 0;
    // The <= lets an empty last field through: "1,2," gives "1", "2" and "", and an empty text
    // gives one empty field.
    while (from <= text.length()) {
        int comma = text.indexOf(u',', from);
        if (comma < 0)
            comma = text.length();
        out.push_back(text.substring(from, comma).trim());
        from = comma + 1;
    }
    return out;
}

} // namespace

void MMCKeyHandler::initSkin(MWTComponent* parent, const String* skinName) {
    MapletComponent::initSkin(parent, skinName);
    // Set before the calls below, since keyCode reads the skin through owner.
    owner = panel ? static_cast<MWTComponent*>(panel) : parent;
    zoomOutKey = keyCode(u"KEY_CODE_ZOOMOUT");
    rocketKey = keyCode(u"KEY_CODE_ROCKET");
    zoomInKey = keyCode(u"KEY_CODE_ZOOMIN");
    indicator = owner ? owner->findChild(String(u"STATUS_MB")) : nullptr;
    // -1 means there is no mode to switch: without the indicator the star keys do not toggle, the
    // zoom-out key just zooms out, and the rocket has a key of its own.
    mode = indicator ? 0 : -1;
}

int MMCKeyHandler::keyCode(const MCHAR* key) {
    String* text = owner ? owner->getSkinString(String(key)) : nullptr;
    // -1 stands for no key; handleSkinEvent compares only codes above 0.
    if (!text || text->length() == 0)
        return -1;
    return wholeAt(*text, -1);
}

MMCKeyHandler::Speed MMCKeyHandler::speedOf(const MCHAR* key) {
    Speed s;
    // The client's panel keeps the speeds it read from its skin (its subclasses may replace them).
    if (MMCPanel* client = dynamic_cast<MMCPanel*>(owner)) {
        const String name(key);
        const MMCPanel::MovementSpeed& kept = name.equals(u"SCROLLSPEED")    ? client->scrollSpeed
                                              : name.equals(u"ZOOMSPEED")    ? client->zoomSpeed
                                              : name.equals(u"ROTATEXSPEED") ? client->rotateXSpeed
                                                                             : client->rotateZSpeed;
        s.base = kept.base;
        s.cap = kept.cap;
        s.factor = kept.factor;
        return s;
    }
    String* text = owner ? owner->getSkinString(String(key)) : nullptr;
    if (!text)
        return s;
    const std::vector<String> parts = fields(*text);
    // Missing fields count as 0, so a skin value with the base alone gives a constant speed.
    s.base = parts.size() > 0 ? decimalAt(parts[0], 0.0) : 0.0;
    s.cap = parts.size() > 1 ? wholeAt(parts[1], 0) : 0;
    s.factor = parts.size() > 2 ? decimalAt(parts[2], 0.0) : 0.0;
    return s;
}

double MMCKeyHandler::heldSpeed(const Speed& s) const {
    // The time held counts only up to the cap: with base 1, cap 1000 and factor 0.01 the speed
    // climbs from 1 to 11 and stays there.
    const int t = std::min(held.elapsed(), s.cap);
    return t * s.factor + s.base;
}

void MMCKeyHandler::setMode(int newMode) {
    modeCountdown = 0;
    mode = newMode;
    if (!indicator)
        return;
    indicator->setVisible(newMode == 1);
    indicator->repaint();
}

// Each motion starts with this test, because it goes on to use maplet and autoMode without
// checking them.
bool MMCKeyHandler::hasMap() {
    if (!maplet)
        return false;
    maplet->lock.lock();
    const bool has = maplet->map != nullptr && maplet->autoMode != nullptr;
    maplet->lock.unlock();
    return has;
}

bool MMCKeyHandler::handleAction(int action) {
    lock.lock();
    bool handled = true;
    // One motion at a time: while a key is held, further presses count as handled but start
    // nothing. Only action 0 gets past a running motion.
    if (action != 0 && motion != MOTION_NONE) {
        lock.unlock();
        return true;
    }
    switch (action) {
    case 0:
        stop();
        break;
    case 1:
        zoom(true);
        break;
    case 2:
        zoom(false);
        break;
    // Actions 3 to 6 are up, down, left and right, in the order of the key codes, given as the
    // angles pi, 0, -pi/2 and pi/2.
    case 3:
        scroll(PI_F);
        break;
    case 4:
        scroll(0.0);
        break;
    case 5:
        scroll(PI_F * -0.5);
        break;
    case 6:
        scroll(PI_F * 0.5);
        break;
    case 7:
        rocket();
        break;
    case 8:
    case 9:
    case 10:
    case 11:
        // 8 and 9 turn about axis 0, 10 and 11 about axis 1; the even number of each pair has
        // sense 1, the odd one -1.
        rotate(action < 10 ? 0 : 1, action % 2 == 0 ? 1 : -1);
        break;
    default:
        logError(u"unknown event");
        handled = false;
        break;
    }
    lock.unlock();
    return handled;
}

void MMCKeyHandler::switchTo(int newMotion) {
    // tick comes through here again and again with the same motion; restarting the clock each time
    // would keep the speed from ever rising with the time held.
    if (motion != newMotion) {
        maplet->autoMode->stop(this);
        held.start();
    }
    motion = newMotion;
}

void MMCKeyHandler::scroll(double direction) {
    if (!hasMap())
        return;
    switchTo(MOTION_SCROLL);
    scrollDirection = direction;
    double target = direction;
    // The view's rotation is added to a local copy, not to scrollDirection: each tick adds the
    // rotation the view has then, and the angles do not pile up. The view is the caller's to
    // delete.
    if (MapTransform* view = getMapView()) {
        if (view->instanceof(OID_MAPVIEW3D))
            target += static_cast<MapView*>(view)->getRotationZ();
        delete view;
    }
    maplet->autoMode->startMove(this, target, heldSpeed(speedOf(u"SCROLLSPEED")), STEP_TIME, 0);
}

void MMCKeyHandler::zoom(bool in) {
    if (!hasMap())
        return;
    switchTo(MOTION_ZOOM);
    zoomIn = in;
    maplet->autoMode->startZoom(this, in ? AutoModeController::ZOOM_IN : AutoModeController::ZOOM_OUT,
                                heldSpeed(speedOf(u"ZOOMSPEED")), STEP_TIME, 0);
}

void MMCKeyHandler::rocket() {
    if (!hasMap())
        return;
    if (motion == MOTION_ROCKET)
        maplet->autoMode->stop(this);
    // Set here rather than through switchTo, as this motion does not use the time held. tick
    // passes it over, so it is started once per press and runs with its own step time and target.
    motion = MOTION_ROCKET;
    double factor = 0.0;
    int stepTime = 0;
    int target = 0;
    if (MMCPanel* client = dynamic_cast<MMCPanel*>(owner)) {
        factor = client->rocketSpeed.factor;
        stepTime = client->rocketSpeed.stepTime;
        target = client->rocketSpeed.target;
    } else if (String* text = owner ? owner->getSkinString(String(u"ROCKETSPEED")) : nullptr) {
        const std::vector<String> parts = fields(*text);
        factor = parts.size() > 0 ? decimalAt(parts[0], 0.0) : 0.0;
        stepTime = parts.size() > 1 ? wholeAt(parts[1], 0) : 0;
        target = parts.size() > 2 ? wholeAt(parts[2], 0) : 0;
    }
    maplet->autoMode->startZoom(this, AutoModeController::PEEK, factor, stepTime, target);
}

void MMCKeyHandler::rotate(int axis, int sense) {
    if (!hasMap())
        return;
    switchTo(MOTION_ROTATE);
    rotationAxis = axis;
    rotationSense = sense;
    const double speed = heldSpeed(speedOf(axis == 0 ? u"ROTATEXSPEED" : u"ROTATEZSPEED"));
    // A zero speed is only logged; the rotation still starts with it.
    if (speed == 0.0)
        logError(u"no rotation speeds defined, check your skin props");
    const double signedSpeed = sense > 0 ? speed : -speed;
    const double first = axis == 0 ? signedSpeed : 0.0;
    const double second = axis == 0 ? 0.0 : signedSpeed;
    maplet->autoMode->startRotation(this, first, second, STEP_TIME, 0);
}

void MMCKeyHandler::stop() {
    if (motion == MOTION_NONE)
        return;
    // The map may have gone while the motion was running, so autoMode is tested here, and the
    // motion is cleared either way.
    if (maplet && maplet->autoMode)
        maplet->autoMode->stop(this);
    motion = MOTION_NONE;
}

void MMCKeyHandler::tick() {
    // The mode's end hides the indicator under the widget tree's lock; key events come with that lock held and
    // take ours inside it, so the tick takes it first as well.
    lockTree();
    lock.lock();
    // Counts ticks and ends the mode on the one that takes the countdown from 1 to 0; at 0 it
    // rests.
    if (modeCountdown > 0 && --modeCountdown == 0)
        setMode(0);
    // Forgetting the motion keeps it from resuming by itself when a map is there again. A release
    // that arrives without a map goes to the base class and would not clear it.
    if (!hasMap()) {
        motion = MOTION_NONE;
        lock.unlock();
        unlockTree();
        return;
    }
    // The motions are called directly, since handleAction turns away new actions while a motion is
    // set.
    switch (motion) {
    case MOTION_SCROLL:
        scroll(scrollDirection);
        break;
    case MOTION_ZOOM:
        zoom(zoomIn);
        break;
    case MOTION_ROTATE:
        rotate(rotationAxis, rotationSense);
        break;
    default:
        break;
    }
    lock.unlock();
    unlockTree();
}

void MMCKeyHandler::lockTree() {
    if (skinRP)
        skinRP->lock();
}

void MMCKeyHandler::unlockTree() {
    if (skinRP)
        skinRP->unlock();
}

void MMCKeyHandler::setAutoMode3D(bool on) { autoMode3D = on; }

int MMCKeyHandler::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) {
    if (!event || !hasMap())
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    // The release of whichever key ends the motion, not just of the one that started it.
    if (id == KEY_RELEASE || id == FOCUS_LOST) {
        handleAction(0);
        return 1;
    }
    if (id == KEY_TYPED) {
        const int typed = event->nativeKey;
        // The press has already switched the mode, so the typed event of the same key is used up
        // here.
        if (indicator && (typed == CHAR_STAR || typed == CHAR_PLUS))
            return 1;
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    if (id != KEY_PRESS)
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    int key = event->key;
    // Printable keys come with their character as the key code.
    int character = key;
    if (key == KEY_SPACE)
        key = character = KEY_ACTION;
    if (key == KEY_STAR_PHONE) {
        key = KEY_STAR;
        character = CHAR_STAR;
    }
    if (indicator && (character == CHAR_STAR || character == CHAR_PLUS || key == KEY_CONTROL)) {
        lockTree();
        lock.lock();
        const int next = mode == 1 ? 0 : 1;
        setMode(next);
        // Must follow setMode, which clears the countdown; the other way round the mode would not
        // run out by itself.
        modeCountdown = next == 1 ? MODE_TICKS : 0;
        lock.unlock();
        unlockTree();
        return 1;
    }
    if (key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT) {
        const int arrow = key - KEY_UP;
        // The arrow codes are consecutive from KEY_UP: left is 1006 - 1004 = 2, which gives action
        // 5, a scroll, or action 10, a rotation about axis 1, in 3D mode.
        handleAction((autoMode3D ? 8 : 3) + arrow);
        return 1;
    }
    if (key == KEY_ACTION || key == KEY_ENTER || (zoomInKey > 0 && character == zoomInKey)) {
        handleAction(1);
        return 1;
    }
    if (zoomOutKey > 0 && character == zoomOutKey) {
        // With the indicator's mode on, the same key starts the rocket instead, and the mode ends
        // with that one press.
        if (!indicator || mode == 0) {
            handleAction(2);
            return 1;
        }
        handleAction(7);
        lockTree();
        lock.lock();
        setMode(0);
        lock.unlock();
        unlockTree();
        return 1;
    }
    if (!indicator && rocketKey > 0 && character == rocketKey) {
        handleAction(7);
        return 1;
    }
    return 0;
}
