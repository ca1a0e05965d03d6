// The touch front-end of the client's main map panel.
#include "peloxmc/MPenPanel.h"

#include <new>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/Maplet.h"
#include "maplet/SessionHolder.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "mawt/Rectangle.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mtiles/30/TilesComponent.h"
#include "mutil/Trigger.h"
#include "mwt/LIButton.h"
#include "mwt/Menu.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "mwt/TreeLock.h"
#include "pelox/RoutePlan.h"
#include "pelox/RoutePoints.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/DialogFaces.h"
#include "peloxmc/M3DRouteControl.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MPenLocationTable.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/MPenBookMarkPositionDlg.h"
#include "peloxmc/MPenGC2InputPanel.h"
#include "peloxmc/MPenGC2QInputPanel.h"
#include "peloxmc/MPenGC2QInputPanel2.h"
#include "peloxmc/MPenGC2ResultPanel.h"
#include "peloxmc/MPenHelpDlg.h"
#include "peloxmc/MPenHelpDlgLabel.h"
#include "peloxmc/MPenInfoDlg.h"
#include "peloxmc/MPenLayerControl.h"
#include "peloxmc/MPenLayerControlTable.h"
#include "peloxmc/MPenLocSelectPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/MPenPSInputPanel.h"
#include "peloxmc/MPenPSInputPanelBM.h"
#include "peloxmc/MPenPSInputPanelCity.h"
#include "peloxmc/MPenPoiGroupDlg.h"
#include "peloxmc/MPenRTResultPanel.h"
#include "peloxmc/MPenRoutePointsPanel.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/MPenRouteDescriptionTable.h"
#include "peloxmc/MPenSendDlg.h"
#include "peloxmc/MPenSendEmailDlg.h"
#include "peloxmc/MPenTermsDlg.h"
#include "peloxmc/MPenTermsDlgLabel.h"
#include "peloxmc/MPenToolBar.h"
#include "peloxmc/PeloxMCObjectHandler.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/ResultListHost.h"
#include "peloxmc/RouteDisplay.h"
#include "peloxmc/RoutePainter.h"
#include "peloxmc/SearchPanel.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/UIBookmark.h"
#include "peloxmc/UIBookmarkAdd.h"
#include "peloxmc/UIPositionChoice.h"
#include "peloxmc/UIRequestCommand.h"
#include "peloxmc/UIRouteRequest.h"
#include "peloxmc/UISettings.h"
#include "peloxmc/UIShowDialog.h"
#include "peloxmc/UIShutdown.h"
#include "peloxmc/UITerms.h"

