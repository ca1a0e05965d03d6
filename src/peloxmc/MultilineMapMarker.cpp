// The map's info bubble.
#include "peloxmc/MultilineMapMarker.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapLayer.h"
#include "maplet/Maplet.h"
#include "maplet/MapletClassIds.h"
#include "maplet/MapletMapPainter.h"
#include "maplet/ObjectInfoProvider.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MarkerAction.h"
#include "peloxmc/MarkerLine.h"
#include "peloxmc/TextBreaker.h"
#include "peloxmc/WebLinkAction.h"
#include "protocol/MGenericDescriptor.h"

namespace {

// Canvas hit reports: a top or level object, an object of a map.
constexpr int HIT_OBJECT = 100;
constexpr int HIT_MAP_OBJECT = 101;
// The pick square around the tapped point (pixels).
constexpr int PICK_TOLERANCE = 5;
// The attribute of another map's object that holds its home page.
constexpr int HOME_PAGE_FIELD = 2;
// Key events and the keys that move the highlight and run its line.
constexpr int KEY_PRESSED = 401;
constexpr int KEY_RELEASED = 402;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ACTION = 167;
// The four arrow codes must stay consecutive: handleKey tests for an arrow with the range KEY_UP
// to KEY_RIGHT.
constexpr int KEY_UP = 1004;
constexpr int KEY_DOWN = 1005;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;

} // namespace

MultilineMapMarker::MultilineMapMarker() : lines(10) {}

MultilineMapMarker::~MultilineMapMarker()
{
    // The canvas must let go of the bubble before it is deleted below, because the bubble's
    // painter and object handler point back to this marker.
    if (bubble && canvas)
        canvas->removeObjects(bubble, false, nullptr);
    running.reset();
    deleteLines();
    delete bubble;
}

bool MultilineMapMarker::instanceof(int classId) const
{
    return classId == OID_MULTILINEMAPMARKER || MapMarker::instanceof(classId);
}

// USERDEFINED_ACTIONS is a list of "name,label" entries separated by bars. "NAV,Go there|SAVE"
// gives the pairs NAV with "Go there" and SAVE with an empty label. An entry with a blank name is
// skipped, and text after a second comma is ignored.
void MultilineMapMarker::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapMarker::initSkin(parentWidget, skinName);
    const int length = getSkinInt(String(u"MARKER_LS"));
    maxLineLength = length == NO_INT || length < 1 ? DEFAULT_LINE_LENGTH : length;
    keyBasedMode = getSkinString(String(u"KEYBASEDMODE")) != nullptr;
    userActions.clear();
    const String* actions = getSkinString(String(u"USERDEFINED_ACTIONS"));
    if (!actions)
        return;
    int from = 0;
    while (from <= actions->length()) {
        int bar = actions->indexOf(u'|', from);
        // The last entry has no bar after it; taking the text's length as its end puts from one
        // past the length, which ends the loop.
        if (bar < 0)
            bar = actions->length();
        String token = actions->substring(from, bar);
        from = bar + 1;
        const int comma = token.indexOf(u',');
        String name = comma < 0 ? token : token.substring(0, comma);
        if (name.trim().length() == 0)
            continue;
        int end = comma < 0 ? -1 : token.indexOf(u',', comma + 1);
        if (end < 0)
            end = token.length();
        String label = comma < 0 ? String() : token.substring(comma + 1, end);
        label.trim();
        userActions.emplace_back(name, label);
    }
}

// The marker's own events end here: the result is 1 for each id, known or not, and the base class
// is not asked.
int MultilineMapMarker::handleSkinEvent(int id, MWTComponent*, int x, int y, bool, Object* arg, Event*)
{
    switch (id) {
    case ADD:
        show(x, y, true);
        break;
    case REMOVE:
    case REMOVE_ALL:
        hide();
        break;
    case RUN_LINE: {
        // A line of a bubble rebuilt or hidden since the tap is gone: nothing runs.
        const int at = arg ? lines.lastIndexOf(arg) : -1;
        MarkerLine* line = at >= 0 ? lineAt(at) : nullptr;
        if (!line || !line->action)
            break;
        // A copy runs: a question it asks stays open when the bubble closes with the tap.
        running.reset(line->action->clone());
        running->run();
        break;
    }
    default:
        break;
    }
    return 1;
}

