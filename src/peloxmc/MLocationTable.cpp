// The table of places under the map.
#include "peloxmc/MLocationTable.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "mapengine/ViewMath.h"
#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mbase/Math.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Scrollbar.h"
#include "mwt/SelectByKey.h"
#include "mwt/Skin.h"
#include "mwt/SkinRP.h"
#include "mwt/TablePanel.h"
#include "peloxmc/CellIcon.h"
#include "peloxmc/LoaderTickets.h"
#include "peloxmc/MMCImageObject.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/PeloxMCObjectHandler.h"
#include "peloxmc/TextBreaker.h"

namespace {

// Plain, selected with the focus, selected without it; each as text cell and as icon cell.
const char16_t* const TEMPLATE_NAMES[6] = {u"LR_REFCELL",     u"LR_REFCELL_SEL",     u"LR_REFCELL_ACT",
                                           u"LR_REFCELL_IMG", u"LR_REFCELL_SEL_IMG", u"LR_REFCELL_ACT_IMG"};
const char16_t* const OBJECT_HANDLER = u"OBJECTHANDLER";
// Characters per pixel of the average character width's unit (the double nearest 1 / 7.8).
constexpr double CHARACTER_FACTOR = 0.12820512820512822;
constexpr int DEFAULT_LINE_HEIGHT = 32;
// Added to the skin's distance column: on normal screens, and on screens of more than 1.5 times their resolution.
constexpr int DISTANCE_MARGIN = 20;
constexpr int DISTANCE_MARGIN_HIGH = 50;
constexpr double HIGH_RESOLUTION = 1.5;

// The nearest map panel above widget, or null.
MMCPanel* mapPanelOf(MWTComponent* widget)
{
    for (MWTComponent* p = widget; p; p = p->parent)
        if (MMCPanel* panel = dynamic_cast<MMCPanel*>(p))
            return panel;
    return nullptr;
}

// The skin declares a child of that name.
bool declared(MWTComponent* widget, const String& name)
{
    return widget->getSkinString(String(u"C_") + name) != nullptr;
}

// At most most units of text, never ending inside a pair.
String capped(const String& text, int most)
{
    return text.length() <= most ? text : text.substring(0, text.cutLength(most));
}

} // namespace

MLocationTable::MLocationTable() : markerImage(MARKER_IMAGE), selectedMarkerImage(SELECTED_MARKER_IMAGE) {}

MLocationTable::~MLocationTable()
{
    iconLoader.clear();
    LoaderTickets::drop(ticket);
    removeObjects();
    for (Row& row : rows)
        delete row.icon;
    if (objectHandler)
        objectHandler->watch(&objectHandler, false);
}

void MLocationTable::initSkin(MWTComponent* newParent, const String* skinName)
{
    ListBase::initSkin(newParent, skinName);
    listener = newParent;
    flags |= FOCUSABLE;
    if (body)
        body->flags &= ~FOCUSABLE;
    for (int i = 0; i < 6; ++i) {
        const String name(TEMPLATE_NAMES[i]);
        templates[i] = declared(this, name) ? createChildNoInit(name) : nullptr;
        if (templates[i])
            templates[i]->flags &= ~FOCUSABLE;
    }
    // A look the skin leaves out borrows its kin's: the selected one the other selected one, then the plain one.
    for (int image = 0; image <= 3; image += 3) {
        MWTComponent*& plain = templates[image];
        MWTComponent*& focused = templates[image + 1];
        MWTComponent*& unfocused = templates[image + 2];
        if (!focused)
            focused = unfocused ? unfocused : plain;
        if (!unfocused)
            unfocused = focused;
    }
    const int width = getSkinInt(keyPrefix + u"AVERAGECHARWIDTH");
    averageCharWidth = width == NO_INT || width <= 0 ? 1.0 : width;
    const int height = getSkinInt(keyPrefix + u"ROWHEIGHT");
    lineHeight = height == NO_INT ? DEFAULT_LINE_HEIGHT : std::max(height, 0);
    if (objectHandler)
        objectHandler->watch(&objectHandler, false);
    objectHandler = findObjectHandler();
    if (objectHandler)
        objectHandler->watch(&objectHandler, true);
    updateLayout(true);
}

PeloxMCObjectHandler* MLocationTable::findObjectHandler()
{
    MMCPanel* panel = mapPanelOf(parent);
    const String name(OBJECT_HANDLER);
    if (!panel || !declared(panel, name))
        return nullptr;
    return dynamic_cast<PeloxMCObjectHandler*>(panel->findCreatedChild(name, true));
}

