// The touch front-end of the client's main map panel.
#include "peloxmc/MPenPanel.h"

#include <new>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapPainterBase.h"
#include "mawt/Color.h"
#include "mawt/Event.h"
#include "maplet/AutoModeController3D.h"
#include "maplet/Maplet.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mtiles/30/TilesComponent.h"
#include "mutil/Trigger.h"
#include "mwt/Menu.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/DataLimiter.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/MMCKeyHandler.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenLayerControlTable.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/UIPositionChoice.h"
#include "peloxmc/UIShowDialog.h"
#include "peloxmc/UIShutdown.h"
#include "peloxmc/UISplash.h"
#include "peloxmc/UITerms.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KEY_PRESSED = 401;
constexpr int KEY_RELEASED = 402;
constexpr int PEN_PRESSED = 501;
// The 3-D movement's clamp limit on the touch panel.
constexpr double PEN_MAX_TILT = 1.0;

// Holds the root panel's widget-tree lock (re-entrant) for a scope.
class TreeLock {
public:
    explicit TreeLock(SkinRP* rp) : rp(rp)
    {
        if (rp)
            rp->lock();
    }
    ~TreeLock()
    {
        if (rp)
            rp->unlock();
    }
    TreeLock(const TreeLock&) = delete;
    TreeLock& operator=(const TreeLock&) = delete;

private:
    SkinRP* rp;
};

// The command a dialog reports to: the client's dialogs and the landed pen message box and settings dialog.
void setOwner(MWTComponent* dlg, UICommand* owner)
{
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->ui = owner;
    else if (dlg->instanceof(OID_MPENMSGBOX))
        static_cast<MPenMsgBox*>(dlg)->ui = owner;
    else if (dlg->instanceof(OID_SETTINGSDLG))
        static_cast<SettingsDlg*>(dlg)->ui = owner;
}

bool isCacheable(MWTComponent* dlg)
{
    return dlg->instanceof(OID_MCDIALOG) && static_cast<MCDialog*>(dlg)->cacheable;
}

void onShow(MWTComponent* dlg)
{
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->onShow();
    else if (dlg->instanceof(OID_MPENMSGBOX))
        static_cast<MPenMsgBox*>(dlg)->activate();
}

const MCHAR* menuName(int kind)
{
    switch (kind) {
    case 1:
        return u"MAIN";
    case 2:
        return u"BOOKMARKS";
    case 3:
    case 4:
        return u"LOCRESULTMENU";
    case 5:
        return u"RTPOINTSMENU";
    default:
        return nullptr;
    }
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
    return new (std::nothrow) T;
}

const PenClass PEN_CLASSES[] = {
    {u"MPenLocationTable", nullptr},
    {u"MPenInfoDlg", nullptr},
    {u"MPenHelpDlg", nullptr},
    {u"MPenHelpDlgLabel", nullptr},
    {u"MPenTermsDlg", nullptr},
    {u"MPenTermsDlgLabel", nullptr},
    {u"MPenSendDlg", nullptr},
    {u"MPenSendEmailDlg", nullptr},
    {u"MPenMsgBox", make<MPenMsgBox>},
    {u"MPenBookMarkDlg", nullptr},
    {u"MPenBookMarkPositionDlg", nullptr},
    {u"MPenRouteDescriptionTable", nullptr},
    {u"MPenRTResultPanel", nullptr},
    {u"MPenToolBar", nullptr},
    {u"PeloxMCObjectHandler", nullptr},
    {u"MPenGC2InputPanel", nullptr},
    {u"MPenGC2QInputPanel", nullptr},
    {u"MPenGC2QInputPanel2", nullptr},
    {u"MPenGC2ResultPanel", nullptr},
    {u"MPenResultPanel", nullptr},
    {u"SettingsDlg", make<SettingsDlg>},
    {u"MPenPoiGroupDlg", nullptr},
    {u"PoiGroupTable", nullptr},
    {u"MPenLayerControl", nullptr},
    {u"MPenLayerControlTable", make<MPenLayerControlTable>},
    {u"MPenPSInputPanel", nullptr},
    {u"MPenPSInputPanelCity", nullptr},
    {u"MPenPSInputPanelBM", nullptr},
    {u"MPenLocSelectPanel", nullptr},
};

// The listed class that className names, or null.
const PenClass* penClass(const String& className)
{
    if (!className.startsWith(MPenPanel::PEN_PACKAGE))
        return nullptr;
    for (const PenClass& c : PEN_CLASSES)
        if (className.endsWith(c.suffix))
            return &c;
    return nullptr;
}

} // namespace

MPenPanel::MPenPanel() : MMCPanel(new ServiceContext), dialogCache(11, 0.75) {}

MPenPanel::~MPenPanel()
{
    dialogStack.removeAllElements(false);
    // The cached dialogs are the panel's children and go with it; only the keys are the cache's.
    dialogCache.clear(true, false);
    delete splashCommand;
}