// Opens the bubble, or moves and refills the one already open. With a text in first the lines are
// just that text and stay plain, as assignActions is not called; without one, setContent looks for
// what lies at the point.
bool MultilineMapMarker::show(int x, int y, bool info, const String& first)
{
    infoMode = info;
    above = true;
    const bool created = !bubble;
    if (created) {
        bubble = new MapLayer;
        bubble->painter = this;
        bubble->objectHandler = this;
        bubble->x = x;
        bubble->y = y;
    }
    if (first.length() > 0) {
        // A place the caller names: its name alone, the tip on the place.
        homePage.clear();
        anchorId = -1;
        mapX = bubble->x = x;
        mapY = bubble->y = y;
        deleteLines();
        splitLines(first);
    } else {
        String text;
        setContent(x, y, text);
    }
    // Wrapping waits for the next paint, which does it once and clears the flag, so repaints don't
    // split the lines again.
    wrapPending = true;
    // A bubble that is already open is on the canvas, so only a new one is added.
    if (created && canvas) {
        const int top = 0;
        canvas->addObject(bubble, &top, 1);
    }
    if (keyBasedMode)
        showCrosshair(false);
    setVisible(true);
    return true;
}

// Undoes show: the canvas drops the bubble before it is deleted, the crosshair comes back in key
// mode, and the positions return to -1, which makes getPosition answer false. A running action is
// left alone, so its open question outlives the bubble.
void MultilineMapMarker::hide()
{
    if (!bubble)
        return;
    if (canvas)
        canvas->removeObjects(bubble, false, nullptr);
    if (keyBasedMode)
        showCrosshair(true);
    setVisible(false);
    deleteLines();
    delete bubble;
    bubble = nullptr;
    mapX = mapY = screenAnchorX = screenAnchorY = -1;
    if (parent)
        parent->repaint();
}

// Frees the copy RUN_LINE started. Until this call, the next run or the destructor, that copy
// stays alive.
void MultilineMapMarker::endAction() { running.reset(); }

// Both coordinates are written even when the answer is false; they are then not a position to use.
bool MultilineMapMarker::getPosition(int& x, int& y) const
{
    x = mapX;
    y = mapY;
    return bubble && mapX != -1 && mapY != -1;
}

void MultilineMapMarker::showCrosshair(bool on)
{
    MWTComponent* crosshair = panel ? panel->findChild(String(u"CROSSHAIR")) : nullptr;
    if (crosshair)
        crosshair->setVisible(on);
}

// Prototypes are tried in the order they were added and the first that accepts a line wins, so the
// more specific kinds belong first. Null is ignored.
void MultilineMapMarker::addActionPrototype(MarkerAction* action)
{
    if (action)
        prototypes.emplace_back(action);
}

MarkerLine* MultilineMapMarker::lineAt(int i) const { return static_cast<MarkerLine*>(lines.elementAt(i)); }

// The selection is an index into the lines and the count describes them, so both are reset
// together with the lines.
void MultilineMapMarker::deleteLines()
{
    lines.removeAllElements(true);
    selected = -1;
    actionLineCount = 0;
}

