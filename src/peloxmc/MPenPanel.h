// The touch front-end of the client's main map panel: the dialogs opened by skin id over the map, stacked, cached
// and closed; the menu, toolbar and result-area layout; the start-up with the memory check, the splash and the
// terms of use; the route display; the map's painter and data limiter, and the pen classes of the skin. The
// application's panel supplies what stays abstract.
#pragma once

#include <atomic>
#include <vector>

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/MMCPanel.h"

class MCDialog;
class MMCKeyHandler;
class ResultListHost;
class UITerms;

class MPenPanel : public MMCPanel, public ApplicationPanel {
public:
    // The key that opens the menu on the main screen.
    static constexpr int KEY_MENU = 164;
    // Menu kinds for setMenu: the main menu, and the menus of the lists in the result area (my places, the places
    // found nearby, the places found by address, the route).
    static constexpr int MENU_MAIN = 1;
    static constexpr int MENU_BOOKMARKS = 2;
    static constexpr int MENU_PROXIMITY_RESULTS = 3;
    static constexpr int MENU_LOCATION_RESULTS = 4;
    static constexpr int MENU_ROUTE_POINTS = 5;
    // The package of the pen dialogs and panels in the skin.
    static constexpr const MCHAR* PEN_PACKAGE = u"com.tarnwell.peloxmc.";
    // Open session requests at which the map's data calls wait.
    static constexpr int DATA_LIMIT = 7;

    MPenPanel();
    // Empties the dialog stack without deleting the dialogs (their parent, the panel, does).
    ~MPenPanel() override;

    // Also off the canvas's reports.
    void leaveThreads() override;
    // The map panel's set-up, then the clamp limit of the 3-D movement, the canvas's scale value, the panel's
    // children (key handler, menu button, route painter, menu, toolbar, result panel) and the first layout.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The map area gets the height less the visible result panel (unless it lies over the map).
    void setBounds(int x, int y, int w, int h) override;
    // Keys to the key handler and, on the main screen, the menu (key 164 opens it); the menu button toggles the
    // menu; the rest as the client's panel does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Trigger face: the key handler's tick, then the client panel's step.
    void onTrigger() override;
    // The canvas's drawn views: a change of what the view history can step to refreshes the toolbar (on the UI
    // thread). Then as the client panel does.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // The client's painter for the open map with the panel's four scale factors (the paint rules' "Version" must
    // match the map's), the canvas's background from "mapbgcolor", and the tiles component's mode from the tiling
    // state of the settings ("offline" leaves it).
    bool createPainter(const String* propertiesPath, const String* symbolPath) override;
    // The client panel's attachment, then a data limiter at the head of the new map's controller chain: it holds
    // the map's data calls back while the session has DATA_LIMIT requests open (none when the result panel lies
    // over the map).
    bool attachPainter() override;
    // The pen dialogs and panels by the end of their name under the client's package; the rest as the client panel
    // makes them.
    Object* createInstance(const String& className) override;
    // The pen class a name stands for (its ending as listed), or null for another name or package.
    static const MCHAR* penClassOf(const String& className);
    // The pen panel among widget's ancestors, or null while widget is not in one.
    static MPenPanel* holding(const MWTComponent* widget);