namespace {

// Runs the touch map screen: it builds the pen widgets by class name, opens dialogs and result
// lists, and keeps map size, menu and toolbar in step with them. createDlg puts a dialog on
// dialogStack and closeDlg takes it off; layoutAfterDlg then brings back the main screen if the
// stack is empty. Lists go into the result area through createResultPanelDlg and stay off the
// stack. The start runs from showSplash over startAfterSplash and the terms to startMain, which
// connects. mainScreenActive decides whether keys reach the menu. Canvas reports are passed to the
// UI thread as posted events.
constexpr int LOG_ERROR = 4;
constexpr int KEY_PRESSED = 401;
constexpr int KEY_RELEASED = 402;
constexpr int PEN_PRESSED = 501;
// The 3-D movement's clamp limit on the touch panel.
constexpr double PEN_MAX_TILT = 1.0;
// The canvas's report after a view was drawn.
constexpr MWORD CANVAS_DRAWN = 2;
// The map marker's event that clears its texts.
constexpr int EVENT_MARKER_CLEAR = 902;
// The canvas's pending value when painting resumes.
constexpr int FREEZE_RESUME = 900;
// Pixels around a route fitted into the view.
constexpr int ROUTE_MARGIN = 12;
// The route plan's option that asks for the route description.
constexpr int32_t ROUTE_DESCRIPTION_OPTION = 56;

// Both kinds of result list share one skin menu. For a kind without a name setMenu still records
// the kind but loads nothing.
const MCHAR* menuName(int kind)
{
    switch (kind) {
    case MPenPanel::MENU_MAIN:
        return u"MAIN";
    case MPenPanel::MENU_BOOKMARKS:
        return u"BOOKMARKS";
    case MPenPanel::MENU_PROXIMITY_RESULTS:
    case MPenPanel::MENU_LOCATION_RESULTS:
        return u"LOCRESULTMENU";
    case MPenPanel::MENU_ROUTE_POINTS:
        return u"RTPOINTSMENU";
    default:
        return nullptr;
    }
}

// The lists of the result area that bring a menu of their own, by skin id.
struct ListMenu {
    const MCHAR* list;
    int kind;
};
// The order counts: shownListMenuKind takes the first list that is visible and has a menu.
const ListMenu LIST_MENUS[] = {
    {u"BMLIST", MPenPanel::MENU_BOOKMARKS},
    {u"GC2RESULT", MPenPanel::MENU_LOCATION_RESULTS},
    {u"RTRESULT", MPenPanel::MENU_ROUTE_POINTS},
};

// Every named entry of m and of its submenus, in the order found.
void collectEntries(Menu* m, std::vector<MWTComponent*>& out)
{
    for (int i = 0; i < m->children.size(); ++i) {
        MWTComponent* item = static_cast<MWTComponent*>(m->children.elementAt(i));
        // Unnamed entries are left out, since setMenu can only restore an entry's state by its
        // name.
        if (item->getName())
            out.push_back(item);
    }
    HashtableEnumeration all;
    m->submenus.elements(all);
    while (all.hasMoreElements())
        collectEntries(static_cast<Menu*>(all.nextElement()), out);
}

// The entry's tick: the mark beside its words.
MWTComponent* tickOf(MWTComponent* item)
{
    LIButton* entry = dynamic_cast<LIButton*>(item);
    return entry ? entry->image : nullptr;
}

// The pen dialogs and panels by the end of their class name, tested in this order (so "MPenGC2QInputPanel2" has
// its own entry after "MPenGC2QInputPanel", which is no ending of it). Classes of the client that this build does
// not carry have no maker.
struct PenClass {
    const MCHAR* suffix;
    Object* (*make)();
};

template <typename T>
Object* make()
{
    // When memory runs out this gives null instead of throwing, so the maker's callers must expect
    // null.
    return new (std::nothrow) T;
}

// An ending matches longer names too: a pen class called "MPenSettingsDlg" would be made by the
// "SettingsDlg" entry. A new entry whose name is the ending of another must therefore come after
// it.
const PenClass PEN_CLASSES[] = {
    {u"MPenLocationTable", make<MPenLocationTable>},
    {u"MPenInfoDlg", make<MPenInfoDlg>},
    {u"MPenHelpDlg", make<MPenHelpDlg>},
    {u"MPenHelpDlgLabel", make<MPenHelpDlgLabel>},
    {u"MPenTermsDlg", make<MPenTermsDlg>},
    {u"MPenTermsDlgLabel", make<MPenTermsDlgLabel>},
    {u"MPenSendDlg", make<MPenSendDlg>},
    {u"MPenSendEmailDlg", make<MPenSendEmailDlg>},
    {u"MPenMsgBox", make<MPenMsgBox>},
    {u"MPenBookMarkDlg", make<MPenBookMarkDlg>},
    {u"MPenBookMarkPositionDlg", make<MPenBookMarkPositionDlg>},
    {u"MPenRouteDescriptionTable", make<MPenRouteDescriptionTable>},
    {u"MPenRTResultPanel", make<MPenRTResultPanel>},
    {u"MPenRoutePointsPanel", make<MPenRoutePointsPanel>},
    {u"MPenToolBar", make<MPenToolBar>},
    {u"PeloxMCObjectHandler", make<PeloxMCObjectHandler>},
    {u"MPenGC2InputPanel", make<MPenGC2InputPanel>},
    {u"MPenGC2QInputPanel", make<MPenGC2QInputPanel>},
    {u"MPenGC2QInputPanel2", make<MPenGC2QInputPanel2>},
    {u"MPenGC2ResultPanel", make<MPenGC2ResultPanel>},
    {u"MPenResultPanel", make<MPenResultPanel>},
    {u"SettingsDlg", make<SettingsDlg>},
    {u"MPenPoiGroupDlg", make<MPenPoiGroupDlg>},
    {u"PoiGroupTable", make<PoiGroupTable>},
    {u"MPenLayerControl", make<MPenLayerControl>},
    {u"MPenLayerControlTable", make<MPenLayerControlTable>},
    {u"MPenPSInputPanel", make<MPenPSInputPanel>},
    {u"MPenPSInputPanelCity", make<MPenPSInputPanelCity>},
    {u"MPenPSInputPanelBM", make<MPenPSInputPanelBM>},
    {u"MPenLocSelectPanel", make<MPenLocSelectPanel>},
};

// The listed class that className names, or null.
const PenClass* penClass(const String& className)
{
    // Classes outside the pen package are no match whatever their ending, so createInstance passes
    // them to the base.
    if (!className.startsWith(MPenPanel::PEN_PACKAGE))
        return nullptr;
    for (const PenClass& c : PEN_CLASSES)
        if (className.endsWith(c.suffix))
            return &c;
    return nullptr;
}

} // namespace

MPenPanel::MPenPanel() : MMCPanel(new ServiceContext) {}

void MPenPanel::leaveThreads()
{
    // First: leaving the threads deletes a running connect command, whose box may still be open.
    releaseOpenDialogs();
    MMCPanel::leaveThreads();
    // The canvas must stop reporting to a panel that is going away.
    if (maplet && maplet->canvas)
        maplet->canvas->setListener(this, false);
}

// The steps of leaveThreads run first, while the panel's members still exist. The stack only
// refers to dialogs and is emptied without deleting them. startMain clears termsCommand, so an
// answered one is not deleted here again.
MPenPanel::~MPenPanel()
{
    leaveThreads();
    dialogStack.removeAllElements(false);
    delete termsCommand;
}

void MPenPanel::releaseOpenDialogs() { releaseDialogs(dialogStack, termsCommand); }

