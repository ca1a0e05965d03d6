// The route result dialog in the result area below the map.
#include "peloxmc/MPenRTResultPanel.h"

#include "mawt/Event.h"
#include "mbase/Log.h"
#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "pelox/RouteAnswer.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/MRouteDescriptionTable.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UIRouting.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_LEFT = 1006;
constexpr int KEY_RIGHT = 1007;
// Screens above it show the description at twice its skin's sizes.
constexpr int HIGH_RESOLUTION_DPI = 190;

bool named(MWTComponent* w, const MCHAR* name) { return w && w->name && w->name->equals(name); }

} // namespace

MPenRTResultPanel::MPenRTResultPanel()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

MPenRTResultPanel::~MPenRTResultPanel()
{
    if (table)
        table->infoLabel = nullptr;
}

bool MPenRTResultPanel::instanceof(int classId) const
{
    return classId == OID_MPENRTRESULTPANEL || MCDialog::instanceof(classId);
}

MPenPanel* MPenRTResultPanel::penPanel() { return MPenPanel::holding(this); }

void MPenRTResultPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    // The call names MapletComponent, so an initSkin of MCDialog itself is bypassed here.
    MapletComponent::initSkin(newParent, skinName);
    findTable(this, table, distanceLabel, config);
}

// Works on references instead of this panel's fields, so another dialog with the same skin names
// can fill its own. Whatever the skin lacks leaves a null pointer, and the callers have to test
// for it.
void MPenRTResultPanel::findTable(MCDialog* dialog, MRouteDescriptionTable*& table, Label*& distanceLabel,
                                  ClientConfig*& config)
{
    table = dynamic_cast<MRouteDescriptionTable*>(dialog->findCreatedChild(String(u"LIST_RESULTS"), true));
    distanceLabel = dynamic_cast<Label*>(dialog->findCreatedChild(String(u"LBL_DIST"), true));
    SkinRP* root = dialog->skinRP;
    if (PeloxMobileClient* app = root ? dynamic_cast<PeloxMobileClient*>(root->appContext) : nullptr)
        config = &app->config;
    if (!table)
        return;
    // Row events then arrive in the dialog's handleSkinEvent with the table as their source.
    table->listener = dialog;
    const String& prefix = dialog->keyPrefix;
    const int charWidth = dialog->getSkinInt(prefix + u"AVERAGECHARWIDTH");
    // NO_INT means that the skin gives no width; the table then keeps the one it has.
    if (charWidth != NO_INT)
        table->charWidth = charWidth;
    if (const String* text = dialog->getSkinString(prefix + u"TEXT"))
        table->prefix = *text;
    if (const String* intro = dialog->getSkinString(prefix + u"INTRO_TEXT"))
        table->title = *intro;
    // Only the presence of the key counts; its text is not read.
    table->setAppendColumn(dialog->getSkinString(prefix + u"APPEND_COLUMN") != nullptr);
    // A skin drawn for the normal screen shown on one of twice its resolution: the table doubles its sizes.
    MWTComponent* owner = dialog->panel ? static_cast<MWTComponent*>(dialog->panel) : dialog;
    const int dpi = owner->getSkinInt(String(u"SCREEN_DPI"));
    // The limit itself still counts as normal: 190 gives scale 1, 191 gives scale 2, and a skin
    // without the value gives 1.
    table->setScale(dpi != MWTComponent::NO_INT && dpi > HIGH_RESOLUTION_DPI ? 2 : 1);
}

void MPenRTResultPanel::onShow()
{
    MPenPanel* pen = penPanel();
    if (MWTComponent* slider = pen ? pen->findOptionalChild(String(u"SLIDER")) : nullptr)
        slider->setVisible(true);
    if (!table)
        return;
    // The table holds a plain pointer to the label from here on, which is why the destructor has
    // to clear it.
    table->infoLabel = distanceLabel;
    table->requestFocus();
}

void MPenRTResultPanel::showContent()
{
    MPenPanel* pen = penPanel();
    // Outside a pen panel the answer shown last is passed again. With its serial unchanged,
    // loadRoute finds nothing new and keeps the rows.
    setRoute(pen ? pen->getServiceContext()->getRouteAnswer() : shownRoute);
}

