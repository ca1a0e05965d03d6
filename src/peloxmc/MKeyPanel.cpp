// The keypad front-end of the client's main map panel.
#include "peloxmc/MKeyPanel.h"

#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/MultiPainter.h"
#include "maplet/SessionHolder.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mtiles/30/TilesComponent.h"
#include "mutil/Trigger.h"
#include "mwt/Label.h"
#include "mwt/Menu.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeLock.h"
#include "mwtmaplet/MapMarker.h"
#include "pelox/RoutePlan.h"
#include "pelox/RoutePoints.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MKeyCrosshair.h"
#include "peloxmc/MKeyFactory.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ResultList.h"
#include "peloxmc/ResultListHost.h"
#include "peloxmc/RouteDisplay.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UIExitChoice.h"
#include "peloxmc/UIPositionChoice.h"
#include "peloxmc/UIRequestCommand.h"
#include "peloxmc/UIRouteRequest.h"
#include "peloxmc/UISettings.h"
#include "peloxmc/UIShowDialog.h"
#include "peloxmc/UIShutdown.h"
#include "peloxmc/UITerms.h"

namespace {

// Runs the keypad panel as three layers: dialogs on dialogStack, lists in resultPanel, and the map
// beneath. Opening a dialog or list ends mapMode; closeDlg and layoutAfterDlg bring back the
// stack's top, else a result list, else the map with its soft keys. Key events pass the memory
// check, then the key handler, then the menu, and what is left goes to MMCPanel. The widgets are
// looked up in initSkin and may be absent, so later code tests them for null.
constexpr int LOG_ERROR = 4;
constexpr int KEY_TYPED = 400;
constexpr int KEY_PRESSED = 401;
constexpr int KEY_RELEASED = 402;
// The hover query the map panel answers with the texts under a point.
constexpr int HOVER_QUERY = 555;
// The character of the "#" key as a menu accelerator.
constexpr int HASH_CHARACTER = 35;
// The key handler's second function, which a typed character ends.
constexpr int KEY_MODE_SECOND = 1;
// The modifiers a typed character reaches the menu with while the key handler was in its second function.
constexpr int SECOND_FUNCTION_MODIFIERS = 1;
// The canvas's display factor on the keypad.
constexpr double DISPLAY_FACTOR = 1.3;
// The route plan's option that asks for the route description.
constexpr int32_t ROUTE_DESCRIPTION_OPTION = 56;
// Distance (pixels) of a right-aligned soft-key label from its button's right edge, beyond its width.
constexpr int LABEL_MARGIN = 8;
// Anchor of a widget placed from its parent's right edge.
constexpr int ANCHOR_RIGHT = 2;

// For a kind without a name the result is null; setMenu then records the kind but leaves the
// menu's entries as they are.
const MCHAR* menuName(int kind)
{
    switch (kind) {
    case MKeyPanel::MENU_MAIN:
        return u"MAIN";
    case MKeyPanel::MENU_BOOKMARKS:
        return u"BOOKMARKS";
    case MKeyPanel::MENU_ROUTE_POINTS:
        return u"RTPOINTSMENU";
    default:
        return nullptr;
    }
}

// The skin key of a soft key's text by kind, null for 0 and for kinds beyond the table.
const MCHAR* softKeyText(int kind)
{
    // The position in the table is the kind: 2 gives "MB_OK", 9 gives "MB_EXIT", and 10 or a
    // negative number gives null. A new text goes at the end, or the existing kinds shift.
    static const MCHAR* const KEYS[] = {nullptr,      u"MB_MENU", u"MB_OK",     u"MB_CANCEL", u"MB_SELECT",
                                        u"MB_INFO",   u"MB_CLOSE", u"MB_IAGREE", u"SEND",      u"MB_EXIT"};
    return kind > 0 && kind < static_cast<int>(sizeof KEYS / sizeof KEYS[0]) ? KEYS[kind] : nullptr;
}

// The direction keys are tested as one range, so this relies on KEY_UP to KEY_RIGHT being
// consecutive codes. Keys accepted here are never offered to the menu as accelerators by
// typedToMenu.
bool isNavigationKey(int key)
{
    return (key >= MKeyPanel::KEY_UP && key <= MKeyPanel::KEY_RIGHT) || key == MKeyPanel::KEY_ACTION ||
           key == MKeyPanel::KEY_SOFT_LEFT || key == MKeyPanel::KEY_SOFT_RIGHT;
}

// The label that shows a soft key's text: the button's first label child.
Label* labelOf(MWTComponent* button)
{
    for (int i = 0; i < button->children.size(); ++i)
        if (Label* label = dynamic_cast<Label*>(static_cast<MWTComponent*>(button->children.elementAt(i))))
            return label;
    return nullptr;
}

} // namespace

