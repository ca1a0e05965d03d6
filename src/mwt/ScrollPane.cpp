// The scrolled viewport over one content widget.
#include "mwt/ScrollPane.h"

#include <cstdint>
#include <initializer_list>

#include "mawt/Event.h"
#include "mawt/Graphics.h"
#include "mbase/Integer.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Scrollbar.h"

namespace {

// Shows one content widget through a viewport that two optional bars scroll. Skin arguments name
// the bars, the content and the step settings; layout then decides which bars are needed, feeds
// them their range and steps, and places the content at the negated bar values. A bar that moves
// sends VALUE_CHANGED, which runs layout again and repaints the view. update paints the content
// clipped to the view and then the bars under the wider clip.
bool present(const String& part) { return part.length() > 0 && !part.equalsIgnoreCase(u"none"); }

} // namespace

bool ScrollPane::instanceof(int classId) const
{
    return classId == OID_SCROLLPANE || MWTComponent::instanceof(classId);
}

void ScrollPane::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    String base = keyPrefix.length() > 0 && name ? *name + u"_" : String();
    if (Rectangle* r = getSkinRect(keyPrefix + u"SP_INS"))
        insets.setBounds(r->x, r->y, r->width, r->height);
    // The arguments are read strictly in order: horizontal bar, vertical bar, "y" for sliding,
    // content, horizontal unit, vertical unit. A bar given as "none" still takes its place and
    // leaves its pointer null.
    setArgs(getSkinString(base + u"ARGS"), u",");
    String part = *nextArg();
    if (present(part))
        horizontalBar = dynamic_cast<Scrollbar*>(findCreatedChild(part, true));
    part = *nextArg();
    if (present(part))
        verticalBar = dynamic_cast<Scrollbar*>(findCreatedChild(part, true));
    for (Scrollbar* bar : {horizontalBar, verticalBar})
        if (bar)
            bar->setLayer(2);
    animated = nextArg()->equalsIgnoreCase(u"y");
    part = *nextArg();
    const bool hasContent = present(part);
    String contentName = part;
    part = *nextArg();
    // A skin gives the unit as a percentage, stored negated for feed: 25 becomes -25. Negating in
    // 64 bits keeps the lowest int from overflowing.
    if (part.length() > 0)
        hUnit = Math::clampToInt(-(int64_t)Integer::parseInt(part, 10));
    part = *nextArg();
    if (part.length() > 0)
        vUnit = Math::clampToInt(-(int64_t)Integer::parseInt(part, 10));
    // The content is made last because SET_CONTENT runs layout, which already needs the bars, the
    // sliding flag and both units. A name this pane cannot create is tried with the parent.
    if (hasContent) {
        MWTComponent* made = createChildNoInit(contentName);
        if (!made && newParent)
            made = newParent->createChildNoInit(contentName);
        if (made)
            handleSkinEvent(SET_CONTENT, made, 0, 0, false, nullptr, nullptr);
    }
    flags |= FOCUSABLE;
}

void ScrollPane::setContent(MWTComponent* widget)
{
    // The old content is detached here, not deleted.
    if (content)
        removeChild(content);
    content = widget;
    if (content) {
        addChild(content, -1);
        content->setLayer(1);
        content->setVisible(true);
    }
    // layout returns early without content, so the bars are hidden here first; with content it
    // shows those it needs.
    for (Scrollbar* bar : {horizontalBar, verticalBar})
        if (bar)
            bar->setVisible(false);
    layout(-1, -1);
}

void ScrollPane::feed(Scrollbar* bar, int range, int view, int unitSetting, int blockSetting)
{
    // The range goes first, since SET_RANGE resets both steps of the bar. It also clamps the value
    // without notifying, so feeding a bar from layout does not start another layout.
    bar->handleSkinEvent(Scrollbar::SET_RANGE, this, range, view, false, nullptr, nullptr);
    // A setting of -25 with a view of 200 gives a unit of 50 and a block of 200. A setting of 0
    // takes the other branch, where the bar ignores it and keeps the steps derived from the range.
    if (unitSetting < 0) {
        // Steps come from skins and events: worked in 64 bits and held at the int range.
        const int unit = Math::clampToInt(-(int64_t)unitSetting * view / 100);
        bar->handleSkinEvent(Scrollbar::SET_INCREMENTS, this, unit, view, false, nullptr, nullptr);
    } else
        bar->handleSkinEvent(Scrollbar::SET_INCREMENTS, this, unitSetting, blockSetting, false, nullptr, nullptr);
}