void MPenPanel::initSkin(MWTComponent* parent, const String* skinName)
{
    MMCPanel::initSkin(parent, skinName);
    if (maplet && maplet->autoMode)
        maplet->autoMode->maxTilt = PEN_MAX_TILT;
    if (maplet && maplet->canvas)
        maplet->canvas->maxScale = scaleFactor * (isResultPanelOverlay() ? 5.0 : 1.3);
    MWTComponent* found = findCreatedChild(String(u"KEYHANDLER"), true);
    keyHandler = dynamic_cast<MMCKeyHandler*>(found);
    menuButton = findCreatedChild(String(u"BTN_MENU"), true);
    routePainter = findCreatedChild(String(u"ROUTE_PAINTER"), true);
    found = findCreatedChild(String(u"MENU"), true);
    menu = found && found->instanceof(OID_MENU) ? found : nullptr;
    toolbar = findCreatedChild(String(u"TBAR"), true);
    floatingToolbar = findCreatedChild(String(u"FLOATING_TOOLBAR"), true) != nullptr;
    resultPanel = findCreatedChild(String(u"RESULTPANEL"), true);
    // Looked up once: an absent child would be reported at every layout.
    slider = findCreatedChild(String(u"SLIDER"), true);
    layoutAfterDlg();
}

bool MPenPanel::createPainter(const String* propertiesPath, const String* symbolPath)
{
    if (maplet->painter)
        return MMCPanel::createPainter(propertiesPath, symbolPath);
    if (const String* colour = parameter(u"mapbgcolor")) {
        const int rgb = Integer::parseInt(*colour);
        if (maplet->canvas)
            maplet->canvas->background = Color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255);
    }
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

void MPenPanel::applyTilingState()
{
    TilesComponent* tiles = dynamic_cast<TilesComponent*>(findChild(String(u"TILES")));
    if (!tiles)
        return;
    const int state = app ? app->config.getTilingState() : ClientConfig::TILING_DISABLED;
    if (state == ClientConfig::TILING_OFFLINE)
        return;
    int mode = TilesComponent::MODE_OFF;
    if (state == ClientConfig::TILING_COMBINED)
        mode = TilesComponent::MODE_UNDER;
    else if (state == ClientConfig::TILING_ONLY)
        mode = TilesComponent::MODE_TILES_ONLY;
    tiles->setTilingMode(mode);
    if (MMCMultiPainter* painter = dynamic_cast<MMCMultiPainter*>(maplet->painter))
        painter->setTilesOnly(mode == TilesComponent::MODE_TILES_ONLY);
}

bool MPenPanel::attachPainter()
{
    MapCanvas* canvas = maplet->canvas;
    const bool hadMap = canvas->getMapEntry(0) != nullptr;
    if (!MMCPanel::attachPainter())
        return false;
    // A canvas that had its map keeps the chain it has.
    if (hadMap)
        return true;
    DataLimiter* limiter = new DataLimiter(sessionHolder, isResultPanelOverlay() ? -1 : DATA_LIMIT);
    if (Trigger* trigger = application ? application->getTrigger() : nullptr)
        trigger->registerClient(limiter, true);
    canvas->lock.lock();
    MapPainterBase* entry = canvas->getMapEntry(0);
    if (entry)
        limiter->install(entry);
    canvas->lock.unlock();
    // The entry owns the limiter from here on; without one nothing does.
    if (!entry)
        delete limiter;
    return true;
}