MKeyPanel::MKeyPanel(ServiceContext* context)
    : MMCPanel(context ? context : new ServiceContext)
{
}

void MKeyPanel::leaveThreads()
{
    // First: leaving the threads deletes a running connect command, whose box may still be open.
    releaseOpenDialogs();
    MMCPanel::leaveThreads();
}

MKeyPanel::~MKeyPanel()
{
    // Called while the object is still an MKeyPanel: from the base destructor the call would no
    // longer reach this override, and open dialogs would not be released first.
    leaveThreads();
    // The false only drops the references; the stack does not own the dialogs.
    dialogStack.removeAllElements(false);
}

void MKeyPanel::releaseOpenDialogs() { releaseDialogs(dialogStack, nullptr); }

void MKeyPanel::initSkin(MWTComponent* parent, const String* skinName)
{
    MMCPanel::initSkin(parent, skinName);
    // The limit follows the skin's scale: with a scaleFactor of 2 it becomes 2.6.
    if (maplet && maplet->canvas)
        maplet->canvas->maxScale = scaleFactor * DISPLAY_FACTOR;
    crosshair = dynamic_cast<MKeyCrosshair*>(findCreatedChild(String(u"CROSSHAIR"), true));
    if (crosshair && maplet)
        crosshair->canvas = maplet->canvas;
    keyHandler = dynamic_cast<MMCKeyHandler*>(findCreatedChild(String(u"KEYHANDLER"), true));
    leftKey = findCreatedChild(String(u"LEFT_MB"), true);
    rightKey = findCreatedChild(String(u"RIGHT_MB"), true);
    MWTComponent* found = findCreatedChild(String(u"MENU"), true);
    // Only a widget that reports the menu's class id is kept, because later code casts this field
    // to Menu statically, without another check.
    menu = found && found->instanceof(OID_MENU) ? found : nullptr;
    resultPanel = findChild(String(u"RESULTPANEL"));
    routePainter = findCreatedChild(String(u"ROUTE_PAINTER"), true);
    // Both fields refer to the same widget. routeDisplay is null when the widget is missing or of
    // another type, and showRoute then logs an error and stops.
    routeDisplay = dynamic_cast<RouteDisplay*>(routePainter);
    mapMarker = findCreatedChild(String(u"MAPMARKER"), true);
}

Object* MKeyPanel::createInstance(const String& className)
{
    // Names the keypad factory knows take precedence over the base's; everything else falls
    // through to MMCPanel.
    if (!MKeyFactory::classOf(className))
        return MMCPanel::createInstance(className);
    return MKeyFactory::create(className);
}

bool MKeyPanel::createPainter(const String* propertiesPath, const String* symbolPath)
{
    // With a painter already in place only the base's work is repeated; the background parameter
    // and the tiling state are applied just around the first creation.
    if (maplet->painter)
        return MMCPanel::createPainter(propertiesPath, symbolPath);
    applyBackgroundParameter();
    if (!MMCPanel::createPainter(propertiesPath, symbolPath))
        return false;
    applyTilingState();
    return true;
}

MultiPainter* MKeyPanel::newPainter(Properties* table, const String& symbolPath)
{
    return new MMCMultiPainter(maplet, table, symbolPath, pointBuffer, painterScale[0], painterScale[1],
                               painterScale[2], painterScale[3]);
}

// The parameter's presence alone decides; its value is not read, so even an empty one switches
// this on.
bool MKeyPanel::paintRulesInLanguage() { return parameter(u"usemapproplang") != nullptr; }