    // Opens the dialog of skin id over the map with owner as its command; null (logged) when the skin makes none.
    MWTComponent* createDlg(UICommand* owner, const String& id) override;
    // Closes dlg (hidden when cacheable, else deleted); with reshowTop the dialog below shows again.
    void closeDlg(MWTComponent* dlg, bool reshowTop) override;
    void showTopDlg() override;
    // Re-lays the screen after a dialog change: the main menu, the toolbar, the map area or the top dialog.
    void layoutAfterDlg() override;
    // The message box "MSGBOX" configured for id (text may be null), reporting to owner; null when none opens,
    // also when the skin has no entry for id (logged): the caller then goes on as if the user had said no.
    MWTComponent* showMsgBox(UICommand* owner, const String& id, const String* text) override;
    // Stores the accepted terms, then the start goes on (startMain).
    void termsAccepted() override;
    // The start after the terms: shows the toolbar and menu button, restores the last view and connects.
    void startMain();
    // Start-up step 1: the splash when the free memory suffices, else the notice "MEM_APPSTART" that ends the
    // application.
    void showSplash(const String& arg) override;
    // Start-up step 2: closes the splash, then the terms (unless accepted before) or the start itself.
    void startAfterSplash() override;
    // The terms dialog "TERMS_DLG" with the toolbar hidden; a skin without it logs that and the start goes on.
    virtual void showTerms();
    // Saves the last view, marks the panel as closing and opens the shut-down notice "SHUTDOWN".
    void requestShutdown() override;
    // The message box "GPS_CELL_LOCATE": positioning by the GPS receiver or by the cell tower.
    virtual void showPositionChoice();
    void showInfoDlg(Object* arg) override;
    // The About page "INFO_DLG" of the logo's page (its suffix), closed by its command.
    virtual void showAbout(const String& logo);

    // Keeps whether an update is available, then the client panel's outcome.
    void showUpdateInfo(bool ok) override;
    // The map panel's geocoding input, reset at each opening: the stored country chosen, the focus in its field.
    MWTComponent* openGeocodingInput(UICommand* owner, int kind) override;
    // The route description list "RTRESULT" in the result area, reporting to the routing command, with the current
    // route answer; then routeDescriptionShown.
    void showRouteDescription() override;
    // The route description list "RTRESULT" with its content shown, fixed in the result area.
    void showRouteResult() override;
    // The route painter draws route; a route with points is then fitted into the view.
    void showRoute(RoutePoints* route, bool flag) override;
    // x, y in map units when mapUnits, else degrees (converted through the open map's projection).
    // Keeps the flag, tells the key handler (the arrow keys then turn the 3-D view) and refreshes the toolbar.
    void setView3D(bool on) override;

    // The whole open map, centred, with the map marker's texts cleared.
    virtual void resetMapView();
    // Opens the list dialog of skin id in the result area (over the map when there is none) with owner as its
    // command: it becomes the area's list; no other dialog is hidden and the dialog stack keeps it out. Null
    // (logged) when the skin makes none.
    virtual MWTComponent* createResultPanelDlg(UICommand* owner, const String& id);
    // The settings dialog "SETTINGS_DLG".
    virtual void showSettingsDlg();
    // Before a route is asked for: the open route description closes, and the route plan takes the settings'
    // language, the "rtcustom" parameter and the description option.
    virtual void prepareRouteRequest();
    // true: the bookmark command shows the list (or the notice that there is none); false: the result panel hides.
    void showMyLocations(bool show) override;
    // A new command that adds a bookmark of the marker or the middle of the view; owned by the caller.
    UICommand* createBookmarkCommand() override;
    // Keeps the selected location as a bookmark (asking for its name): the place chosen in the list of places the
    // result area shows, else the marked place or the middle of the view.
    virtual void storeLocation();
    // "BMLIST" in the result area with the user's bookmarks, reporting to owner; null while there are none.
    MWTComponent* showBookmarks(UICommand* owner) override;
    // Nothing while a ready 3-D flight plays; else the plan made ready and the route asked of the route command.
    void computeRoute() override;
    // The route plan made ready for a request, then the client panel's opening of kind.
    void openPanelByKind(int kind) override;
    RoutePainter* getRoutePainter() override;
    // Shows or hides the result area and lays the map out around it.
    virtual void showResultPanel(bool show);
    // Called once the route description list is open.
    virtual void routeDescriptionShown() = 0;