// Fills the lines in order of preference: the texts of the objects the canvas finds near the
// point, else what the maplet picks there. Detected actions come next, then the home page line,
// then the skin's user actions.
void MultilineMapMarker::setContent(int x, int y, String& text)
{
    homePage.clear();
    anchorId = -1;
    mapX = x;
    mapY = y;
    if (maplet && canvas) {
        int sx = 0, sy = 0;
        bool drawn = false;
        // Only the conversion to screen coordinates runs under the lock. The hit test, which calls
        // notification for its finds, starts after the lock is released.
        maplet->lock.lock();
        if (MapTransform* view = maplet->view) {
            view->mapToScreen(x, y, 0, sx, sy);
            drawn = true;
        }
        maplet->lock.unlock();
        if (drawn) {
            // filling is both the target of the hit texts and the switch that lets notification
            // react; outside this call it is null and hits are ignored.
            filling = &text;
            canvas->findObjectsAt(sx, sy, PICK_TOLERANCE, this);
            filling = nullptr;
        }
    }
    if (bubble) {
        // The tip stays on the tapped point; a tied object's position is the marker's own.
        bubble->x = x;
        bubble->y = y;
    }
    if (text.length() == 0 && maplet) {
        text = maplet->pickObjects(x, y);
        // A hit can leave a home page without giving any text. It doesn't belong to the text
        // picked here, so it is dropped.
        homePage.clear();
    }
    // Without text no home page or user line is added either, so a newly made bubble stays without
    // lines and paint draws nothing.
    if (text.length() == 0)
        return;
    deleteLines();
    splitLines(text);
    assignActions();
    const String* openHomePage = getSkinString(String(u"TT_OPEN_HOMEPAGE"));
    // The lines from here on are added after assignActions: they are not removed as repeats and
    // are not preselected, but they count as action lines, so keys and taps reach them. The home
    // page line needs its text from the skin.
    if (homePage.length() > 0 && openHomePage) {
        MarkerLine* line = new MarkerLine(*openHomePage);
        line->action = new WebLinkAction(homePage);
        lines.addElement(line);
        ++actionLineCount;
    }
    for (const auto& [name, label] : userActions) {
        MarkerLine* line = new MarkerLine(label);
        line->action = new UserDefinedAction(name, bubble ? bubble->x : x, bubble ? bubble->y : y, userActionHandler);
        lines.addElement(line);
        ++actionLineCount;
    }
}

// Called by the canvas for each hit while setContent searches. It collects tooltip texts into
// filling and notes the anchor or the home page.
int MultilineMapMarker::notification(ListenerSupport*, MWORD code, MWORD objectWord, MWORD entryWord, MWORD, MWORD,
                                     MWORD)
{
    if (!filling || (code != HIT_OBJECT && code != HIT_MAP_OBJECT))
        return -1;
    ObjectInfoProvider* provider = nullptr;
    VLKObject* object = reinterpret_cast<VLKObject*>(objectWord);
    if (code == HIT_OBJECT) {
        CanvasObject* hit = reinterpret_cast<CanvasObject*>(objectWord);
        // The hit arrives as a plain machine word, so its class is checked before the cast to a
        // layer; the painter entry below gets the same check.
        if (hit && hit->instanceof(OID_MAPLAYER))
            provider = static_cast<MapLayer*>(hit)->infoProvider;
    } else {
        MapPainterBase* entry = reinterpret_cast<MapPainterBase*>(entryWord);
        if (entry && entry->instanceof(OID_MAPLETMAPPAINTER))
            provider = static_cast<MapletMapPainter*>(entry)->infoProvider;
    }
    if (!provider)
        return 0;
    String info;
    provider->getObjectInfo(ObjectInfoProvider::MODE_TOOLTIP, object, info);
    if (info.length() > 0) {
        // Texts of several hits are joined by a line feed, which splitLines later turns into
        // separate lines.
        if (filling->length() > 0)
            filling->append(u'\n');
        filling->append(info);
    }
    VLKPLayer* layer = code == HIT_MAP_OBJECT && object ? object->layer : nullptr;
    if (!layer)
        return -1;
    if (maplet && layer->map == maplet->map) {
        // An object of the panel's own map: the bubble stands on it.
        anchorId = object->id;
        mapX = object->x;
        mapY = object->y;
        return layer->isPointLayer() ? -1 : 0;
    }
    // The field's existence and type are checked first, since another map's layer may have fewer
    // fields or a different type in this place.
    MGenericDescriptor* fields = layer->attributes;
    if (fields && fields->size() > HOME_PAGE_FIELD && fields->getType(HOME_PAGE_FIELD) == MGenericDescriptor::STRING)
        object->getString(HOME_PAGE_FIELD, homePage);
    return -1;
}