bool MKeyPanel::attachPainter()
{
    MapCanvas* canvas = maplet->canvas;
    // Must be read before the base call, which may give the canvas its map; asked afterwards, a
    // first attachment could pass for a repeated one and get no data limiter.
    const bool hadMap = canvas->getMapEntry(0) != nullptr;
    if (!MMCPanel::attachPainter())
        return false;
    // A canvas that had its map keeps the chain it has.
    if (hadMap)
        return true;
    attachDataLimiter(DATA_LIMIT);
    return true;
}

void MKeyPanel::onTrigger()
{
    if (keyHandler)
        keyHandler->tick();
    if (trafficItem)
        trafficItem->update();
    MMCPanel::onTrigger();
}

void MKeyPanel::relayout()
{
    layout(-1, -1);
    repaint();
}

MWTComponent* MKeyPanel::getTopDlg() const
{
    return dialogStack.isEmpty() ? nullptr : static_cast<MWTComponent*>(dialogStack.lastElement());
}

MWTComponent* MKeyPanel::takeDialog(const String& id, bool fresh, MWTComponent* parent)
{
    // A cached dialog is returned even when a fresh one is asked for, and it keeps the parent it
    // has. Only the fresh path adds the new dialog to the given parent; createDlg does that
    // itself.
    MWTComponent* dlg = cachedDialog(id);
    if (dlg)
        return dlg;
    // Made from the panel's skin, a dialog stays the panel's to delete wherever it is placed.
    dlg = fresh ? createChildNoInit(id) : findCreatedChild(id, true);
    if (!dlg) {
        Log::getLog()->log((String(u"Unable to create following MKeyDlg: ") + id).c_str(), LOG_ERROR);
        return nullptr;
    }
    if (fresh)
        parent->addChild(dlg, -1);
    cacheDialog(id, dlg);
    return dlg;
}

// Null means that no dialog could be made and the stack is unchanged. The owner then has no dialog
// to belong to, so callers that allocated a command for this call delete it.
MWTComponent* MKeyPanel::createDlg(UICommand* owner, const String& id)
{
    TreeLock held(getRootPanel());
    // Comes first because it also resets the soft-key texts; done after the activation, it would
    // overwrite what the dialog put there.
    showMenu(false);
    MWTComponent* dlg = takeDialog(id, false, this);
    if (!dlg)
        return nullptr;
    DialogFaces::setOwner(dlg, owner);
    // A dialog already a child (cached, or found) moves to the end, on top.
    addChild(dlg, -1);
    if (!resultPanel || !resultPanel->isVisible()) {
        // If dlg is itself the top one, it is hidden here and shown again by the setVisible(true)
        // further down.
        if (MWTComponent* below = getTopDlg())
            below->setVisible(false);
    } else {
        resultPanel->setVisible(false);
    }
    // One entry per dialog: a dialog asked for again while open moves to the top, else one close would leave it
    // on the stack.
    dialogStack.removeElement(dlg, false);
    dialogStack.addElement(dlg);
    dlg->setVisible(true);
    dlg->requestFocus();
    DialogFaces::activate(dlg);
    relayout();
    mapMode = false;
    if (crosshair)
        crosshair->setVisible(false);
    return dlg;
}

// The dialog is not put on dialogStack: it lives in resultPanel, and layoutAfterDlg finds it again
// through that panel's visible children. Without a result panel it becomes a child of this panel.
MWTComponent* MKeyPanel::openResultDlg(UICommand* owner, const String& id)
{
    TreeLock held(getRootPanel());
    showMenu(false);
    MWTComponent* parent = resultPanel ? resultPanel : this;
    MWTComponent* dlg = takeDialog(id, true, parent);
    if (!dlg)
        return nullptr;
    DialogFaces::setOwner(dlg, owner);
    if (resultPanel) {
        if (crosshair)
            crosshair->setVisible(false);
        if (ResultListHost* host = dynamic_cast<ResultListHost*>(resultPanel))
            host->setList(dlg, 0);
    }
    dlg->setVisible(true);
    dlg->requestFocus();
    DialogFaces::activate(dlg);
    layout(-1, -1);
    mapMode = false;
    if (keyHandler)
        keyHandler->setVisible(false);
    if (crosshair)
        crosshair->setVisible(false);
    return dlg;
}