// The base loads the skin first, and only then can the children be looked up. A skin may lack any
// of them, so later methods test these pointers before use.
void MPenPanel::initSkin(MWTComponent* parent, const String* skinName)
{
    MMCPanel::initSkin(parent, skinName);
    if (maplet && maplet->autoMode)
        maplet->autoMode->maxTilt = PEN_MAX_TILT;
    // A scale factor of 2 gives a limit of 10 when the result panel lies over the map, and 2.6
    // when it takes room from it.
    if (maplet && maplet->canvas)
        maplet->canvas->maxScale = scaleFactor * (isResultPanelOverlay() ? 5.0 : 1.3);
    MWTComponent* found = findCreatedChild(String(u"KEYHANDLER"), true);
    keyHandler = dynamic_cast<MMCKeyHandler*>(found);
    menuButton = findCreatedChild(String(u"BTN_MENU"), true);
    routePainter = findCreatedChild(String(u"ROUTE_PAINTER"), true);
    routeDisplay = dynamic_cast<RouteDisplay*>(routePainter);
    found = findCreatedChild(String(u"MENU"), true);
    // The class is checked here because setMenu and showMenu cast this pointer to Menu without
    // testing it again.
    menu = found && found->instanceof(OID_MENU) ? found : nullptr;
    toolbar = findCreatedChild(String(u"TBAR"), true);
    floatingToolbar = findOptionalChild(String(u"FLOATING_TOOLBAR")) != nullptr;
    resultPanel = findCreatedChild(String(u"RESULTPANEL"), true);
    // The same widget seen as a list host; null when the result panel is of another class, even
    // though resultPanel itself is set.
    resultHost = dynamic_cast<ResultListHost*>(resultPanel);
    // Looked up once: an absent child would be reported at every layout.
    slider = findOptionalChild(String(u"SLIDER"));
    if (maplet && maplet->canvas)
        maplet->canvas->setListener(this, true);
    // Brings the screen into its resting state: main menu loaded, toolbar shown, map sized, focus
    // on the panel.
    layoutAfterDlg();
}

// Only a first painter gets the extra steps: the background parameter is applied before the
// painter is built, the tiling state once it exists. With a painter in place the base does
// everything.
bool MPenPanel::createPainter(const String* propertiesPath, const String* symbolPath)
{
    if (maplet->painter)
        return MMCPanel::createPainter(propertiesPath, symbolPath);
    applyBackgroundParameter();
    if (!MMCPanel::createPainter(propertiesPath, symbolPath))
        return false;
    applyTilingState();
    return true;
}

MultiPainter* MPenPanel::newPainter(Properties* table, const String& symbolPath)
{
    return new MMCMultiPainter(maplet, table, symbolPath, pointBuffer, painterScale[0], painterScale[1],
                               painterScale[2], painterScale[3]);
}

bool MPenPanel::paintRulesInLanguage() { return parameter(u"usemapproplang") != nullptr; }

bool MPenPanel::attachPainter()
{
    MapCanvas* canvas = maplet->canvas;
    // This must be read before the base call, which may give the canvas its map; afterwards a
    // first attachment would look like a repeated one.
    const bool hadMap = canvas->getMapEntry(0) != nullptr;
    if (!MMCPanel::attachPainter())
        return false;
    // A canvas that had its map keeps the chain it has.
    if (hadMap)
        return true;
    attachDataLimiter(isResultPanelOverlay() ? -1 : DATA_LIMIT);
    return true;
}

const MCHAR* MPenPanel::penClassOf(const String& className)
{
    const PenClass* c = penClass(className);
    return c ? c->suffix : nullptr;
}

// The search starts at the parent, so a pen panel passed in does not find itself. With nested
// panels the nearest one is returned.
MPenPanel* MPenPanel::holding(const MWTComponent* widget)
{
    for (MWTComponent* p = widget ? widget->parent : nullptr; p; p = p->parent)
        if (MPenPanel* pen = dynamic_cast<MPenPanel*>(p))
            return pen;
    return nullptr;
}

Object* MPenPanel::createInstance(const String& className)
{
    const PenClass* c = penClass(className);
    if (!c)
        return MMCPanel::createInstance(className);
    // A class this build does not carry is left to the factories after the panel.
    return c->make ? c->make() : nullptr;
}

void MPenPanel::onTrigger()
{
    if (keyHandler)
        keyHandler->tick();
    MMCPanel::onTrigger();
}

// True only when the result area takes room away from the map. As an overlay it covers the map and
// leaves its size alone.
bool MPenPanel::resultPanelTakesMap()
{
    return resultPanel && resultPanel->isVisible() && !isResultPanelOverlay();
}

// With a height of 800 and a result area of 300 the map is offered 500, and setMapSize then takes
// off the menu button. showResultPanel calls this with unchanged bounds just to have the map size
// worked out again.
void MPenPanel::setBounds(int x, int y, int w, int h)
{
    setMapSize(w, resultPanelTakesMap() ? h - resultPanel->bounds.height : h);
    MWTComponent::setBounds(x, y, w, h);
}

void MPenPanel::setMapSize(int w, int h)
{
    mapWidth = w;
    mapHeight = menuButton ? h - menuButton->bounds.height : h;
    // A panel not yet laid out, or too small, gives no usable size. The canvas and canvasRect then
    // keep their last one, while mapWidth and mapHeight already hold the new values.
    if (mapWidth < 1 || mapHeight < 1)
        return;
    canvasRect.width = mapWidth;
    canvasRect.height = mapHeight;
    if (maplet && maplet->canvas)
        maplet->canvas->setSize(mapWidth, mapHeight, mapWidth / 2, mapHeight / 2);
}