void MPenRTResultPanel::setRoute(Object* answer)
{
    setVisible(true);
    if (!table)
        return;
    // shownRoute and shownSerial go in by reference: loadRoute compares answer with them and
    // rewrites them when it refills.
    loadRoute(table, config, answer, shownRoute, shownSerial);
    table->setVisible(true);
    if (MPenPanel* pen = penPanel()) {
        // Without a result panel this dialog's own height is taken off the map. With a panel 320
        // high and an area 120 high, the map gets the full width and a height of 200.
        MWTComponent* area = pen->getResultPanel() ? pen->getResultPanel() : this;
        pen->setMapSize(pen->bounds.width, pen->bounds.height - area->bounds.height);
    }
    // The layout is computed again even when the same route kept its rows.
    table->updateLayout(true);
}

bool MPenRTResultPanel::loadRoute(MRouteDescriptionTable* table, ClientConfig* config, Object* answer,
                                  Object*& shown, uint64_t& serial)
{
    const RouteAnswer* route = dynamic_cast<RouteAnswer*>(answer);
    // Null, or an object that is not a RouteAnswer, counts as serial 0, the value clearRoute
    // leaves behind. A null answer after clearRoute therefore matches and refills nothing.
    const uint64_t answerSerial = route ? route->getSerial() : 0;
    // Address and serial must both agree. An answer with serial 8 at the address where serial 7
    // was shown is a new route and fills the table again.
    if (answer == shown && answerSerial == serial)
        return false;
    table->clearRows();
    table->updateLayout(true);
    // The units first: the rows' distances are written as they are filled.
    table->metric = !(config && config->getScaleUnit() == UNIT_MILES);
    // The answer is not passed on: in this method it only decides whether the rows are out of
    // date.
    table->buildRows();
    shown = answer;
    serial = answerSerial;
    // The selection goes back to the first row, so a row chosen in the previous route does not
    // carry over to the new one.
    table->selectRow(0, MRouteDescriptionTable::SELECT_ONLY, true);
    return true;
}

void MPenRTResultPanel::clearRoute()
{
    // Forgotten before the table is tested, so that the next non-null answer differs from the
    // record and is loaded even if it is the same object as before.
    shownRoute = nullptr;
    shownSerial = 0;
    if (!table)
        return;
    table->clearRows();
    table->updateLayout(true);
}

void MPenRTResultPanel::close()
{
    // Stored ahead of the event, because the table may be gone once the command has run. Without a
    // table the row is 0.
    if (MPenPanel* pen = penPanel())
        pen->routeDescriptionRow = table ? table->getSelectedRow() : 0;
    if (!ui) {
        Log::getLog()->log(String(u"ui is null"), LOG_ERROR);
        return;
    }
    // The command may close and delete the dialog: its last touch.
    ui->handleEvent(CODE_CLOSE, 0, this);
}

int MPenRTResultPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    if (id == MRouteDescriptionTable::EVENT_ROW && table && source == table) {
        // The command gets the route segment behind the selected row, not the row number. The
        // event counts as handled even when there is no command.
        const int step = table->getSegmentIndex(table->getSelectedRow());
        if (ui)
            ui->handleEvent(UIRouting::EVENT_SEGMENT, static_cast<MWORD>(step), this);
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && named(source, u"BTN_CLOSE")) {
        close();
        return 1;
    }
    if (id == Event::KEY_PRESSED && event) {
        if (event->key == KEY_ESCAPE) {
            close();
            return 1;
        }
        if (event->key == KEY_LEFT || event->key == KEY_RIGHT) {
            MPenPanel* pen = penPanel();
            if (MPenResultPanel* results = pen ? dynamic_cast<MPenResultPanel*>(pen->getResultPanel()) : nullptr) {
                // RTRESULT is the last of the three lists, so left aims at GC2RESULT and right
                // wraps around to BMLIST. The key is used up even if switchList answers -1;
                // without a result panel it goes on to MCDialog.
                results->switchList(String(u"RTRESULT"), event->key == KEY_LEFT ? -1 : 1);
                return 1;
            }
        }
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
