// A slider whose thumb runs along a track of points.
#include "mwt/Slider.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mwt/Button.h"
#include "mbase/StringTokenizer.h"
#include "mwt/MwtClassIds.h"

namespace {
constexpr int LOG_ERROR = 4;
// The diagonal of the largest bitmap (8192 a side), rounded up: no screen shows a longer track.
constexpr int MAX_TRACK_POINTS = 16384;
}

String Slider::arg()
{
    const String* a = nextArg();
    return a ? *a : String();
}

Slider::Slider() : track(8) {}

Slider::~Slider()
{
    for (Button* part : {thumb, mark}) {
        if (!part)
            continue;
        removeChild(part);
        delete part;
    }
}

bool Slider::instanceof(int classId) const { return classId == OID_SLIDER || MWTComponent::instanceof(classId); }

Button* Slider::makePart(const String& partName)
{
    Button* part = new Button;
    addChild(part, -1);
    part->setName(partName);
    String shared(u"none");
    part->initSkin(this, &shared);
    part->setHAnchor(4);
    part->setVAnchor(4);
    part->setLayer(2);
    if (Rectangle* r = getSkinRect(partName + u"_S0"))
        part->home.set(r->x, r->y, r->width, r->height);
    return part;
}

void Slider::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    listener = newParent;
    String prefix = keyPrefix.length() == 0 ? String() : (name ? *name : String()) + u"_";
    String* args = getSkinString(prefix + u"ARGS");
    if (!args) {
        Log::getLog()->log(String(u"Slider::initSkin() ") + prefix + u"ARGS not found", LOG_ERROR);
        return;
    }
    setArgs(args, u",");
    thumb = makePart(arg());
    String markName = arg();
    if (!markName.equalsIgnoreCase(u"none")) {
        mark = makePart(markName);
        mark->setLayer(arg().equalsIgnoreCase(u"Y") ? 3 : 1);
    }
    thumbFollowsStylus = arg().equalsIgnoreCase(u"Y");
    while (argumentSource->hasMoreTokens()) {
        int x = Integer::parseInt(arg());
        if (!argumentSource->hasMoreTokens())
            break;
        track.addPoint(x, Integer::parseInt(arg()));
    }
    if (track.npoints != 2)
        return;
    // A straight line becomes one point per pixel of its length; shorter than two pixels it keeps its two points,
    // so the steps below never divide by zero. The points come from the skin: a line longer than the diagonal of
    // the largest bitmap also keeps its two points rather than sizing the track.
    const int x0 = track.xpoints[0], y0 = track.ypoints[0];
    const double dx = (double)track.xpoints[1] - x0, dy = (double)track.ypoints[1] - y0;
    const double exact = std::sqrt(dx * dx + dy * dy);
    if (exact > MAX_TRACK_POINTS) {
        String text(u"Slider::initSkin() ");
        text.append(prefix).append(u"ARGS track too long: ").append((int)std::min(exact, 2147483647.0));
        Log::getLog()->log(text, LOG_ERROR);
        return;
    }
    const int length = (int)exact;
    if (length < 2)
        return;
    track.reset(length);
    for (int i = 0; i < length; ++i)
        track.addPoint(x0 + (int)(i * dx / (length - 1)), y0 + (int)(i * dy / (length - 1)));
}

void Slider::setVisible(bool visible)
{
    if (mark)
        mark->setVisible(false);
    MWTComponent::setVisible(visible);
}

int Slider::pick(int x, int y) const
{
    // Track points come from the skin and may lie anywhere in the int range: their squared distances exceed 64
    // bits, so they are compared as doubles (exact for any distance a screen shows).
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < track.npoints; ++i) {
        const double dx = (double)track.xpoints[i] - x, dy = (double)track.ypoints[i] - y;
        const double d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void Slider::centre(MWTComponent* part, int index)
{
    const int w = part->home.width, h = part->home.height;
    part->setBounds(Math::clampToInt((int64_t)track.xpoints[index] - w / 2),
                    Math::clampToInt((int64_t)track.ypoints[index] - h / 2), w, h);
    part->setVisible(true);
}

void Slider::place(int value, int maximum, bool repaintNow)
{
    const int count = track.npoints;
    if (!thumb || count == 0)
        return;
    // A maximum of 0 names no position on the track: the thumb goes to the start. The point is held on the track
    // before it becomes an int, so values far beyond the maximum reach the last point.
    double exact = maximum == 0 ? 0.0 : (double)value * (count - 1) / maximum;
    if (exact < 0)
        exact = 0;
    if (exact > count - 1)
        exact = count - 1;
    centre(thumb, (int)exact);
    if (repaintNow)
        repaint();
}

void Slider::animate(SkinRP* caller)
{
    // A slider hidden or disabled while pressed never hears the release: the press ends, so that once back it does
    // not take the next press meant for another widget.
    if (!reachable())
        dropPress();
    MWTComponent::animate(caller);
}

void Slider::dropPress()
{
    if (captureState == 0)
        return;
    captureState = 0;
    pressInside = false;
    if (thumb)
        thumb->flags &= ~SELECTED;
}

int Slider::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == SET_VALUE) {
        place(x, y, flag);
        return 1;
    }
    if (id < 500 || id > 599)
        return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    if (id == Event::MOUSE_EXIT && source != this && mark) {
        mark->setVisible(false);
        repaint();
        return 1;
    }
    if (source && source != this) {
        x += source->bounds.x;
        y += source->bounds.y;
    }
    const bool fromThumb = thumb && source == thumb;
    bool thumbPressed = false;
    if (id == Event::MOUSE_DOWN) {
        captureState = 2;
        thumbPressed = fromThumb;
    } else if (id == Event::MOUSE_UP) {
        if (captureState != 0) {
            captureState = 0;
            if (event)
                dispatchMouseEvent(*event, flag);
        }
    } else if (id == Event::MOUSE_DRAG) {
        thumbPressed = true;
    }
    if (thumb)
        thumb->flags = thumbPressed ? (thumb->flags | SELECTED) : (thumb->flags & ~SELECTED);
    const int picked = pick(x, y);
    if (picked >= 0) {
        if (mark)
            centre(mark, picked);
        if (id == Event::MOUSE_DOWN || id == Event::MOUSE_DRAG || id == Event::MOUSE_UP) {
            if (id == Event::MOUSE_DOWN)
                pressInside = contains(x, y);
            const int maximum = track.npoints - 1;
            const bool drag = id == Event::MOUSE_DRAG;
            if (pressInside && listener) {
                listener->handleSkinEvent(id, this, picked, maximum, drag, nullptr, nullptr);
                listener->handleSkinEvent(VALUE_CHANGED, this, picked, maximum, drag, nullptr, nullptr);
            }
            if (thumbFollowsStylus)
                handleSkinEvent(SET_VALUE, this, picked, maximum, false, nullptr, nullptr);
        }
    }
    repaint();
    return 1;
}