// Unlike setBounds, this takes off the result area's height whether or not the area is visible.
void MPenPanel::fitMapToPanel()
{
    setMapSize(bounds.width, resultPanel ? bounds.height - resultPanel->bounds.height : bounds.height);
}

void MPenPanel::relayout()
{
    layout(-1, -1);
    repaint();
}

MWTComponent* MPenPanel::getTopDlg() const
{
    return dialogStack.isEmpty() ? nullptr : static_cast<MWTComponent*>(dialogStack.lastElement());
}

// The order matters: the owner is set before the dialog is activated, and the dialog below is
// hidden only after dlg has left its old place in the stack. On null the command has not been
// taken over, and the caller must delete it.
MWTComponent* MPenPanel::createDlg(UICommand* owner, const String& id)
{
    // The lock is held to the end, so that no other thread holding it finds the widget tree half
    // changed.
    TreeLock held(getRootPanel());
    showMenu(false, nullptr);
    MWTComponent* dlg = takeDialog(id);
    if (!dlg)
        return nullptr;
    DialogFaces::setOwner(dlg, owner);
    // A cached dialog is still a child from its last opening: it moves to the end, on top.
    addChild(dlg, -1);
    // One open at a time: a dialog asked for again while open moves to the top, else one close would leave it open.
    dialogStack.removeElement(dlg, false);
    // Hidden, not closed: it stays on the stack, and closeDlg shows it again when asked to.
    if (MWTComponent* below = getTopDlg())
        below->setVisible(false);
    dialogStack.addElement(dlg);
    dlg->setVisible(true);
    dlg->requestFocus();
    DialogFaces::activate(dlg);
    // The anchor must be set before relayout, which places the dialog by it.
    if (id.equalsIgnoreCase(u"GC2QINPUT2") || id.equalsIgnoreCase(u"GC2INPUT") || id.equalsIgnoreCase(u"PSINPUT_CITY"))
        dlg->setVAnchor(6);
    relayout();
    // While this is false, the menu key and the menu's accelerators do nothing. layoutAfterDlg
    // sets it again.
    mainScreenActive = false;
    if (keyHandler)
        keyHandler->setVisible(false);
    return dlg;
}

// A dialog found in the cache is the same object as last time and still holds its earlier
// contents, so openers fill or reset it anew.
MWTComponent* MPenPanel::takeDialog(const String& id)
{
    MWTComponent* dlg = cachedDialog(id);
    if (dlg)
        return dlg;
    dlg = createChildNoInit(id);
    if (!dlg) {
        Log::getLog()->log((String(u"Unable to create following MPenDlg: ") + id).c_str(), LOG_ERROR);
        return nullptr;
    }
    cacheDialog(id, dlg);
    return dlg;
}

// Works like createDlg, but does not put the dialog on dialogStack. An open list therefore leaves
// the menu button working, which handleSkinEvent allows only with an empty stack.
MWTComponent* MPenPanel::createResultPanelDlg(UICommand* owner, const String& id)
{
    TreeLock held(getRootPanel());
    showMenu(false, nullptr);
    MWTComponent* dlg = takeDialog(id);
    if (!dlg)
        return nullptr;
    DialogFaces::setOwner(dlg, owner);
    if (resultHost)
        resultHost->setList(dlg, 0);
    // Made from the panel's skin, the dialog stays the panel's to delete wherever it is placed.
    MWTComponent* host = resultPanel ? resultPanel : this;
    host->addChild(dlg, -1);
    dlg->setVisible(true);
    dlg->requestFocus();
    DialogFaces::activate(dlg);
    relayout();
    mainScreenActive = false;
    if (keyHandler)
        keyHandler->setVisible(false);
    return dlg;
}

void MPenPanel::closeDlg(MWTComponent* dlg, bool reshowTop)
{
    if (!dlg)
        return;
    TreeLock held(getRootPanel());
    // These pointers are cleared first, because dlg may be deleted further down.
    if (modalDlg == dlg)
        modalDlg = nullptr;
    if (splashDlg == dlg)
        splashDlg = nullptr;
    dialogStack.removeElement(dlg, false);
    if (reshowTop)
        showTopDlg();
    // The result area closes with the list it shows: left open it would stand empty over the map.
    auto* area = dynamic_cast<MPenResultPanel*>(resultPanel);
    // Read before the dialog goes: a deleted list could no longer be compared with the area's
    // current one.
    const bool areaList = area && area->isVisible() && area->getCurrentList() == dlg;
    // A cacheable dialog stays a hidden child for the next opening. Any other is deleted here, and
    // neither this method nor its caller may use dlg afterwards.
    if (DialogFaces::isCacheable(dlg))
        dlg->setVisible(false);
    else
        deleteChild(dlg);
    if (areaList)
        area->setVisible(false);
    layoutAfterDlg();
    repaint();
}

void MPenPanel::showTopDlg()
{
    MWTComponent* top = getTopDlg();
    if (!top)
        return;
    top->setVisible(true);
    top->requestFocus();
}

