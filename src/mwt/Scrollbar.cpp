// The skin-drawn scroll bar.
#include "mwt/Scrollbar.h"

#include <initializer_list>

#include "mawt/Event.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mbase/System.h"
#include "mwt/MwtClassIds.h"

// Keeps a value between 0 and maximum - visible and shows it as a thumb on a track between two
// arrow buttons. Range, steps and value arrive as events; clamp bounds the value, notify tells the
// listener and layout places the thumb. The thumb is itself a Scrollbar with isThumb set, which
// passes its events to the bar in the bar's coordinates. A held arrow or track press sets a
// deadline, and animate replays the stored event whenever it passes, until the press ends.
bool Scrollbar::instanceof(int classId) const
{
    return classId == OID_SCROLLBAR || MWTComponent::instanceof(classId);
}

void Scrollbar::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    // A thumb stops here: going on, it would read arguments and build a thumb of its own. That is
    // why isThumb is set before its initSkin runs.
    if (isThumb)
        return;
    initialDelay = 600;
    repeatInterval = 10;
    dragAnchor = -1;
    listener = newParent;
    String key = keyPrefix.length() > 0 && name ? *name + u"_ARGS" : String(u"ARGS");
    setArgs(getSkinString(key), u",");
    // Argument order: decrement button, increment button, thumb, shortest thumb length, "H" for
    // horizontal, and a last "y" option.
    String part = *nextArg();
    if (part.length() > 0 && !part.equalsIgnoreCase(u"none"))
        decrementButton = findCreatedChild(part, true);
    part = *nextArg();
    if (part.length() > 0 && !part.equalsIgnoreCase(u"none"))
        incrementButton = findCreatedChild(part, true);
    for (MWTComponent* b : {decrementButton, incrementButton})
        if (b)
            b->flags &= ~FOCUSABLE;
    part = *nextArg();
    if (part.length() > 0 && !part.equalsIgnoreCase(u"none")) {
        thumb = new Scrollbar;
        thumb->isThumb = true;
        createdChildren.addElement(thumb);
        String shared(u"none");
        thumb->initSkin(this, &shared);
        thumb->home.set(0, 0, home.width, home.height);
        thumb->setLayer(1);
        // Its surfaces come from this skin under the thumb's key; colours and font were inherited from this bar.
        thumb->keyPrefix = part + u"_";
        addChild(thumb, -1);
    }
    minThumb = argumentSource->nextInt();
    horizontal = nextArg()->equalsIgnoreCase(u"H");
    optionY = nextArg()->equalsIgnoreCase(u"y");
    for (MWTComponent* c : {decrementButton, incrementButton, static_cast<MWTComponent*>(thumb)})
        if (c)
            c->setVisible(true);
}

int Scrollbar::lengthOf(const MWTComponent* w) const { return horizontal ? w->bounds.width : w->bounds.height; }

int Scrollbar::startOf(const MWTComponent* w) const { return horizontal ? w->bounds.x : w->bounds.y; }

void Scrollbar::clamp()
{
    // visible is cut first, so the top value cannot be negative. With maximum 100 and visible 30 a
    // value of 90 becomes 70; with visible 150 it becomes 0.
    if (visible > maximum)
        visible = maximum;
    // A negative visible amount may put the top value beyond the int range; a value above it is within.
    const int64_t top = (int64_t)maximum - visible;
    if (value > top)
        value = (int)top;
    if (value < 0)
        value = 0;
}

void Scrollbar::notify(bool flag)
{
    if (!listener)
        return;
    // SET_VALUE is refused during the call, but SET_RANGE is still taken, so a listener may lay
    // itself out and feed the bar from here.
    busy = true;
    listener->handleSkinEvent(VALUE_CHANGED, this, value, maximum, flag, nullptr, nullptr);
    busy = false;
}