// Breaks text at line feeds and "<br/>" tags and strips leading spaces: "a<br/> b\nc" gives "a",
// "b" and "c". A line longer than MAX_LINE_CHARS loses its tail, and text after the MAX_LINES
// limit is dropped. Empty text still gives one empty line.
void MultilineMapMarker::splitLines(const String& text)
{
    const String br(u"<br/>");
    int from = 0;
    for (;;) {
        const int feed = text.indexOf(u'\n', from);
        const int tag = text.indexOf(br, from);
        int end = feed;
        int skip = 1;
        // The nearer of the two breaks ends the line. A tag skips its 5 characters, a line feed 1.
        if (tag >= 0 && (feed < 0 || tag < feed)) {
            end = tag;
            skip = br.length();
        }
        const int stop = end < 0 ? text.length() : end;
        int start = from;
        while (start < stop && text.charAt(start) == u' ')
            ++start;
        lines.addElement(new MarkerLine(text.substring(start, std::min(stop, start + MAX_LINE_CHARS))));
        if (end < 0 || lines.size() >= MAX_LINES)
            return;
        from = end + skip;
    }
}

// Drops repeated lines and gives the rest their actions. It expects freshly split lines with
// selected at -1 and the count at 0, as deleteLines leaves them. Of "A", "B", "A" the lines "B",
// "A" remain.
void MultilineMapMarker::assignActions()
{
    for (int i = 0; i < lines.size();) {
        MarkerLine* line = lineAt(i);
        bool repeated = false;
        for (int j = i + 1; j < lines.size() && !repeated; ++j)
            repeated = lineAt(j)->text.equals(&line->text);
        // A later equal line stands for this one.
        if (repeated) {
            // The index stays, because the next line has moved into this place.
            lines.removeElementAt(i, true);
            continue;
        }
        for (size_t p = 0; !line->action && p < prototypes.size(); ++p)
            if (prototypes[p]->accepts(line->text))
                line->action = prototypes[p]->clone();
        // With a home page the bubble offers its own line for it.
        if (line->action && homePage.length() > 0 && dynamic_cast<WebLinkAction*>(line->action)) {
            delete line->action;
            line->action = nullptr;
        }
        // The first line with an action is preselected, so Enter works without moving the
        // highlight first. The check comes after the web link removal so that a dropped action is
        // not counted.
        if (line->action) {
            if (selected < 0)
                selected = i;
            ++actionLineCount;
        }
        ++i;
    }
}

// Splits plain lines longer than maxLineLength characters. Lines with an action stay whole,
// whatever their length, so that each remains a single target for taps and keys.
void MultilineMapMarker::wrapLines()
{
    const String delimiters(WRAP_DELIMITERS);
    const TextBreaker breaker(maxLineLength, &delimiters);
    for (int i = 0; i < lines.size(); ++i) {
        MarkerLine* line = lineAt(i);
        if (line->action)
            continue;
        while (line->text.length() > maxLineLength) {
            // The breaker takes the chunk off the front of the line's text; the line keeps the
            // remainder and is tested again.
            std::unique_ptr<String> chunk(breaker.takeChunk(&line->text));
            if (!chunk)
                break;
            // Either the chunk was the last piece, or no further line may be added. The line then
            // shows the chunk, and at the limit the remainder is lost.
            if (line->text.length() == 0 || lines.size() >= MAX_LINES) {
                line->text = *chunk;
                break;
            }
            lines.insertElementAt(new MarkerLine(*chunk), i);
            // The insertion pushes this line and those after it down by one. The selection and the
            // loop index follow, so both still mean the same line as before.
            if (selected >= i)
                ++selected;
            ++i;
        }
    }
}

void MultilineMapMarker::selectNext(bool backwards)
{
    const int count = lines.size();
    int found = -1;
    if (backwards) {
        for (int i = (selected < 0 ? count : selected) - 1; i >= 0 && found < 0; --i)
            if (lineAt(i)->action)
                found = i;
    } else {
        for (int i = selected < 0 ? 0 : selected + 1; i < count && found < 0; ++i)
            if (lineAt(i)->action)
                found = i;
    }
    selected = found;
    if (canvas)
        canvas->repaint(nullptr);
}