// Called after each close and at the end of initSkin. With a dialog still open it only renews that
// dialog's focus; with none it gives map, keys and focus back to the main screen.
void MPenPanel::layoutAfterDlg()
{
    TreeLock held(getRootPanel());
    if (menu) {
        if (menu->isVisible())
            menu->setVisible(false);
        if (menuButton)
            menuButton->flags &= ~SELECTED;
        // Does nothing when the main menu is already loaded; otherwise it reloads it with the
        // entry states kept from before.
        setMenu(MENU_MAIN, this);
    }
    setToolbarVisible(true, true, false);
    if (MWTComponent* top = getTopDlg()) {
        top->requestFocus();
        DialogFaces::activate(top);
    } else {
        // A result list may remain open when the last dialog closes, so its height is still taken
        // off the map.
        setMapSize(bounds.width, resultPanelTakesMap() ? bounds.height - resultPanel->bounds.height : bounds.height);
        if (menu)
            mainScreenActive = true;
        if (keyHandler)
            keyHandler->setVisible(true);
        requestFocus();
    }
    updateToolbarState();
    layout(-1, -1);
}

// Opens the shared box and has it lay itself out for id. A null result means that no question is
// on view, and the command is then still the caller's to delete, as showPositionChoice does.
MWTComponent* MPenPanel::showMsgBox(UICommand* owner, const String& id, const String* text)
{
    MWTComponent* box = createDlg(owner, String(u"MSGBOX"));
    if (!box)
        return nullptr;
    String key(id);
    // The message text travels in the event record and the entry's key as the argument. Both are
    // locals, which is enough because the box handles the event within the call.
    Event record(box, MPenMsgBox::EVENT_CONFIGURE, const_cast<String*>(text));
    if (!box->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, this, 0, 0, true, &key, &record)) {
        // A box without its entry would show nothing that could answer it: it goes before it is seen, and the
        // caller, without a box, goes on as if the user had said no.
        Log::getLog()->log(String(u"MPenPanel: no message box ") + id + u" in the skin: taken as answered no",
                           LOG_ERROR);
        closeDlg(box, true);
        return nullptr;
    }
    box->layout(-1, -1);
    DialogFaces::setOwner(box, owner);
    return box;
}

void MPenPanel::termsAccepted()
{
    // Stored so that a later start can skip the question. Without the application there is nowhere
    // to store it, and the start goes on regardless.
    if (app)
        app->config.setTerm(String(u"yes"));
    startMain();
}

void MPenPanel::startMain()
{
    // An answered terms command deletes itself after this.
    termsCommand = nullptr;
    if (toolbar)
        toolbar->setVisible(true);
    if (menuButton)
        menuButton->setVisible(true);
    setToolbarVisible(true, true, false);
    // The last view is put back before the connection is started.
    restoreLastView();
    connect();
}

void MPenPanel::showSplash(const String& arg)
{
    // With less free memory than the set minimum the splash is not opened; the user gets the
    // notice and the shut-down box instead.
    if (System::freeMemory() < minMemoryAtStart) {
        if (!UIShutdown::open(this, this, nullptr))
            return;
        // The notice on top has a command of its own: an answer deletes the command of its box only, and the
        // shut-down notice below, which comes up as the application closes, must not name a deleted one.
        const String notice(u"MEM_APPSTART");
        UIShutdown::open(this, this, &notice);
        return;
    }
    openSplash(arg);
}

// Toolbar and menu button stay hidden until startMain shows them, so the map cannot be operated
// from them before the terms are settled.
void MPenPanel::startAfterSplash()
{
    if (toolbar)
        toolbar->setVisible(false);
    if (menuButton)
        menuButton->setVisible(false);
    closeSplash(false);
    if (termsAcceptedBefore())
        termsAccepted();
    else
        showTerms();
}

void MPenPanel::showTerms()
{
    setToolbarVisible(false, false, false);
    if (toolbar)
        toolbar->setVisible(false);
    if (menuButton)
        menuButton->setVisible(false);
    // The command is remembered as long as the question is open, so that leaving the panel early
    // can still release it.
    termsCommand = new UITerms(this, this);
    if (createDlg(termsCommand, String(u"TERMS_DLG")))
        return;
    delete termsCommand;
    termsCommand = nullptr;
    // Without the dialog nothing could ever be accepted: the start goes on, the terms unaccepted (asked again at
    // the next start).
    Log::getLog()->log(String(u"MPenPanel: no terms dialog, the start goes on without it"), LOG_ERROR);
    startMain();
}

void MPenPanel::requestShutdown()
{
    // The view is saved before the user is asked, so it is kept whatever the answer.
    saveLastView();
    closing = true;
    UIShutdown::open(this, this, nullptr);
}

void MPenPanel::showPositionChoice()
{
    UIPositionChoice* command = new UIPositionChoice(this, this);
    if (!showMsgBox(command, String(u"GPS_CELL_LOCATE"), nullptr))
        delete command;
}

void MPenPanel::showInfoDlg(Object* arg)
{
    UIShowDialog* command = new UIShowDialog(this);
    MWTComponent* dlg = createDlg(command, String(u"INFO_DLG"));
    if (!dlg) {
        delete command;
        return;
    }
    // The class id makes the cast valid. A dialog of another class is shown without the content.
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->setContent(arg);
}