void MKeyPanel::closeDlg(MWTComponent* dlg, bool reshowTop)
{
    if (!dlg)
        return;
    TreeLock held(getRootPanel());
    // handleSkinEvent skips its memory check while panicBox is set, so a pointer left behind here
    // would switch the check off for good.
    if (panicBox == dlg)
        panicBox = nullptr;
    if (splashDlg == dlg)
        splashDlg = nullptr;
    // Removed before showTopDlg, which would otherwise bring the closing dialog itself back. The
    // false keeps dlg alive, as it is still used below.
    dialogStack.removeElement(dlg, false);
    if (reshowTop)
        showTopDlg();
    if (DialogFaces::isCacheable(dlg))
        dlg->setVisible(false);
    else
        // Result dialogs too: they live in the result panel but were made from the panel's skin.
        deleteChild(dlg);
    // Runs after dlg was hidden or deleted, since resultPanelHolds would otherwise count it and
    // the map would not come back. dlg may no longer exist at this point.
    layoutAfterDlg();
    repaint();
}

void MKeyPanel::showTopDlg()
{
    MWTComponent* top = getTopDlg();
    if (!top)
        return;
    top->setVisible(true);
    top->requestFocus();
}

bool MKeyPanel::resultPanelHolds() const
{
    if (!resultPanel)
        return false;
    // Asks the children and not the panel's own visibility, because createDlg hides the panel
    // while its list is still wanted; layoutAfterDlg relies on this to show it again.
    for (int i = 0; i < resultPanel->children.size(); ++i)
        if (static_cast<MWTComponent*>(resultPanel->children.elementAt(i))->isVisible())
            return true;
    return false;
}

// Decides what gets the focus once a dialog is gone: an open dialog first, then a result list, and
// the map only when neither is left. Only the map case sets mapMode again.
void MKeyPanel::layoutAfterDlg()
{
    TreeLock held(getRootPanel());
    if (menu && menu->isVisible())
        menu->setVisible(false);
    setMenu(MENU_MAIN);
    if (MWTComponent* top = getTopDlg()) {
        top->requestFocus();
        DialogFaces::activate(top);
    } else if (!resultPanelHolds()) {
        int mx = 0, my = 0;
        // While a marker has a position the crosshair stays hidden; handleSkinEvent takes that as
        // the sign to remove the markers on the next key press.
        if (crosshair && !getMarkerPosition(mx, my))
            crosshair->setVisible(true);
        setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
        setSoftKeys(SOFT_MENU, SOFT_INFO);
        mapMode = true;
        if (keyHandler)
            keyHandler->setVisible(true);
        requestFocus();
    } else {
        layout(-1, -1);
        resultPanel->setVisible(true);
        DialogFaces::activate(resultPanel);
        resultPanel->requestFocus();
    }
    layout(-1, -1);
}

MWTComponent* MKeyPanel::showMsgBox(UICommand* owner, const String& id, const String* text)
{
    MWTComponent* box = createDlg(owner, String(u"MSGBOX"));
    if (!box)
        return nullptr;
    // Nameless, the open box is not found again: a further box is made beside it.
    box->setName(String());
    // The event takes non-const pointers, so the id is copied. Both the key and the record live on
    // the stack, and the box can use them only during this call.
    String key(id);
    Event record(box, MPenMsgBox::EVENT_CONFIGURE, const_cast<String*>(text));
    box->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, this, 0, 0, true, &key, &record);
    box->layout(-1, -1);
    // Activated a second time, because createDlg did it before the configure event had told the
    // box which message it shows.
    DialogFaces::activate(box);
    DialogFaces::setOwner(box, owner);
    repaint();
    return box;
}

// Returns true even when no box could be made, so the event that led here is consumed. panicBox is
// then null, and the next event runs the memory check again.
bool MKeyPanel::memoryPanic()
{
    // Events arriving while the box is built build no second one.
    panicBuilding = true;
    UIExitChoice* command = new UIExitChoice(this);
    MWTComponent* box = showMsgBox(command, String(u"MEM_PANIC"), nullptr);
    if (!box)
        delete command;
    panicBox = box;
    panicBuilding = false;
    return true;
}