void Scrollbar::layout(int w, int h)
{
    MWTComponent::layout(w, h);
    // A maximum of 0 would divide by zero below; the thumb then stays as it was.
    if (!thumb || !decrementButton || !incrementButton || maximum == 0)
        return;
    const int b1 = lengthOf(decrementButton);
    const int track = lengthOf(this) - b1 - lengthOf(incrementButton);
    // A track of 100, maximum 400, visible 100 and value 200 give position 50, size 25 and a thumb
    // 26 long.
    int pos = (int)((int64_t)value * track / maximum);
    const int size = (int)((int64_t)visible * track / maximum);
    int length = size + 1;
    if (length < minThumb) {
        if (minThumb > track) {
            thumb->setVisible(false);
            return;
        }
        // A thumb lengthened to minThumb has less room to travel. With track 100, maximum 1000,
        // visible 1 and minThumb 10, the top value 999 gives 999 * 91 / 1000 = 90, and 90 + 10
        // just meets the end of the track.
        pos = (int)((int64_t)value * (track - minThumb + size + 1) / maximum);
        length = minThumb;
    }
    thumb->setVisible(true);
    if (horizontal)
        thumb->setBounds(b1 + pos, 0, length, bounds.height);
    else
        thumb->setBounds(0, b1 + pos, bounds.width, length);
}

void Scrollbar::startRepeat(int id, MWTComponent* source, int x, int y, bool flag)
{
    // A replayed track press comes through here again; keeping the pending deadline stops it from
    // restarting the long initial delay.
    if (repeatDeadline != 0)
        return;
    repeatDeadline = System::currentTimeMillis() + initialDelay;
    repeatId = id;
    repeatSource = source;
    repeatX = x;
    repeatY = y;
    repeatFlag = flag;
}

bool Scrollbar::scrollByKey(const Event& key, Scrollbar* vertical, Scrollbar* horizontal, bool flag)
{
    enum { HOME = 1000, END, PAGE_UP, PAGE_DOWN, UP, DOWN, LEFT, RIGHT };
    Scrollbar* bar = nullptr;
    int step = STEP_UNITS, value = 0;
    const bool ctrl = key.isControlDown();
    switch (key.key) {
    case UP: bar = vertical; value = -1; break;
    case DOWN: bar = vertical; value = 1; break;
    case PAGE_UP: bar = vertical; step = STEP_BLOCKS; value = -1; break;
    case PAGE_DOWN: bar = vertical; step = STEP_BLOCKS; value = 1; break;
    case LEFT: bar = horizontal; value = -1; break;
    case RIGHT: bar = horizontal; value = 1; break;
    case HOME: bar = ctrl ? vertical : horizontal; step = SET_VALUE; value = 0; break;
    // The largest int stands for the end; clamp brings it down to maximum - visible.
    case END: bar = ctrl ? vertical : horizontal; step = SET_VALUE; value = 0x7FFFFFFF; break;
    default: break;
    }
    if (!bar)
        return false;
    // The key counts as used even where the bar refuses the value, as during a drag, or is already
    // at its end.
    bar->handleSkinEvent(step, nullptr, value, 0, flag, nullptr, nullptr);
    return true;
}