// True means the key was consumed. Without a bubble or action lines, arrows and Enter are left to
// others.
bool MultilineMapMarker::handleKey(int id, int key)
{
    if (!bubble || actionLineCount <= 0)
        return false;
    const bool arrow = key >= KEY_UP && key <= KEY_RIGHT;
    const bool runs = key == KEY_ENTER || key == KEY_ACTION;
    if (!arrow && !runs)
        return false;
    // A press is only remembered and the work is done on release of the same key, so a release
    // whose press went elsewhere does nothing here.
    if (id == KEY_PRESSED) {
        pressedKey = key;
        return true;
    }
    if (id != KEY_RELEASED || key != pressedKey)
        return false;
    pressedKey = 0;
    // A release too soon after the last accepted one is consumed without effect. The watch
    // restarts only for accepted releases.
    if (keyWatch.elapsed() < KEY_REPEAT_GUARD)
        return true;
    keyWatch.start();
    // A key runs its line directly, while a tap has to post the event because the canvas is still
    // in its hit test.
    if (arrow)
        selectNext(key == KEY_UP || key == KEY_LEFT);
    else if (selected >= 0)
        handleSkinEvent(RUN_LINE, this, 0, 0, false, lineAt(selected), nullptr);
    return true;
}

// The outline is the bubble's hit shape as well; null arrays clear it to zero points, and the
// bubble can't be tapped.
void MultilineMapMarker::setOutline(const int* xs, const int* ys)
{
    if (bubble)
        bubble->setPoints(xs, ys, xs ? OUTLINE_POINTS : 0);
}