PeloxMCObjectHandler* MLocationTable::getObjectHandler() { return objectHandler; }

int MLocationTable::getColumnWidth(int column)
{
    if (column == 0)
        return column0Width;
    if (column == 2)
        return column2Width;
    if (column != 1)
        return 0;
    int64_t width = (int64_t)bounds.width - column0Width - column2Width;
    if (insets)
        width -= (int64_t)insets->x + insets->width;
    if (verticalScrollbar && verticalScrollbar->isVisible())
        width -= std::max<int>(verticalScrollbar->home.width, 0);
    return Math::clampToInt(std::max<int64_t>(width, 0));
}

int MLocationTable::getColumnsWidth(int, int first, int count)
{
    int64_t sum = 0;
    for (int c = first; c < first + count && c < 3; ++c)
        sum += getColumnWidth(c);
    return Math::clampToInt(sum);
}

int MLocationTable::getRowsHeight(int, int, int count)
{
    // The line height comes from the skin: the product is taken in doubles and stops at the int range.
    return ViewMath::truncInt(static_cast<double>(count) * lineHeight * linesPerRow);
}

MWTComponent* MLocationTable::getCellTemplate(int, int column, int row)
{
    const int image = column == 0 ? 3 : 0;
    if (row != selection)
        return templates[image];
    const bool focused = skinRP && skinRP->focusOwner == this;
    return templates[image + (focused ? 1 : 2)];
}

MWTComponent* MLocationTable::createCell(MWTComponent* cellTemplate)
{
    if (!cellTemplate || !cellTemplate->name)
        return nullptr;
    MWTComponent* cell = createChildNoInit(*cellTemplate->name);
    if (!cell)
        return nullptr;
    // A text wider than its column is cut at the cell's edge.
    cell->flags = (cell->flags & ~FOCUSABLE) | CLIP_CHILDREN;
    return cell;
}

void MLocationTable::prepareCell(int, MWTComponent* cell, int column, int row)
{
    cell->setDisabled(isDisabled());
    if (row < 0 || row >= getRowCount())
        return;
    const Row& r = rows[static_cast<size_t>(row)];
    // The icon column's cell shows no words: update draws the icon over it.
    const String shown = column == 1 ? r.lines : column == 2 ? r.distance : String();
    if (LIButton* button = cell->instanceof(OID_LIBUTTON) ? static_cast<LIButton*>(cell) : nullptr) {
        if (button->label || shown.length() > 0)
            button->setText(&shown, nullptr);
    } else if (Label* label = dynamic_cast<Label*>(cell)) {
        label->setText(&shown, nullptr);
    }
}

bool MLocationTable::cellEvent(int, int, int row, int id, MWTComponent*, int, int, bool, Object*, Event*)
{
    if (id == Event::MOUSE_UP && row >= 0 && row < getRowCount())
        select(row, MODE_ACTIVATED, true);
    return true;
}

Rectangle* MLocationTable::imageOf(const String& key)
{
    if (Rectangle* r = getSkinRect(key))
        return r;
    return getSkinRect(key + u"_S0");
}

void MLocationTable::update(Graphics& g, bool force)
{
    ListBase::update(g, force);
    if ((!isVisible() && !force) || !body || !body->isVisible())
        return;
    MImageLib* strip = skin ? skin->image : nullptr;
    Rectangle* empty = imageOf(String(u"EMPTY"));
    for (int row = body->firstRow; row < body->endRow && row < getRowCount(); ++row) {
        const MWTComponent* cell = body->cellAt(0, row);
        if (!cell || cell->bounds.width <= 0)
            continue;
        const Row& r = rows[static_cast<size_t>(row)];
        if (r.imageKey.length() > 0) {
            Rectangle* image = imageOf(r.imageKey);
            if (strip && (image || empty))
                drawCellIcon(g, *body, *cell, *strip, image ? *image : *empty);
            continue;
        }
        const MMCLocation* location = dynamic_cast<const MMCLocation*>(r.icon);
        // An icon is drawn once its wait is over: the icons of a list come together.
        if (r.icon && r.icon->image && !(location && location->pending)) {
            drawCellIcon(g, *body, *cell, *r.icon->image, *r.icon);
            continue;
        }
        // A row without icon, or whose icon names no symbol, shows the empty image; one still loading nothing.
        if ((!r.icon || r.icon->symbol < 0) && strip && empty)
            drawCellIcon(g, *body, *cell, *strip, *empty);
    }
}