void MPenPanel::showAbout(const String& logo)
{
    String page(logo);
    showInfoDlg(&page);
}


void MPenPanel::showSettingsDlg()
{
    // The settings are the client application's.
    if (!app)
        return;
    UISettings* command = new UISettings(this, &app->config, this, this);
    if (!createDlg(command, String(u"SETTINGS_DLG")))
        delete command;
}

void MPenPanel::showUpdateInfo(bool ok)
{
    updateAvailable = ok;
    MMCPanel::showUpdateInfo(ok);
}

MWTComponent* MPenPanel::openGeocodingInput(UICommand* owner, int kind)
{
    MWTComponent* dlg = MMCPanel::openGeocodingInput(owner, kind);
    // Each opening: the countries offered with the stored one chosen, the focus in the text field.
    if (auto* input = dynamic_cast<MPenGC2InputPanel*>(dlg))
        input->resetInput();
    return dlg;
}

// The block ends the lock before routeDescriptionShown runs, so that call is made without this
// method holding the widget tree.
void MPenPanel::showRouteDescription()
{
    {
        TreeLock held(getRootPanel());
        MWTComponent* dlg = createResultPanelDlg(getCommand(COMMAND_ROUTING), String(u"RTRESULT"));
        Object* answer = serviceContext->getRouteAnswer();
        if (dlg && answer && dlg->instanceof(OID_MCDIALOG))
            static_cast<MCDialog*>(dlg)->setContent(answer);
    }
    routeDescriptionShown();
}

// Shows the list with the content it already has, where showRouteDescription hands it the current
// route answer.
void MPenPanel::showRouteResult()
{
    TreeLock held(getRootPanel());
    MWTComponent* dlg = createResultPanelDlg(getCommand(COMMAND_ROUTING), String(u"RTRESULT"));
    if (!dlg)
        return;
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->showContent();
    if (resultHost)
        resultHost->setListFixed(dlg, 0);
}

void MPenPanel::showRoute(RoutePoints* route, bool)
{
    if (!routeDisplay) {
        Log::getLog()->log(u"MPenPanel::showRoute() no painter specified", LOG_ERROR);
        return;
    }
    // A null or empty route is passed on too, so the display does not keep the old one. The view
    // is left as it is in that case.
    routeDisplay->setRoute(route);
    if (!route || route->count() < 1)
        return;
    const Rectangle* box = routeDisplay->getRouteBounds();
    if (!box || !maplet || !maplet->canvas)
        return;
    // Painting is resumed before the new view is set; a frozen canvas would not show it.
    maplet->canvas->freeze(false, FREEZE_RESUME, 0);
    MapTransform* view = getMapView();
    if (!view)
        return;
    view->fitBounds(box->x, box->y, box->x + box->width, box->y + box->height, ROUTE_MARGIN);
    setMapView(view);
}

void MPenPanel::setView3D(bool on)
{
    view3D = on;
    if (keyHandler)
        keyHandler->setAutoMode3D(on);
    updateToolbarState();
}

void MPenPanel::resetMapView()
{
    // The marker's texts are cleared even when there is no canvas to reset.
    if (MWTComponent* marker = findChild(String(u"MAPMARKER")))
        marker->handleSkinEvent(EVENT_MARKER_CLEAR, this, 0, 0, false, nullptr, nullptr);
    if (!maplet || !maplet->canvas)
        return;
    maplet->canvas->repaint(nullptr);
    VLKPMap* map = maplet->map;
    MapTransform* view = getMapView();
    if (!view)
        return;
    // The transform from getMapView belongs to the caller until setMapView takes it over, so this
    // way out has to delete it.
    if (!map) {
        delete view;
        return;
    }
    // Zoom 0 with the middle of the raster as centre: a raster of 4000 by 3000 is centred on 2000,
    // 1500.
    view->setZoomPercent(0.0);
    view->setCenter(map->rasterWidth / 2, map->rasterHeight / 2);
    setMapView(view);
}

// Hiding works on the whole result area, while showing goes through the bookmark command, which
// has its own conditions for a list.
void MPenPanel::showMyLocations(bool show)
{
    if (!show) {
        showResultPanel(false);
        return;
    }
    if (auto* command = dynamic_cast<UIBookmark*>(getCommand(COMMAND_BOOKMARK)))
        command->showList();
}

UICommand* MPenPanel::createBookmarkCommand()
{
    return UIBookmarkAdd::asking(new UIBookmarkAdd(this, dynamic_cast<SearchPanel*>(this)));
}

// Search results are tried before bookmarks. A visible list with no usable selection does not end
// the search, and x and y count only when the result is true.
bool MPenPanel::selectedListPlace(int& x, int& y)
{
    if (!resultPanel || !resultPanel->isVisible())
        return false;
    for (const MCHAR* name : {u"GC2RESULT", u"BMLIST"}) {
        MWTComponent* list = resultPanel->findChild(String::borrow(name));
        if (!list || !list->isVisible())
            continue;
        auto* table = dynamic_cast<MLocationTable*>(list->findChild(String(u"LIST_RESULTS")));
        if (table && table->mapPoint(table->getSelected(), x, y))
            return true;
    }
    return false;
}