void MultilineMapMarker::paint(VLKObject* object, int, MapTransform* view, Graphics* g)
{
    if (!bubble || object != static_cast<VLKObject*>(bubble))
        return;
    // Out of sight, or nothing to say: no outline, so that nothing is hit either.
    if (!view || !g || !canvas || lines.size() == 0 || !view->contains(bubble->x, bubble->y)) {
        setOutline(nullptr, nullptr);
        return;
    }
    // Wrapping adds lines, so it has to come before the line count and the widest line are taken.
    if (wrapPending) {
        wrapLines();
        wrapPending = false;
    }
    Font* markerFont = getSkinFont(u"MARKER");
    if (!markerFont)
        markerFont = font;
    FontMetrics* metrics = markerFont && skinRP ? skinRP->getFontMetrics(*markerFont) : nullptr;
    if (!metrics) {
        setOutline(nullptr, nullptr);
        return;
    }
    const int n = lines.size();
    const int h = metrics->getHeight();
    int widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, metrics->stringWidth(lineAt(i)->text));
    g->setFont(*markerFont);
    // L is the line pitch, q the padding unit, T the height of all lines and W the widest line. A
    // font height of 16 with 3 lines gives L 20, q 5 and T 60; the examples below use these with W
    // 100.
    const int L = h + 4, q = L / 4, T = L * n, W = widest;
    const int highRes = getSkinInt(String(u"HIGHRESSCALE"));
    const int s = highRes == NO_INT ? 1 : std::max(highRes, 1);
    g->setStroke(s, nullptr, 1);
    int sx = 0, sy = 0;
    if (anchorId >= 0)
        view->mapToScreen(mapX, mapY, 0, sx, sy);
    else
        view->mapToScreen(bubble->x, bubble->y, 0, sx, sy);
    // Kept for handleObjectEvent, which compares a tap with the tip as it was last painted.
    screenAnchorX = sx;
    screenAnchorY = sy;
    const Color black(0, 0, 0, 255), white(255, 255, 255, 255);
    Color* bgColour = getSkinColor(u"COL_BG");
    const Color background = bgColour ? *bgColour : white;
    Color* olColour = getSkinColor(u"COL_OL");
    const int cw = canvas->width, ch = canvas->height;
    // The metrics go back to the root panel however the paint ends.
    std::unique_ptr<FontMetrics, std::function<void(FontMetrics*)>> held(
        metrics, [this](FontMetrics* m) { skinRP->releaseFontMetrics(m); });

    // Key mode draws a plain box around the point, without a pointer. At (100, 100) it spans x 40
    // to 155 and y 60 to 130, and the baselines are 83, 103 and 123. The outline repeats a corner
    // to fill its fixed number of points.
    if (keyBasedMode) {
        const int left = sx - 2 * q - W / 2, right = left + 3 * q + W;
        const int bottom = sy + T / 2, top = bottom - 2 * q - T;
        const int xs[OUTLINE_POINTS] = {left, left, right, right, left, left, left, left};
        const int ys[OUTLINE_POINTS] = {top, bottom, bottom, top, top, top, top, top};
        setOutline(xs, ys);
        g->setColor(background);
        g->fillRect(left, top, right - left, bottom - top);
        g->setColor(olColour ? *olColour : black);
        g->fillRect(left, top, right - left, 2 * s);
        g->drawRect(left, top, right - left, bottom - top);
        paintLines(g, metrics, left + q, bottom + (1 - n) * L - 3 * q / 2, L, W, s);
        return;
    }

    // k is the pointer's width at the box, here 15. Too near the left or right edge the pointer
    // doesn't fit, so the bubble isn't drawn and its outline is cleared: on a canvas 240 wide that
    // is sx above 220 or below 2.
    const int k = std::min(W / 4, 3 * L / 4);
    if (sx > cw - k - q || sx < q / 2) {
        setOutline(nullptr, nullptr);
        return;
    }
    const int d = 7 * L / 4;
    const bool roomAbove = sy - d - T >= 0, roomBelow = sy + d + T <= ch;
    // The side changes only when exactly one side has room. Otherwise the last choice stays,
    // starting with above as set by show, so the bubble doesn't jump while the map moves.
    if (!roomAbove && roomBelow)
        above = false;
    else if (roomAbove && !roomBelow)
        above = true;
    // nearY is the edge facing the point and farY the opposite one. With sy 200 and the bubble
    // above, d is 35, nearY 165 and farY 95.
    const int nearY = above ? sy - d : sy + d;
    const int farY = above ? nearY - (T + 2 * q) : nearY + (T + 2 * q);
    // The box starts a fifth of the text width left of the point and is pushed back inside the
    // canvas. With a width of 240, sx 100 gives left 78, while sx 180 would end at 273 and is
    // moved to left 125.
    int left = sx - W / 5 - 2;
    if (left + 3 * q + W > cw)
        left = cw - 3 * q - W;
    else if (left < 0)
        left = 0;
    const int right = left + 3 * q + W;
    // One closed polygon for box and pointer, beginning and ending at the tip, so a tap on the
    // pointer hits the bubble too.
    const int xs[OUTLINE_POINTS] = {sx, sx, left, left, right, right, sx + k, sx};
    const int ys[OUTLINE_POINTS] = {sy, nearY, nearY, farY, farY, nearY, nearY, sy};
    setOutline(xs, ys);
    // When the bubble is above, farY is the smaller value; sorting the edges gives the fill a top
    // and a positive height on both sides.
    const int boxTop = std::min(nearY, farY), boxHeight = std::abs(farY - nearY);
    const int tipXs[3] = {sx, sx, sx + k}, tipYs[3] = {nearY, sy, nearY};
    g->setColor(background);
    g->fillRoundRect(left, boxTop, right - left, boxHeight, L / 2, L / 2, false);
    g->fillPolygon(tipXs, tipYs, 3, false);
    Color* tooltipColour = getSkinColor(u"COL_OL_TOOLTIP");
    // The info flag given to show decides which of two skin colours frames the bubble; black is
    // used when that colour is absent.
    g->setColor(infoMode ? (olColour ? *olColour : black) : (tooltipColour ? *tooltipColour : black));
    g->drawRoundRect(left, boxTop, right - left, boxHeight, L / 2, L / 2);
    g->drawLine(sx, nearY, sx, sy);
    g->drawLine(sx, sy, sx + k, nearY);
    // The box's edge between the pointer's two sides goes: pointer and box are one shape.
    const int e = above ? -1 : 0;
    g->setColor(background);
    g->drawLine(sx + 1, nearY + e, sx + k + 1, nearY + e);
    // Above the point the baselines are counted up from the near edge: with nearY 165 they are
    // 118, 138 and 158. Below, they are counted down from it: nearY 235 gives 257 first.
    const int firstBaseline = above ? nearY + L - 3 * q / 2 - T : nearY + L + q / 2;
    paintLines(g, metrics, left + q, firstBaseline, L, W, s);
}