void MKeyPanel::termsAccepted()
{
    if (app)
        app->config.setTerm(String(u"yes"));
    restoreLastView();
    connect();
}

void MKeyPanel::showSplash(const String& arg)
{
    // Memory is measured again after the collection, and only a second shortfall replaces the
    // splash with the shutdown notice. With a minimum of 1000, 900 free before and 1100 after
    // still opens the splash.
    if (System::freeMemory() < minMemoryAtStart) {
        System::gc();
        if (System::freeMemory() < minMemoryAtStart) {
            const String notice(u"MEM_APPSTART");
            UIShutdown::open(this, this, &notice);
            return;
        }
    }
    openSplash(arg);
}

// Both paths end in termsAccepted, which restores the view and connects: at once for terms
// accepted earlier, otherwise only after the terms dialog.
void MKeyPanel::startUp()
{
    closeSplash(true);
    if (termsAcceptedBefore())
        termsAccepted();
    else
        openTermsDlg();
}

void MKeyPanel::requestShutdown()
{
    saveLastView();
    UIShutdown::open(this, this, nullptr);
}


void MKeyPanel::showInfoDlg(Object* arg)
{
    UIShowDialog* command = new UIShowDialog(this);
    MWTComponent* dlg = createDlg(command, String(u"INFO_DLG"));
    // A created dialog has the command as its owner; without one nothing refers to the command, so
    // it is deleted here.
    if (!dlg) {
        delete command;
        return;
    }
    DialogFaces::setContent(dlg, arg);
}



MWTComponent* MKeyPanel::showGeocodingResult(UICommand* owner)
{
    TreeLock held(getRootPanel());
    MWTComponent* dlg = openResultDlg(owner, String(u"GC2RESULT"));
    DialogFaces::setContent(dlg, serviceContext->getResultList());
    return dlg;
}

MWTComponent* MKeyPanel::showProximityResults(UICommand* owner) { return showGeocodingResult(owner); }

MWTComponent* MKeyPanel::openProximityInput(UICommand* owner, int kind)
{
    TreeLock held(getRootPanel());
    return MMCPanel::openProximityInput(owner, kind);
}

void MKeyPanel::showMyLocations(bool)
{
    if (auto* command = dynamic_cast<UIBookmark*>(getCommand(COMMAND_BOOKMARK)))
        command->showList();
}

UICommand* MKeyPanel::createBookmarkCommand() { return getCommand(COMMAND_BOOKMARK); }

MWTComponent* MKeyPanel::showBookmarks(UICommand* owner)
{
    // The bookmarks are reached through SearchPanel, so this asks whether the object is one as
    // well. If it is not, or has no bookmarks, the result is null and no list opens.
    SearchPanel* search = dynamic_cast<SearchPanel*>(this);
    BookmarkManager* store = search ? search->getBookmarks() : nullptr;
    if (!store || store->size() < 1)
        return nullptr;
    TreeLock held(getRootPanel());
    MWTComponent* dlg = openResultDlg(owner, String(u"BMLIST"));
    DialogFaces::setContent(dlg, store);
    return dlg;
}

void MKeyPanel::computeRoute()
{
    // The plan is filled before the command runs, so that the request carries the current language
    // and options.
    prepareRouteRequest();
    if (auto* command = dynamic_cast<UIRouteRequest*>(getCommand(COMMAND_RT_COMPONENT)))
        command->computeRoute();
}

void MKeyPanel::showRouteDescription()
{
    TreeLock held(getRootPanel());
    MWTComponent* dlg = openResultDlg(getCommand(COMMAND_ROUTING), String(u"RTRESULT"));
    DialogFaces::setContent(dlg, serviceContext->getRouteAnswer());
}

void MKeyPanel::showRouteResult()
{
    TreeLock held(getRootPanel());
    MWTComponent* dlg = openResultDlg(getCommand(COMMAND_ROUTING), String(u"RTRESULT"));
    if (!dlg)
        return;
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->showContent();
    if (ResultListHost* host = dynamic_cast<ResultListHost*>(resultPanel))
        host->setListFixed(dlg, 0);
}

