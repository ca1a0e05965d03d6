// The single-column selection list.
#include "mwt/List.h"

#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Scrollbar.h"
#include "mwt/SelectByKey.h"
#include "mwt/SkinRP.h"
#include "mwt/TablePanel.h"

namespace {

// Keeps text items with one selected row and supplies the scrolling table beneath it with row
// sizes, cell widgets and their contents. The skin names up to three button templates, and a row's
// look follows from the selection and the focus. Mouse releases and keys both change the
// selection, lay the table out again and report to the listener. Item widths are measured late:
// adding an item only marks the measurement as stale, and the next update redoes it before
// anything is drawn.
constexpr int LOG_ERROR = 4;

} // namespace

List::List() : items(10), images(10) {}

List::~List()
{
    items.removeAllElements(true);
    images.removeAllElements(false);
    if (skinRP && fontMetrics)
        skinRP->releaseFontMetrics(fontMetrics);
}

bool List::instanceof(int classId) const { return classId == OID_LIST || ListBase::instanceof(classId); }

// A child that is not a label-and-image button counts as no template, which makes the cast sound.
LIButton* List::makeTemplate(const String& templateName)
{
    MWTComponent* made = createChildNoInit(templateName);
    return made && made->instanceof(OID_LIBUTTON) ? static_cast<LIButton*>(made) : nullptr;
}

void List::initSkin(MWTComponent* newParent, const String* skinName)
{
    ListBase::initSkin(newParent, skinName);
    String key = keyPrefix.length() > 0 && name ? *name + u"_LIST_ARGS" : String(u"LIST_ARGS");
    setArgs(getSkinString(key), u",");
    cellTemplate = makeTemplate(*nextArg());
    selectedFocusTemplate = makeTemplate(*nextArg());
    const String third = *nextArg();
    // With "none", a selected row looks the same with and without the focus, and focus changes
    // then need no new layout here.
    selectedTemplate = third.equalsIgnoreCase(u"none") ? selectedFocusTemplate : makeTemplate(third);
    rowHeight = argumentSource->nextInt();
    // The skin's rectangle replaces the base's insets; one the base allocated is deleted first,
    // and the new one is not owned.
    if (Rectangle* r = getSkinRect(keyPrefix + u"LIST_INS")) {
        if (ownsInsets)
            delete insets;
        insets = r;
        ownsInsets = false;
    }
    listener = newParent;
    flags |= FOCUSABLE;
    if (body)
        body->flags &= ~FOCUSABLE;
    selected = -1;
    contentWidth = 0;
    updateLayout(true);
}

int List::getColumnsWidth(int, int, int count)
{
    // The column fills the room left of a visible bar unless the content is wider. With the bar at
    // x = 108, 107 is available: content 90 wide gives 107, content 150 wide gives 150 and has to
    // scroll.
    const int available = verticalScrollbar && verticalScrollbar->isVisible() ? verticalScrollbar->bounds.x - 1
                                                                               : bounds.width;
    return Math::clampToInt((int64_t)count * (contentWidth > available ? contentWidth : available));
}

int List::getRowsHeight(int, int, int count) { return Math::clampToInt((int64_t)count * rowHeight); }

MWTComponent* List::getCellTemplate(int, int, int row)
{
    if (row != selected)
        return cellTemplate;
    return skinRP && skinRP->focusOwner == this ? selectedFocusTemplate : selectedTemplate;
}

// A cell is a new widget made under the template's name, so the template itself is never used as a
// cell.
MWTComponent* List::createCell(MWTComponent* cellTemplate)
{
    const String templateName = cellTemplate->name ? *cellTemplate->name : String();
    MWTComponent* cell = createChildNoInit(templateName);
    if (!cell) {
        Log::getLog()->log(String(u"List::createCell() failed for ") + templateName, LOG_ERROR);
        return nullptr;
    }
    cell->flags &= ~FOCUSABLE;
    return cell;
}

void List::prepareCell(int, MWTComponent* cell, int, int row)
{
    // Set or cleared on each call, so a cell prepared for another row does not keep the old row's
    // look.
    cell->flags = row == selected ? (cell->flags | SELECTED) : (cell->flags & ~SELECTED);
    // A header's row need not name an item (none at all while the list is empty).
    if (row >= 0 && row < items.size() && cell->instanceof(OID_LIBUTTON)) {
        if (Label* label = static_cast<LIButton*>(cell)->label)
            label->setText(&itemAt(row), nullptr);
    }
    cell->setDisabled(isDisabled());
}

void List::report(int index, bool flag)
{
    if (listener)
        listener->handleSkinEvent(SELECTED_EVENT, this, index, lastKey, flag, nullptr, nullptr);
}

bool List::cellEvent(int, int, int row, int id, MWTComponent*, int, int, bool, Object*, Event*)
{
    // Only a mouse release selects; other events end here without effect.
    if (id != Event::MOUSE_UP)
        return true;
    selected = row;
    ensureCellVisible(0, row);
    updateLayout(true);
    report(row, true);
    // Cleared after the report, which passes the key on to the listener.
    lastKey = 0;
    return true;
}

void List::addItem(const String& text, Rectangle* image)
{
    items.addElement(new String(text));
    images.addElement(image ? image : getSkinRect(keyPrefix + u"EMPTYIMG"));
    measured = false;
}

void List::removeAll()
{
    items.removeAllElements(true);
    images.removeAllElements(false);
    // measure() only ever widens this, so it has to start again from 0 once the items are gone.
    contentWidth = 0;
    selected = -1;
    updateLayout(true);
}

int List::indexOf(const Object* object) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items.elementAt(i)->equals(object))
            return i;
    return -1;
}

// notify 0 changes the selection silently. The new row is stored and scrolled to before the
// layout, which then takes up the bar's new value.
void List::select(int index, int notify, bool scroll)
{
    selected = index;
    if (scroll)
        ensureCellVisible(0, index);
    updateLayout(true);
    if (notify && listener)
        report(index, notify == 2);
    lastKey = 0;
}

bool List::measure()
{
    if (!fontMetrics) {
        if (!skinRP || !cellTemplate || !cellTemplate->font)
            return false;
        fontMetrics = skinRP->getFontMetrics(*cellTemplate->font);
        if (!fontMetrics)
            return false;
    }
    if (measured)
        return true;
    measured = true;
    if (Label* label = cellTemplate->label) {
        for (int i = items.size() - 1; i >= 0; --i) {
            label->setText(&itemAt(i), nullptr);
            for (int k = 0; k < label->lineCount(); ++k) {
                const int w = label->home.x + fontMetrics->stringWidth(label->lineAt(k));
                if (w > contentWidth)
                    contentWidth = w;
            }
        }
    }
    // The new width can change which bars are needed.
    updateLayout(true);
    return true;
}

void List::update(Graphics& g, bool force)
{
    if (!measure())
        return;
    ListBase::update(g, force);
}

int List::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if ((id == Event::GOT_FOCUS || id == Event::LOST_FOCUS) && selectedTemplate != selectedFocusTemplate)
        updateLayout(true);
    if (id != Event::KEY_PRESSED || !event)
        return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
    // Stored before the key is handled, so that a selection it causes can report it.
    lastKey = event->key;
    if (selectByKey(event->key, selected, items.size(), [this](int row, int mode) { select(row, mode, true); }))
        return 1;
    return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
}