void MLocationTable::wrap(Row& row)
{
    const int width = getColumnWidth(1);
    // Before the table has a width the text stays one line; it is wrapped once the width is known.
    if (width <= 0) {
        row.lines = row.text;
        row.lineCount = 1;
        return;
    }
    const String blank(u" ");
    TextBreaker breaker(static_cast<int>(width / (averageCharWidth * CHARACTER_FACTOR)), &blank);
    int count = 1;
    String* broken = breaker.breakText(&row.text, count, nullptr);
    row.lines = broken ? *broken : String();
    delete broken;
    row.lineCount = count;
    if (count >= linesPerRow)
        linesPerRow = count + 1;
}

void MLocationTable::layout(int w, int h)
{
    ListBase::layout(w, h);
    if (w < 0 || rewrapping)
        return;
    // The texts follow the text column: a new table width, or the scroll bar coming or going.
    for (int round = 0; round < 2; ++round) {
        const int width = getColumnWidth(1);
        if (width <= 0 || width == wrapWidth)
            return;
        wrapWidth = width;
        for (Row& row : rows)
            wrap(row);
        rewrapping = true;
        updateLayout(true);
        rewrapping = false;
    }
}

String MLocationTable::shownText(const String& text)
{
    String out, part;
    // A part ends at a line feed and at a comma that a blank, a line feed or the end follows; empty parts go with
    // the separator before them.
    auto endPart = [&]() {
        part.trim();
        if (part.length() > 0)
            out.append(out.length() > 0 ? u", " : u"").append(part);
        part.clear();
    };
    for (int i = 0; i < text.length(); ++i) {
        const MCHAR c = text.charAt(i);
        const MCHAR next = text.charAt(i + 1);
        if (c == u'\n' || (c == u',' && (next == 0 || next == u' ' || next == u'\n')))
            endPart();
        else
            part.append(c);
    }
    endPart();
    return out;
}

void MLocationTable::addRow(const String& text, const String& distance, int x, int y, const String* imageKey,
                            MMCSymbolImage* icon)
{
    Row row{String(), nullptr, String(), String(), 1, String(), x, y, -1};
    if (imageKey) {
        row.imageKey = *imageKey;
        delete icon;
    } else if (icon) {
        // Drawn in this table's tree: the application and the map of this panel give its strip.
        icon->init(skinRP, -1);
        row.icon = icon;
    }
    row.text = capped(shownText(text), MAX_TEXT);
    row.distance = capped(distance, MAX_DISTANCE).trim();
    wrap(row);
    if (objectHandler) {
        MMCImageObject* object = objectHandler->create(markerImage, String(), x, y);
        row.objectId = object ? object->number : -1;
    }
    rows.push_back(row);
    if (MMCLocation* location = dynamic_cast<MMCLocation*>(row.icon))
        waitForIcon(location);
    updateLayout(true);
}

void MLocationTable::waitForIcon(MMCLocation* icon)
{
    iconLoader.add(icon);
    if (!icon->pending || iconLoader.isWaiting())
        return;
    Trigger* trigger = skinRP && skinRP->appContext ? skinRP->appContext->getTrigger() : nullptr;
    if (!trigger) {
        icon->pending = false;
        return;
    }
    // A wait that ended before this icon came: a new one, the old call-back reaching nobody.
    LoaderTickets::drop(ticket);
    ticket = LoaderTickets::take(this, EVENT_ICONS_ARRIVED);
    iconLoader.start(trigger, LoaderTickets::arrived, ticket);
}

void MLocationTable::select(int row, int mode, bool scroll)
{
    if (row < 0 || row >= getRowCount())
        row = -1;
    if (row == selection && mode == MODE_ACTIVATED) {
        // The chosen row once more: the first time arms the table, the next one reaches the owner.
        if (!armed) {
            armed = true;
            mode = MODE_SILENT;
        } else {
            armed = false;
        }
    }
    if (mode == MODE_MOVED)
        armed = true;
    const int old = selection;
    selection = row;
    if (scroll && row >= 0)
        ensureCellVisible(0, row);
    updateLayout(true);
    if (objectHandler && old != row && objectIdAt(old) >= 0)
        objectHandler->setImage(objectIdAt(old), markerImage);
    if (objectHandler && objectIdAt(row) >= 0)
        objectHandler->setImage(objectIdAt(row), selectedMarkerImage);
    showSelectionMarker(row);
    const int key = pendingKey;
    pendingKey = 0;
    // Told last: the owner may fill the table anew.
    if (mode != MODE_SILENT && listener)
        listener->handleSkinEvent(SELECTED_EVENT, this, row, key, mode == MODE_ACTIVATED, nullptr, nullptr);
}