void MKeyPanel::showRoute(RoutePoints* route, bool)
{
    if (!routeDisplay) {
        Log::getLog()->log(u"MKeyPanel::showRoute() no painter specified", LOG_ERROR);
        return;
    }
    // Set before the checks, so a null or empty route still replaces the one displayed; only the
    // view stays where it was.
    routeDisplay->setRoute(route);
    if (!route || route->count() < 1)
        return;
    const Rectangle* box = routeDisplay->getRouteBounds();
    if (!box)
        return;
    MapTransform* view = getMapView();
    if (!view)
        return;
    // The rectangle's size is turned into corners: x 10 with width 30 gives 10 and 40.
    view->fitBounds(box->x, box->y, box->x + box->width, box->y + box->height, 0);
    setMapView(view);
}

void MKeyPanel::setView3D(bool on)
{
    // Stored first, so the mode is remembered even when the skin has neither key handler nor
    // crosshair.
    view3D = on;
    if (keyHandler)
        keyHandler->setAutoMode3D(on);
    if (!crosshair)
        return;
    crosshair->setStyle(on ? MKeyCrosshair::STYLE_3D : MKeyCrosshair::STYLE_PLAIN);
    crosshair->repaint();
}

void MKeyPanel::openPanelByKind(int kind)
{
    prepareRouteRequest();
    MMCPanel::openPanelByKind(kind);
}

void MKeyPanel::prepareRouteRequest()
{
    RoutePlan* plan = dynamic_cast<RoutePlan*>(serviceContext->getRouteParams());
    if (!plan)
        return;
    if (String* language = app ? app->config.getLang() : nullptr)
        plan->language = *language;
    const String* custom = parameter(u"rtcustom");
    // Without the parameter the value is cleared, so nothing from an earlier request stays in the
    // plan.
    plan->nicValue = custom ? *custom : String();
    selectedRoutePoint = -1;
    plan->option2 = ROUTE_DESCRIPTION_OPTION;
}

void MKeyPanel::setMapSize(int w, int h)
{
    mapWidth = w;
    // The soft keys' row is taken off the height: 240 by 320 with a key 20 high gives a map of 240
    // by 300, centred at 120, 150. Without a left key the whole height is used.
    mapHeight = leftKey ? h - leftKey->bounds.height : h;
    if (mapWidth < 1 || mapHeight < 1)
        return;
    canvasRect.width = mapWidth;
    canvasRect.height = mapHeight;
    if (maplet && maplet->canvas)
        maplet->canvas->setSize(mapWidth, mapHeight, mapWidth / 2, mapHeight / 2);
}

void MKeyPanel::setMapArea(int dw, int dh) { setMapSize(bounds.width - dw, bounds.height - dh); }

void MKeyPanel::fitMapToPanel() { setMapArea(0, 0); }

void MKeyPanel::fitMapToResultPanel(MWTComponent* c)
{
    if (!resultPanel)
        return;
    MWTComponent* first =
        resultPanel->children.isEmpty() ? nullptr : static_cast<MWTComponent*>(resultPanel->children.elementAt(0));
    // Takes off the height of the result panel's first child and of c, each counting 0 when
    // absent. With 320 in all, 40 and 60 leave 220, from which setMapSize still subtracts the soft
    // keys' row.
    setMapArea(0, (first ? first->bounds.height : 0) + (c ? c->bounds.height : 0));
}

RoutePainter* MKeyPanel::getRoutePainter() { return dynamic_cast<RoutePainter*>(routePainter); }

void MKeyPanel::showPositioningChoice()
{
    UIPositionChoice* command = new UIPositionChoice(this, this);
    if (!showMsgBox(command, String(u"GPS_CELL_LOCATE"), nullptr))
        delete command;
}

void MKeyPanel::openTermsDlg()
{
    UITerms* command = new UITerms(this, this);
    if (!createDlg(command, String(u"TERMS_DLG")))
        delete command;
}

void MKeyPanel::openSettingsDlg()
{
    // The settings are the client application's.
    if (!app)
        return;
    UISettings* command = new UISettings(this, &app->config, this, this);
    if (!createDlg(command, String(u"SETTINGS_DLG")))
        delete command;
}