void ScrollPane::layout(int w, int h)
{
    // A width of -1 means lay out again at the present size.
    if (w != -1) {
        bounds.width = (int16_t)w;
        bounds.height = (int16_t)h;
    }
    if (!content)
        return;
    const int W = bounds.width, H = bounds.height;
    const int left = insets.x, top = insets.y, right = insets.width, bottom = insets.height;
    // Margins come from skins: sums with them are taken in 64 bits and held at the int range.
    bool needH = horizontalBar && content->home.width > (int64_t)W - left - right;
    viewHeight = Math::clampToInt((int64_t)H - (needH ? horizontalBar->home.height : 0) - bottom - top);
    const bool needV = verticalBar && content->home.height > viewHeight;
    viewWidth = Math::clampToInt((int64_t)W - (needV ? verticalBar->home.width : 0) - right - left);
    // The vertical bar narrows the view, so the width is tested again: content 95 wide fits a pane
    // of 100, but not the 90 left beside a bar of 10.
    needH = horizontalBar && content->home.width > viewWidth;
    if (horizontalBar)
        horizontalBar->setVisible(needH);
    if (verticalBar)
        verticalBar->setVisible(needV);
    // home.y of the horizontal bar is its distance up from the bottom edge: with a height of 200
    // and home.y 16 it sits at 184. The vertical bar uses home.x from the right edge in the same
    // way.
    if (needH) {
        horizontalBar->setBounds(0, H - horizontalBar->home.y, Math::clampToInt((int64_t)viewWidth + right + left),
                                 horizontalBar->home.height);
        feed(horizontalBar, content->home.width, viewWidth, hUnit, hBlock);
    }
    if (needV) {
        verticalBar->setBounds(W - verticalBar->home.x, 0, verticalBar->home.width,
                               Math::clampToInt((int64_t)viewHeight + bottom + top));
        feed(verticalBar, content->home.height, viewHeight, vUnit, vBlock);
    }
    // The values are read after feed, which may have lowered them to the new range. A left margin
    // of 4 and a value of 30 put the content at -26.
    const int x = Math::clampToInt((int64_t)left - (needH ? horizontalBar->value : 0));
    const int y = Math::clampToInt((int64_t)top - (needV ? verticalBar->value : 0));
    if (!animated) {
        content->setBounds(x, y, content->home.width, content->home.height);
        return;
    }
    // A sliding pane sets just the target and the size; the present position stays as the start of
    // the slide.
    content->targetX = (int16_t)x;
    content->targetY = (int16_t)y;
    content->bounds.width = content->home.width;
    content->bounds.height = content->home.height;
    content->flags |= SLIDING;
}

int ScrollPane::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case SET_CONTENT:
        setContent(source);
        return 1;
    case SET_H_INCREMENTS:
        hUnit = x;
        hBlock = y;
        layout(-1, -1);
        return 1;
    case SET_V_INCREMENTS:
        vUnit = x;
        vBlock = y;
        layout(-1, -1);
        return 1;
    case Scrollbar::VALUE_CHANGED:
        layout(bounds.width, bounds.height);
        repaint(insets.x, insets.y, viewWidth, viewHeight);
        return 1;
    case Event::KEY_PRESSED:
        // A key that no bar takes falls through to the base class.
        if (event && Scrollbar::scrollByKey(*event, verticalBar, horizontalBar, true))
            return 1;
        break;
    default:
        break;
    }
    return MWTComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void ScrollPane::update(Graphics& g, bool force)
{
    if (!(flags & (VISIBLE | SLIDING)) && !force)
        return;
    paint(g);
    Rectangle clip;
    // The clip is kept before it is narrowed to the view, because the bars may lie outside the
    // view. It is put back once the translation is undone, so its coordinates fit again.
    g.getClipBounds(clip);
    if (content) {
        g.clipRect(insets.x, insets.y, viewWidth, viewHeight);
        g.translate(content->bounds.x, content->bounds.y);
        content->update(g, force || isSliding());
        g.translate(-content->bounds.x, -content->bounds.y);
        g.resetClip();
        g.clipRect(clip);
    }
    for (Scrollbar* bar : {horizontalBar, verticalBar}) {
        if (!bar || !bar->isVisible())
            continue;
        const ShortRect& b = bar->bounds;
        if (b.x >= clip.x + clip.width || b.y >= clip.y + clip.height || clip.x >= b.x + b.width ||
            clip.y >= b.y + b.height)
            continue;
        g.translate(b.x, b.y);
        bar->update(g, false);
        g.translate(-b.x, -b.y);
    }
}