void MultilineMapMarker::paintLines(Graphics* g, FontMetrics* metrics, int textX, int firstBaseline, int L,
                                    int widest, int s)
{
    const Color black(0, 0, 0, 255), blue(0, 0, 255, 255);
    Color* fontColour = getSkinColor(u"COL_FONT");
    Color* urlColour = getSkinColor(u"COL_FONT_URL");
    Color* highColour = getSkinColor(u"COL_FONT_URL_HIGH");
    Color* highBackground = getSkinColor(u"COL_BG_HIGH");
    Color* underline = getSkinColor(u"COL_UNDERLINE_HIGH");
    const int fontHeight = L - 4;
    for (int i = 0; i < lines.size(); ++i) {
        MarkerLine* line = lineAt(i);
        const int baseline = firstBaseline + i * L;
        // Each paint renews the hit areas in screen coordinates, so they follow the map. As y is
        // the baseline, a line's area reaches upwards from it by its height.
        line->x = textX;
        line->y = baseline;
        line->width = bounds.width;
        line->height = keyBasedMode ? fontHeight + 6 : L + 2;
        if (!line->action) {
            g->setColor(fontColour ? *fontColour : black);
        } else if (i != selected) {
            g->setColor(urlColour ? *urlColour : blue);
        } else {
            // The highlight goes down first, then the underline, then the text, so that the text
            // stays on top. Without the highlight colours the selected line looks like the other
            // action lines.
            if (highBackground) {
                g->setColor(*highBackground);
                if (keyBasedMode)
                    g->fillRect(textX, baseline - L + 4, widest + 4, L);
                else
                    g->fillRoundRect(textX, baseline - L + 4, widest + 4, L, L / 4, L / 4, false);
            }
            if (underline) {
                g->setColor(*underline);
                g->drawLine(textX, baseline + s, textX + metrics->stringWidth(line->text) + 2 * s, baseline + s);
            }
            g->setColor(highColour ? *highColour : (urlColour ? *urlColour : blue));
        }
        g->drawString(line->text, textX, baseline);
    }
}

// Handles taps on the bubble; events other than a released button go to the base class and return
// 0. The point comes in map coordinates and is converted, because the line areas are in screen
// coordinates.
int MultilineMapMarker::handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton,
                                          int clickCount, int modifiers)
{
    if (eventId != Event::MOUSE_UP) {
        MapMarker::handleObjectEvent(object, eventId, x, y, rightButton, clickCount, modifiers);
        return 0;
    }
    std::unique_ptr<MapTransform> view(getMapView());
    int px = 0, py = 0;
    if (view)
        view->mapToScreen(x, y, 0, px, py);
    if (!rightButton && actionLineCount > 0 && view) {
        for (int i = 0; i < lines.size(); ++i) {
            MarkerLine* line = lineAt(i);
            // Only the vertical position counts, with both limits excluded: baseline 118 and
            // height 22 cover 97 to 117. Neighbouring areas share one row, where the upper line
            // wins because it is tested first.
            if (!line->action || py <= line->y - line->height || py >= line->y)
                continue;
            // The canvas is in the middle of its hit test: the action runs once that is over.
            postUIEvent(RUN_LINE, this, 0, 0, false, line, nullptr);
            // The line's event is already posted when the base class gets the tap, which happens
            // only if the skin has this entry.
            if (getSkinString(String(u"TT_CLOSE_TOOLTIP_AFTER_ACTION")))
                MapMarker::handleObjectEvent(object, eventId, x, y, rightButton, clickCount, modifiers);
            return 1;
        }
    }
    // A tap in the narrow strip around the tip's x position is not taken and the base class isn't
    // told. The height of the tap plays no part.
    if (std::abs(screenAnchorX - px) < TIP_MARGIN)
        return 0;
    MapMarker::handleObjectEvent(object, eventId, x, y, rightButton, clickCount, modifiers);
    return 1;
}