    // Loads the menu definition of kind (1 "MAIN", 2 "BOOKMARKS", 3 and 4 "LOCRESULTMENU", 5 "RTPOINTSMENU");
    // nothing at all when kind is already loaded. The main menu comes back with the greyed entries and ticks it had
    // when another kind replaced it.
    virtual void setMenu(int kind, MWTComponent* arg);
    // Shown, the menu is that of the list the result area shows when the list's skin has "HAS_MENU", else the main
    // menu.
    virtual void showMenu(bool show, MWTComponent* arg);
    virtual void setToolbarVisible(bool show, bool menuButton, bool disableOnly);
    // The map area's size (the height less the menu button's), the canvas resized around its middle.
    void setMapSize(int w, int h) override;
    void fitMapToPanel() override;

    int getMenuKind() const { return menuKind; }
    bool isMainScreenActive() const { return mainScreenActive; }
    MWTComponent* getTopDlg() const;
    int getMapWidth() const { return mapWidth; }
    int getMapHeight() const { return mapHeight; }
    MWTComponent* getResultPanel() { return resultPanel; }
    MWTComponent* getToolbar() { return toolbar; }
    MWTComponent* getMenu() { return menu; }
    MWTComponent* getMenuButton() { return menuButton; }
    MMCKeyHandler* getKeyHandler() { return keyHandler; }
    bool isUpdateAvailable() const { return updateAvailable; }
    // The event the panel posts itself when what the view history can step to changed.
    static constexpr int EVENT_VIEW_HISTORY = -45;

    // Handed to the map painter when it is made.
    double painterScale[4] = {1.0, 1.0, 1.0, 1.0};
    // The row the route description had selected when it closed last.
    int routeDescriptionRow = 0;

protected:
    MultiPainter* newPainter(Properties* table, const String& symbolPath) override;
    // With the parameter "usemapproplang".
    bool paintRulesInLanguage() override;
    // The dialog of skin id from the cache, else made from the panel's skin (and cached when it is cacheable);
    // null (logged) when the skin makes none.
    MWTComponent* takeDialog(const String& id);
    // The map point of the place chosen in the list of places the result area shows (the places found, then my
    // places); false when none shows or none is chosen.
    bool selectedListPlace(int& x, int& y);
    // Whether the result panel takes its height from the map area.
    bool resultPanelTakesMap();
    // Lays the panel out at its current size and repaints it.
    void relayout();
    // The menu kind of the list shown in the result area (MENU_MAIN when none shows or its skin has no menu).
    int shownListMenuKind();
    // The open dialogs go with the panel unanswered: none keeps its command any more, and the commands that would
    // have deleted themselves once answered are deleted.
    void releaseOpenDialogs();

    MWTComponent* menuButton = nullptr;
    MWTComponent* toolbar = nullptr;
    MWTComponent* routePainter = nullptr;
    MWTComponent* resultPanel = nullptr;
    // The result area's face for its lists, or null.
    ResultListHost* resultHost = nullptr;
    // The map slider "SLIDER", shown and hidden with the toolbar.
    MWTComponent* slider = nullptr;
    // The open terms dialog's command: it deletes itself when answered; the panel deletes it when it goes first.
    UITerms* termsCommand = nullptr;
    MWTComponent* menu = nullptr;
    MMCKeyHandler* keyHandler = nullptr;
    int menuKind = 0;
    // The main menu's entries as another kind found them: by name, greyed and ticked.
    struct EntryState {
        String name;
        bool greyed;
        bool ticked;
    };
    std::vector<EntryState> mainMenuState;
    MWTComponent* modalDlg = nullptr;
    // The open dialogs, top last; not owned.
    Vector dialogStack{4};
    bool mainScreenActive = false;
    bool floatingToolbar = false;
    int mapWidth = 0;
    int mapHeight = 0;
    bool updateAvailable = false;
    // Whether the view history could step back and forward at the last drawn view; written on the canvas's thread.
    std::atomic<bool> canGoBack{false};
    std::atomic<bool> canGoForward{false};
};