void MKeyPanel::setResultPanelVisible(bool show)
{
    if (!resultPanel)
        return;
    resultPanel->setVisible(show);
    setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    relayout();
}

void MKeyPanel::setSoftKey(MWTComponent* button, const String* text, bool labelWidth)
{
    if (!button)
        return;
    // A null text hides the button and leaves its label as it was; an empty text keeps the button
    // visible.
    button->setVisible(text != nullptr);
    Label* label = labelOf(button);
    if (text && label) {
        label->setText(text, nullptr);
        if (label->getHAnchor() == ANCHOR_RIGHT) {
            const int width = labelWidth && label->measure() ? label->textWidth : label->bounds.width;
            // home.x counts from the parent's right edge here, so a text 40 wide is placed at 48
            // and ends 8 pixels before that edge.
            label->home.x = static_cast<int16_t>(width + LABEL_MARGIN);
        }
        button->layout(-1, -1);
    }
}

void MKeyPanel::setSoftKeyTexts(const String* left, const String* right)
{
    TreeLock held(getRootPanel());
    setSoftKey(leftKey, left, true);
    setSoftKey(rightKey, right, true);
    // A soft key that a dialog disabled works again.
    for (MWTComponent* button : {leftKey, rightKey})
        if (button)
            button->setDisabled(false);
    layout(-1, -1);
}

void MKeyPanel::setSoftKeyTextsOf(MWTComponent* dialog)
{
    // A text the skin does not define arrives as null, and setSoftKey then hides that key.
    setSoftKeyTexts(dialog->getSkinString(dialog->keyPrefix + u"T_LEFTBTN"),
                    dialog->getSkinString(dialog->keyPrefix + u"T_RIGHTBTN"));
}

MKeyPanel* MKeyPanel::holding(const MWTComponent* widget)
{
    // The search starts at the parent, so a panel is not its own holder. A widget that is null or
    // has no such panel above it gives null, which callers must check.
    for (MWTComponent* p = widget ? widget->parent : nullptr; p; p = p->parent)
        if (MKeyPanel* panel = dynamic_cast<MKeyPanel*>(p))
            return panel;
    return nullptr;
}

void MKeyPanel::setSoftKeys(int left, int right)
{
    TreeLock held(getRootPanel());
    const int kinds[] = {left, right};
    MWTComponent* buttons[] = {leftKey, rightKey};
    for (int i = 0; i < 2; ++i) {
        MWTComponent* button = buttons[i];
        if (!button)
            continue;
        if (kinds[i] == SOFT_HIDDEN) {
            button->setVisible(false);
        } else if (const MCHAR* key = softKeyText(kinds[i])) {
            const String* text = getSkinString(keyPrefix + key);
            const String blank;
            // A missing skin text becomes an empty one, because null would hide the key; hiding is
            // left to SOFT_HIDDEN.
            setSoftKey(button, text ? text : &blank, false);
        }
        button->setDisabled(false);
    }
    layout(-1, -1);
}

MWTComponent* MKeyPanel::setMenu(int kind)
{
    // Only the remembered kind is dropped; the menu is neither hidden nor emptied. The next call
    // with a real kind therefore loads its entries again, even if it was the last one loaded.
    if (kind == MENU_NONE) {
        menuKind = kind;
        return nullptr;
    }
    if (kind == menuKind)
        return menu;
    menuKind = kind;
    const MCHAR* name = menuName(kind);
    if (menu && name)
        static_cast<Menu*>(menu)->setMenu(String(name), this);
    updateToolbarState();
    return menu;
}

void MKeyPanel::showMenu(bool open)
{
    if (!menu)
        return;
    if (!open) {
        // The menu and info texts are set even if the menu was already closed, so a caller with
        // texts of its own must set them after this call.
        menu->setVisible(false);
        setSoftKeys(SOFT_MENU, SOFT_INFO);
        return;
    }
    static_cast<Menu*>(menu)->show(this, menu->home.x, 0);
    // The menu keeps its skin distance to the panel's bottom edge.
    menu->setBounds(menu->home.x, bounds.height - menu->bounds.height + menu->home.y, menu->bounds.width,
                    menu->bounds.height);
    setSoftKeys(SOFT_SELECT, SOFT_CANCEL);
}