// A place selected in a list takes precedence; otherwise the command is made without coordinates.
void MPenPanel::storeLocation()
{
    int x = 0, y = 0;
    if (selectedListPlace(x, y))
        UIBookmarkAdd::asking(new UIBookmarkAdd(this, dynamic_cast<SearchPanel*>(this), x, y));
    else
        createBookmarkCommand();
}

MWTComponent* MPenPanel::showBookmarks(UICommand* owner)
{
    SearchPanel* search = dynamic_cast<SearchPanel*>(this);
    BookmarkManager* store = search ? search->getBookmarks() : nullptr;
    // Without bookmarks nothing is opened, and the null result tells the caller so.
    if (!store || store->size() < 1)
        return nullptr;
    TreeLock held(getRootPanel());
    MWTComponent* dlg = createResultPanelDlg(owner, String(u"BMLIST"));
    if (dlg && dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->setContent(store);
    return dlg;
}

void MPenPanel::computeRoute()
{
    MWTComponent* found = findCreatedChild(String(u"M3DROUTE"), true);
    auto* flight = dynamic_cast<M3DRouteControl*>(found);
    // A route being played is not disturbed: the request is dropped until the playing has stopped.
    if (flight && flight->isReady() && flight->isPlaying())
        return;
    // The plan must be filled in before the command computes from it.
    prepareRouteRequest();
    if (auto* command = dynamic_cast<UIRouteRequest*>(getCommand(COMMAND_RT_COMPONENT)))
        command->computeRoute();
}

RoutePainter* MPenPanel::getRoutePainter()
{
    return dynamic_cast<RoutePainter*>(routePainter);
}

void MPenPanel::openPanelByKind(int kind)
{
    prepareRouteRequest();
    MMCPanel::openPanelByKind(kind);
}

void MPenPanel::prepareRouteRequest()
{
    RoutePlan* plan = dynamic_cast<RoutePlan*>(serviceContext->getRouteParams());
    if (!plan)
        return;
    MWTComponent* description = findChild(String(u"RTRESULT"));
    // A description on view belongs to the previous route. Its own command is told to cancel, so
    // that it can close it in its usual way.
    if (description && description->isVisible() && description->instanceof(OID_MCDIALOG)) {
        if (UICommand* owner = static_cast<MCDialog*>(description)->ui)
            owner->handleEvent(UICommand::EVENT_NEGATIVE, 0, description);
    }
    if (String* language = app ? app->config.getLang() : nullptr)
        plan->language = *language;
    const String* custom = parameter(u"rtcustom");
    // Written even without the parameter, so that a value from an earlier request does not stay in
    // the plan.
    plan->nicValue = custom ? *custom : String();
    plan->option2 = ROUTE_DESCRIPTION_OPTION;
}

void MPenPanel::showResultPanel(bool show)
{
    if (!resultPanel)
        return;
    // Visibility must change before setBounds, which asks resultPanelTakesMap how much height is
    // left for the map.
    resultPanel->setVisible(show);
    // The map area follows the result area's visibility.
    setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    relayout();
}

int MPenPanel::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6)
{
    if (maplet && source == maplet->canvas && w1 == CANVAS_DRAWN) {
        // The two flags hold what was last reported. A redraw that changes neither posts no event,
        // so panning does not keep refreshing the toolbar.
        const bool back = maplet->canStepHistory(-1);
        const bool forward = maplet->canStepHistory(1);
        // The toolbar is the UI thread's: the change goes there.
        if (canGoBack.exchange(back) != back || canGoForward.exchange(forward) != forward)
            postUIEvent(EVENT_VIEW_HISTORY, this, 0, 0, false, nullptr, nullptr);
    }
    return MMCPanel::notification(source, w1, w2, w3, w4, w5, w6);
}

// Leaving the main menu stores each named entry's greyed and ticked state, and coming back applies
// it by name. Before the first change away there is nothing stored, and the menu appears as the
// skin describes it.
void MPenPanel::setMenu(int kind, MWTComponent* arg)
{
    // The same menu is not loaded again, so its entries keep their present states.
    if (kind == menuKind)
        return;
    Menu* m = static_cast<Menu*>(menu);
    const MCHAR* name = menuName(kind);
    // Reloaded, the main menu would lose what the panel set on its entries while another menu was up.
    if (m && name && menuKind == MENU_MAIN) {
        std::vector<MWTComponent*> entries;
        collectEntries(m, entries);
        // The old record is dropped first; otherwise entries would pile up with each change of
        // menu, stale states among them.
        mainMenuState.clear();
        for (MWTComponent* item : entries) {
            MWTComponent* tick = tickOf(item);
            mainMenuState.push_back({*item->getName(), item->isDisabled(), tick && tick->isVisible()});
        }
    }
    menuKind = kind;
    if (m && name) {
        m->setMenu(String(name), arg);
        if (kind == MENU_MAIN) {
            for (const EntryState& kept : mainMenuState) {
                // An entry that the reloaded menu no longer has gives null and is passed over. The
                // empty text goes with the state because only the greying is to be restored.
                MWTComponent* item = m->setItemState(kept.name, String(), kept.greyed);
                if (MWTComponent* tick = item ? tickOf(item) : nullptr)
                    tick->setVisible(kept.ticked);
            }
        }
    }
    updateToolbarState();
}