const MCHAR* MPenPanel::penClassOf(const String& className)
{
    const PenClass* c = penClass(className);
    return c ? c->suffix : nullptr;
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

bool MPenPanel::resultPanelTakesMap()
{
    return resultPanel && resultPanel->isVisible() && !isResultPanelOverlay();
}

void MPenPanel::setBounds(int x, int y, int w, int h)
{
    setMapSize(w, resultPanelTakesMap() ? h - resultPanel->bounds.height : h);
    MWTComponent::setBounds(x, y, w, h);
}

void MPenPanel::setMapSize(int w, int h)
{
    mapWidth = w;
    mapHeight = menuButton ? h - menuButton->bounds.height : h;
    if (mapWidth < 1 || mapHeight < 1)
        return;
    canvasRect.width = mapWidth;
    canvasRect.height = mapHeight;
    if (maplet && maplet->canvas)
        maplet->canvas->setSize(mapWidth, mapHeight, mapWidth / 2, mapHeight / 2);
}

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

MWTComponent* MPenPanel::createDlg(UICommand* owner, const String& id)
{
    TreeLock held(getRootPanel());
    showMenu(false, nullptr);
    MWTComponent* dlg = static_cast<MWTComponent*>(dialogCache.get(&id));
    if (!dlg) {
        dlg = createChildNoInit(id);
        if (!dlg) {
            Log::getLog()->log((String(u"Unable to create following MPenDlg: ") + id).c_str(), LOG_ERROR);
            return nullptr;
        }
        if (isCacheable(dlg))
            dialogCache.put(new String(id), dlg, true, false);
    }
    setOwner(dlg, owner);
    // A cached dialog is still a child from its last opening: it moves to the end, on top.
    removeChild(dlg);
    addChild(dlg, -1);
    if (MWTComponent* below = getTopDlg())
        below->setVisible(false);
    dialogStack.addElement(dlg);
    dlg->setVisible(true);
    dlg->requestFocus();
    onShow(dlg);
    if (id.equalsIgnoreCase(u"GC2QINPUT2") || id.equalsIgnoreCase(u"GC2INPUT") || id.equalsIgnoreCase(u"PSINPUT_CITY"))
        dlg->setVAnchor(6);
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
    if (modalDlg == dlg)
        modalDlg = nullptr;
    if (splashDlg == dlg)
        splashDlg = nullptr;
    dialogStack.removeElement(dlg, false);
    if (reshowTop)
        showTopDlg();
    if (isCacheable(dlg))
        dlg->setVisible(false);
    else
        deleteChild(dlg);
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

void MPenPanel::layoutAfterDlg()
{
    TreeLock held(getRootPanel());
    if (menu) {
        if (menu->isVisible())
            menu->setVisible(false);
        if (menuButton)
            menuButton->flags &= ~SELECTED;
        setMenu(MENU_MAIN, this);
    }
    setToolbarVisible(true, true, false);
    if (MWTComponent* top = getTopDlg()) {
        top->requestFocus();
        onShow(top);
    } else {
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

MWTComponent* MPenPanel::showMsgBox(UICommand* owner, const String& id, const String* text)
{
    MWTComponent* box = createDlg(owner, String(u"MSGBOX"));
    if (!box)
        return nullptr;
    String key(id);
    Event record(box, MPenMsgBox::EVENT_CONFIGURE, const_cast<String*>(text));
    box->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, this, 0, 0, true, &key, &record);
    box->layout(-1, -1);
    setOwner(box, owner);
    return box;
}

void MPenPanel::termsAccepted()
{
    if (toolbar)
        toolbar->setVisible(true);
    if (menuButton)
        menuButton->setVisible(true);
    if (app)
        app->config.setTerm(String(u"yes"));
    setToolbarVisible(true, true, false);
    restoreLastView();
    connect();
}

void MPenPanel::showSplash(const String& arg)
{
    if (System::freeMemory() < minMemoryAtStart) {
        UIShutdown* shutdown = UIShutdown::open(this, this, nullptr);
        if (shutdown)
            showMsgBox(shutdown, String(u"MEM_APPSTART"), nullptr);
        return;
    }
    delete splashCommand;
    splashCommand = new UISplash(this);
    splashDlg = createDlg(splashCommand, String(u"SPLASH"));
    splashArg = arg;
    postUIEvent(EVENT_AFTER_SPLASH, this, 0, 0, false, &splashArg, nullptr);
}

void MPenPanel::startAfterSplash()
{
    if (toolbar)
        toolbar->setVisible(false);
    if (menuButton)
        menuButton->setVisible(false);
    closeDlg(splashDlg, false);
    delete splashCommand;
    splashCommand = nullptr;
    String* term = app ? app->config.getTerm() : nullptr;
    if (term && term->equalsIgnoreCase(u"yes"))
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
    UITerms* command = new UITerms(this, this);
    if (!createDlg(command, String(u"TERMS_DLG")))
        delete command;
}

void MPenPanel::requestShutdown()
{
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
    if (dlg->instanceof(OID_MCDIALOG))
        static_cast<MCDialog*>(dlg)->setContent(arg);
}

void MPenPanel::showHelpDlg()
{
    UIShowDialog* command = new UIShowDialog(this);
    if (!createDlg(command, String(u"HELP_DLG")))
        delete command;
}

void MPenPanel::setMenu(int kind, MWTComponent* arg)
{
    if (kind == menuKind)
        return;
    menuKind = kind;
    const MCHAR* name = menuName(kind);
    if (menu && name)
        static_cast<Menu*>(menu)->setMenu(String(name), arg);
    updateToolbarState();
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
    static_cast<Menu*>(menu)->show(arg ? arg : this, menu->home.x, 0);
    menu->setBounds(menu->home.x, bounds.height - menu->bounds.height + menu->home.y, menu->bounds.width,
                    menu->bounds.height);
}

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
    if (!withMenuButton)
        return;
    if (toolbar)
        toolbar->setDisabled(false);
    if (menuButton)
        menuButton->setDisabled(false);
}

int MPenPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id >= 400 && id <= 499) {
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
    if (id == PEN_PRESSED && source && source == menuButton && mainScreenActive) {
        showMenu(!(menu && menu->isVisible()), this);
        repaint();
        return 1;
    }
    return MMCPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}