void MKeyPanel::showObjectInfo()
{
    if (!crosshair || !maplet)
        return;
    if (MultiPainter* painter = dynamic_cast<MultiPainter*>(maplet->painter))
        painter->hideLayerNames = 1;
    // The point asked about is the crosshair's centre: x 100 with width 21 gives 110.
    const int x = crosshair->bounds.x + crosshair->bounds.width / 2;
    const int y = crosshair->bounds.y + crosshair->bounds.height / 2;
    Event hover(this, 0, HOVER_QUERY, x, y);
    {
        // The block gives up this tree lock before maplet->lock is taken, so the method does not
        // hold both itself.
        TreeLock held(getRootPanel());
        handleSkinEvent(HOVER_QUERY, this, x, y, false, nullptr, &hover);
    }
    // The query's answer is the map panel's texts for the point; the marker asks the map itself.
    delete hover.arg;
    maplet->lock.lock();
    const bool hasView = maplet->view != nullptr;
    maplet->lock.unlock();
    if (!mapMarker || !hasView)
        return;
    String empty;
    mapMarker->handleSkinEvent(MapMarker::ADD, this, pointerPoint.x, pointerPoint.y, false, &empty, nullptr);
}

bool MKeyPanel::typedToMenu(Event* event)
{
    // Accelerators work only over the map; while a dialog or list is open, mapMode is false and
    // the character goes on to the base.
    if (!mapMode || !menu || !event || isNavigationKey(event->key))
        return false;
    updateToolbarState();
    int modifiers = event->modifiers;
    if (keyHandler && keyHandler->getMode() == KEY_MODE_SECOND) {
        // The second function lasts for one character. Its modifier replaces those of the event
        // instead of being added to them.
        keyHandler->setMode(0);
        modifiers = SECOND_FUNCTION_MODIFIERS;
    }
    return static_cast<Menu*>(menu)->handleAccelerator(this, event->nativeKey, modifiers);
}

int MKeyPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // Checked ahead of every event, but not while the box is open or being built, as the box needs
    // its own events to be answered.
    if (!panicBox && !panicBuilding && !hasEnoughMemory())
        return memoryPanic() ? 1 : 0;
    if (id == Event::WINDOW_DEACTIVATED) {
        if (keyHandler)
            keyHandler->handleSkinEvent(id, source, x, y, flag, arg, event);
        return 1;
    }
    if (id < KEY_TYPED || id > 499)
        return MMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    const int key = event ? event->key : 0;
    if (id == KEY_PRESSED || id == KEY_RELEASED)
        typedCount = 0;
    if (id == KEY_PRESSED && crosshair && !crosshair->isVisible()) {
        if (mapMarker)
            mapMarker->handleSkinEvent(MapMarker::REMOVE_ALL, this, 0, 0, false, nullptr, nullptr);
        // Stops here so that the key only removes the marker; going on, it could reach
        // showObjectInfo and add one again.
        if (key == KEY_SOFT_RIGHT)
            return 1;
    }
    // The key handler comes before the soft keys and the menu, so whatever it consumes never
    // reaches them.
    if (keyHandler && keyHandler->handleSkinEvent(id, source, x, y, flag, arg, event))
        return 1;
    if (id == KEY_PRESSED && source == this) {
        if (key == KEY_SOFT_LEFT && mapMode) {
            showMenu(true);
            return 1;
        }
        // Unlike the left key, this one is not consumed: after the marker is placed the event
        // still goes on to the base class.
        if (key == KEY_SOFT_RIGHT)
            showObjectInfo();
    }
    if (id == KEY_PRESSED && mapMode && key == KEY_HASH && menu &&
        static_cast<Menu*>(menu)->handleAccelerator(this, HASH_CHARACTER, event->modifiers)) {
        // The key's own typed "#" that follows counts as delivered: the menu hears the key once.
        typedCount = 1;
        return 1;
    }
    if (id == KEY_TYPED) {
        if (++typedCount > 1)
            return 1;
        if (typedToMenu(event))
            return 1;
    }
    return MMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}