int Scrollbar::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // Positions are moved into the bar's space and the source becomes the thumb: a press at 5 in a
    // thumb starting at 40 arrives as 45.
    if (isThumb)
        return parent ? parent->handleSkinEvent(id, this, x + bounds.x, y + bounds.y, flag, arg, event) : 0;
    const bool fromThumb = thumb && source == thumb;
    const int along = horizontal ? x : y;
    switch (id) {
    case SET_VALUE:
        // While the thumb is dragged the pointer decides the value, so an outside one is refused.
        if (busy || dragAnchor != -1)
            return 0;
        value = x;
        clamp();
        layout(-1, -1);
        if (flag)
            repaint();
        notify(false);
        return 1;
    case SET_RANGE:
        maximum = x;
        visible = y;
        // Default steps follow the visible amount and are at least 1: 200 gives a unit of 20 and a
        // block of 200. Increments of one's own must therefore be sent after the range.
        unit = y / 10 > 1 ? y / 10 : 1;
        block = y > 1 ? y : 1;
        clamp();
        layout(-1, -1);
        if (flag)
            repaint();
        return 1;
    case SET_INCREMENTS:
        if (x > 0)
            unit = x;
        if (y > 0)
            block = y;
        return 1;
    case STEP_UNITS:
    case STEP_BLOCKS:
        // Steps and ranges come from skins (a table's rows): the step is taken in 64 bits and held at the int range.
        value = Math::clampToInt(value + (int64_t)(id == STEP_UNITS ? unit : block) * x);
        clamp();
        // The listener hears first, so a range it sends back is taken in before the thumb is
        // placed.
        notify(false);
        layout(-1, -1);
        if (flag)
            repaint();
        return 1;
    case Event::MOUSE_DOWN:
        if (source && (source == decrementButton || source == incrementButton)) {
            const int step = source == decrementButton ? -1 : 1;
            handleSkinEvent(STEP_UNITS, this, step, 0, true, nullptr, nullptr);
            startRepeat(STEP_UNITS, source, step, 0, true);
            break;
        }
        if (source != this && !fromThumb)
            break;
        // A pending deadline marks a replayed track press: paging stops once the thumb has come
        // under the pointer.
        if (thumb && repeatDeadline != 0 && thumb->isVisible() && along >= startOf(thumb) &&
            along < startOf(thumb) + lengthOf(thumb))
            break;
        if (thumb)
            thumb->captureState = 2;
        if (fromThumb) {
            // A press at 37 on a thumb starting at 30 gives 7, so the thumb keeps its place under
            // the pointer and does not jump.
            dragAnchor = along - startOf(thumb);
            cancelRepeat();
            return 1;
        }
        // The rest of the press goes to the thumb, which hands it back here.
        if (thumb)
            setHoverChild(thumb);
        // Past the thumb's start pages forward, before it pages back.
        handleSkinEvent(STEP_BLOCKS, this, thumb && along > startOf(thumb) ? 1 : -1, 0, true, nullptr, nullptr);
        startRepeat(Event::MOUSE_DOWN, this, x, y, flag);
        return 1;
    case Event::MOUSE_DRAG:
        if (!fromThumb || dragAnchor == -1)
            break;
        {
            const int b1 = decrementButton ? lengthOf(decrementButton) : 0;
            const int track = lengthOf(this) - b1 - (incrementButton ? lengthOf(incrementButton) : 0);
            // A bar too short for a track has nothing to drag along.
            if (track <= 0)
                break;
            // With a button of 10, a track of 100, maximum 400 and anchor 7, a pointer at 67 gives
            // (67 - 10 - 7) * 400 / 100 = 200.
            value = Math::clampToInt((int64_t)(along - b1 - dragAnchor) * maximum / track);
            clamp();
            // The flag is true for a drag; the other callers of notify pass false.
            notify(true);
            layout(-1, -1);
            repaint();
        }
        break;
    case Event::MOUSE_UP:
        endPress();
        break;
    case Event::MOUSE_MOVE:
        cancelRepeat();
        break;
    default:
        break;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void Scrollbar::endPress()
{
    cancelRepeat();
    dragAnchor = -1;
    if (thumb)
        thumb->captureState = 0;
}

void Scrollbar::dropPress()
{
    MWTComponent::dropPress();
    endPress();
}

void Scrollbar::animate(SkinRP* caller)
{
    // A bar hidden or disabled while an arrow, the track or the thumb is held never hears the release: the press
    // ends there.
    if ((repeatDeadline != 0 || dragAnchor != -1) && !reachable())
        dropPress();
    // The deadline is renewed before the event goes out, so it is still pending when the replayed
    // press reaches startRepeat and the test for a thumb under the pointer.
    if (caller && caller == skinRP && repeatDeadline != 0 && System::currentTimeMillis() >= repeatDeadline) {
        repeatDeadline = System::currentTimeMillis() + repeatInterval;
        handleSkinEvent(repeatId, repeatSource, repeatX, repeatY, repeatFlag, nullptr, nullptr);
    }
    MWTComponent::animate(caller);
}