// A hidden result area means the main menu, whatever its lists say. Without a result area the
// lists are looked for in the panel itself, where createResultPanelDlg puts them in that case. A
// visible list counts only if its skin has the HAS_MENU entry.
int MPenPanel::shownListMenuKind()
{
    if (resultPanel && !resultPanel->isVisible())
        return MENU_MAIN;
    MWTComponent* host = resultPanel ? resultPanel : this;
    for (const ListMenu& entry : LIST_MENUS) {
        MWTComponent* list = host->findChild(String::borrow(entry.list));
        if (list && list->isVisible() && list->getSkinString(list->keyPrefix + u"HAS_MENU"))
            return entry.kind;
    }
    return MENU_MAIN;
}

void MPenPanel::showMenu(bool show, MWTComponent* arg)
{
    if (!menu)
        return;
    if (!show) {
        menu->setVisible(false);
        if (menuButton)
            menuButton->flags &= ~SELECTED;
        return;
    }
    // The menu is chosen at each opening, since the list on view may have changed since the last
    // one.
    setMenu(shownListMenuKind(), this);
    static_cast<Menu*>(menu)->show(arg ? arg : this, menu->home.x, 0);
    // Placed after show, when the menu has its height. It is set against the bottom edge: in a
    // panel 800 high, a menu of 200 with a home y of -40 starts at 560.
    menu->setBounds(menu->home.x, bounds.height - menu->bounds.height + menu->home.y, menu->bounds.width,
                    menu->bounds.height);
}

// Works in two ways. With disableOnly it changes only whether the widgets react: true, false, true
// leaves everything on view, enables the toolbar and disables the menu button. Without it the
// widgets are shown or hidden, and the slider follows the toolbar.
void MPenPanel::setToolbarVisible(bool show, bool withMenuButton, bool disableOnly)
{
    if (disableOnly) {
        if (toolbar)
            toolbar->setDisabled(!show);
        if (menuButton)
            menuButton->setDisabled(!withMenuButton);
        return;
    }
    if (toolbar)
        toolbar->setVisible(show);
    if (menuButton)
        menuButton->setVisible(withMenuButton);
    if (slider)
        slider->setVisible(show);
    // A menu button brought back also ends an earlier disabling of both widgets. If it stays
    // hidden, their disabled states are left as they were.
    if (!withMenuButton)
        return;
    if (toolbar)
        toolbar->setDisabled(false);
    if (menuButton)
        menuButton->setDisabled(false);
}

// A result of 1 means the event is used up. Keys are offered in a fixed order, and what none of
// the takers wants goes to the base.
int MPenPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // A key held while the window goes inactive, or while the focus moves away (to a dialog's field, say), is
    // released where the panel never hears of it: its motion ends now instead of running on with every tick.
    if (id == Event::WINDOW_DEACTIVATED && keyHandler)
        keyHandler->handleSkinEvent(id, source, x, y, flag, arg, event);
    if (id == Event::LOST_FOCUS && source == this && keyHandler &&
        keyHandler->getMotion() != MMCKeyHandler::MOTION_NONE)
        keyHandler->handleAction(0);
    if (id >= 400 && id <= 499) {
        // The info bubble's link lines are picked by keys before the keys move the map.
        if ((id == KEY_PRESSED || id == KEY_RELEASED) && markerTakesKey(id, event))
            return 1;
        // Only keys pressed on the panel itself are tried here; one pressed in a child, such as a
        // dialog's field, goes straight to the base. The key handler comes before the
        // accelerators, so a key that moves the map cannot trigger a menu entry.
        if (id == KEY_PRESSED && source == this && event) {
            if (keyHandler && keyHandler->handleSkinEvent(id, source, x, y, flag, arg, event))
                return 1;
            if (mainScreenActive && menu &&
                static_cast<Menu*>(menu)->handleAccelerator(this, event->key, event->modifiers))
                return 1;
            if (mainScreenActive && event->key == KEY_MENU) {
                showMenu(true, this);
                return 1;
            }
        } else if (id == KEY_RELEASED) {
            // Unlike a press, a release is accepted from any source, so a motion can end even if
            // the focus has moved since the key went down.
            if (mainScreenActive && menu && menu->handleSkinEvent(id, source, x, y, flag, arg, event))
                return 1;
            if (keyHandler && keyHandler->handleSkinEvent(id, source, x, y, flag, arg, event))
                return 1;
        } else if (id != KEY_PRESSED && keyHandler &&
                   keyHandler->handleSkinEvent(id, source, x, y, flag, arg, event)) {
            return 1;
        }
        return MMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    // Posted by notification and handled here, where the toolbar may be changed.
    if (id == EVENT_VIEW_HISTORY && source == this) {
        updateToolbarState();
        return 1;
    }
    // A list in the result area is no dialog over the map: the menu button opens the menu over it.
    if (id == PEN_PRESSED && source && source == menuButton && menu && dialogStack.isEmpty()) {
        // The button works as a switch: a second press closes the open menu.
        showMenu(!(menu && menu->isVisible()), this);
        repaint();
        return 1;
    }
    return MMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}