void MLocationTable::showSelectionMarker(int row)
{
    if (!objectHandler)
        return;
    int x = -1, y = -1;
    mapPoint(row, x, y);
    if (markerId < 0) {
        if (row < 0)
            return;
        MMCImageObject* marker = objectHandler->create(String(SELECTED_MARKER_IMAGE), String(), x, y);
        markerId = marker ? marker->number : -1;
        return;
    }
    objectHandler->place(markerId, x, y);
    objectHandler->setImage(markerId, String(SELECTED_MARKER_IMAGE));
}

void MLocationTable::removeObjects()
{
    if (!objectHandler)
        return;
    for (Row& row : rows) {
        objectHandler->remove(row.objectId);
        row.objectId = -1;
    }
    objectHandler->remove(markerId);
    markerId = -1;
}

void MLocationTable::removeAllRows()
{
    // The wait lets go of the icons before they go.
    iconLoader.clear();
    LoaderTickets::drop(ticket);
    ticket = 0;
    removeObjects();
    for (Row& row : rows)
        delete row.icon;
    rows.clear();
    const int icons = getSkinInt(keyPrefix + u"COLWIDTH0");
    column0Width = icons == NO_INT ? 0 : std::max(icons, 0);
    const int distances = getSkinInt(keyPrefix + u"COLWIDTH2");
    MMCPanel* panel = mapPanelOf(this);
    const int margin = panel && panel->scaleFactor > HIGH_RESOLUTION ? DISTANCE_MARGIN_HIGH : DISTANCE_MARGIN;
    column2Width = (distances == NO_INT ? 0 : std::max(distances, 0)) + margin;
    selection = -1;
    armed = false;
    pendingKey = 0;
    updateLayout(true);
}

void MLocationTable::setColumnWidths(int iconWidth, int distanceWidth)
{
    if (iconWidth >= 0)
        column0Width = iconWidth;
    if (distanceWidth >= 0)
        column2Width = distanceWidth;
    updateLayout(true);
}

void MLocationTable::arm() { armed = true; }

void MLocationTable::sortByName()
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::u16string(a.text.c_str(), static_cast<size_t>(a.text.length())) <
               std::u16string(b.text.c_str(), static_cast<size_t>(b.text.length()));
    });
    updateLayout(true);
}

MMCImageObject* MLocationTable::getSelectedObject()
{
    return objectHandler ? objectHandler->get(objectIdAt(selection)) : nullptr;
}

int MLocationTable::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                    Event* event)
{
    if (id == EVENT_ICONS_ARRIVED && source == this) {
        if (skinRP)
            skinRP->lock();
        // Only the wait of the rows the table holds now: the icons take their strips here, on the UI thread.
        if (ticket != 0 && static_cast<int>(ticket) == x) {
            iconLoader.finish();
            LoaderTickets::drop(ticket);
            ticket = 0;
            repaint();
        }
        if (skinRP)
            skinRP->unlock();
        return 1;
    }
    if (id == Event::GOT_FOCUS || id == Event::LOST_FOCUS)
        updateLayout(true);
    if (id == Event::KEY_PRESSED && event) {
        pendingKey = event->key;
        if (selectByKey(event->key, selection, getRowCount(), [this](int row, int mode) { select(row, mode, true); }))
            return 1;
        pendingKey = 0;
    }
    return ListBase::handleSkinEvent(id, source, x, y, flag, arg, event);
}

String MLocationTable::linesAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].lines : String();
}

String MLocationTable::textAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].text : String();
}

String MLocationTable::distanceAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].distance : String();
}

bool MLocationTable::mapPoint(int row, int& x, int& y) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return false;
    x = rows[static_cast<size_t>(row)].x;
    y = rows[static_cast<size_t>(row)].y;
    return true;
}

int MLocationTable::objectIdAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].objectId : -1;
}

MMCSymbolImage* MLocationTable::iconAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].icon : nullptr;
}

String MLocationTable::imageKeyAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)].imageKey : String();
}
