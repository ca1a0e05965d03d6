// The keypad front-end of the client's main map panel: a crosshair in the middle of the map on which the keys act,
// the left and right soft keys along the bottom, the pop-up menu of the left soft key, a stack of dialogs of which
// only the top one shows, the result dialogs in the result panel, the start-up with the memory check, the splash
// and the terms, and the keypad classes of the skin. The application's panel supplies what stays abstract.
#pragma once

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/MMCPanel.h"

class Label;
class MKeyCrosshair;
class MMCKeyHandler;

class MKeyPanel : public MMCPanel, public ApplicationPanel {
public:
    // The keys the panel acts on (toolkit key codes).
    static constexpr int KEY_UP = 1004;
    static constexpr int KEY_DOWN = 1005;
    static constexpr int KEY_LEFT = 1006;
    static constexpr int KEY_RIGHT = 1007;
    static constexpr int KEY_ACTION = 167;
    static constexpr int KEY_SOFT_LEFT = 164;
    static constexpr int KEY_SOFT_RIGHT = 165;
    // The "#" key: the system's key 120 with this toolkit code.
    static constexpr int KEY_HASH = 1016;
    // Soft key kinds of setSoftKeys.
    static constexpr int SOFT_HIDDEN = 0;
    static constexpr int SOFT_MENU = 1;
    static constexpr int SOFT_OK = 2;
    static constexpr int SOFT_CANCEL = 3;
    static constexpr int SOFT_SELECT = 4;
    static constexpr int SOFT_INFO = 5;
    static constexpr int SOFT_CLOSE = 6;
    static constexpr int SOFT_AGREE = 7;
    static constexpr int SOFT_SEND = 8;
    static constexpr int SOFT_EXIT = 9;
    // Menu kinds of setMenu.
    static constexpr int MENU_MAIN = 1;
    static constexpr int MENU_BOOKMARKS = 2;
    static constexpr int MENU_ROUTE_POINTS = 5;
    static constexpr int MENU_NONE = 6;
    // Open session requests at which the map's data calls wait.
    static constexpr int DATA_LIMIT = 7;

    // With context (taken over), or a new empty service context.
    explicit MKeyPanel(ServiceContext* context = nullptr);
    // Empties the dialog stack without deleting the dialogs (their parent, the panel, does).
    ~MKeyPanel() override;

    // The open dialogs' commands first, then as the client panel leaves its threads.
    void leaveThreads() override;
    // The map panel's set-up, then the zoom and display factors and the children: crosshair, key handler, soft
    // keys, menu, result panel (only looked up), route painter, map marker.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Key dispatch: the memory check, the crosshair's information key, the menu key, the "#" key and the first typed
    // character as menu accelerators; the rest as the client panel does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The key handler's tick, the data counter's update, then the client panel's step.
    void onTrigger() override;
    // The client's painter for the open map (the paint rules' "Version" must match the map's), the canvas's
    // background from "mapbgcolor", and the tiles component's mode from the settings' tiling state.
    bool createPainter(const String* propertiesPath, const String* symbolPath) override;
    // The client panel's attachment, then a data limiter at the head of the new map's controller chain.
    bool attachPainter() override;
    // The keypad classes by the end of their name under the client's package (null when there is no memory for one);
    // the rest as the client panel makes them.
    Object* createInstance(const String& className) override;

    // Opens the dialog of skin id on top of the dialog stack with owner as its command; null (logged) when the skin
    // makes none.
    MWTComponent* createDlg(UICommand* owner, const String& id) override;
    // Closes dlg (hidden when cacheable, else deleted); with reshowTop the dialog below shows again.
    void closeDlg(MWTComponent* dlg, bool reshowTop) override;
    void showTopDlg() override;
    // Gives the keys back after a dialog or the menu closed: to the top dialog, the result panel or the map.
    void layoutAfterDlg() override;
    // The message box "MSGBOX" configured for id (text may be null), reporting to owner; null when none opens. The
    // box loses its skin name, so a further box opens beside it.
    MWTComponent* showMsgBox(UICommand* owner, const String& id, const String* text) override;
    // Stores the accepted terms, restores the last view and connects.
    void termsAccepted() override;
    // Start-up step 1: the splash when the free memory suffices, else the notice "MEM_APPSTART".
    void showSplash(const String& arg) override;
    // Start-up step 2: closes the splash, then the terms (unless accepted before) or the start itself.
    virtual void startUp();
    // Saves the last view and opens the shut-down notice.
    void requestShutdown() override;
    // "INFO_DLG" with arg as its content.
    void showInfoDlg(Object* arg) override;
    // "GC2RESULT" in the result panel with the service context's geocoding answer.
    virtual MWTComponent* showGeocodingResult(UICommand* owner);
    // The proximity results show in the geocoding result list as well.
    virtual MWTComponent* showProximityResults(UICommand* owner);
    MWTComponent* openProximityInput(UICommand* owner, int kind) override;
    // The bookmark command's list (or its notice that there is none); the flag is not used.
    void showMyLocations(bool show) override;
    // The keypad panel stores no location itself: the panel's own bookmark command, which the panel keeps (not the
    // caller's).
    UICommand* createBookmarkCommand() override;
    // "BMLIST" in the result panel with the user's bookmarks, reporting to owner; null while there are none.
    MWTComponent* showBookmarks(UICommand* owner) override;
    void computeRoute() override;
    // After a result list showed a chosen entry on the map; the application's panel adds what follows it.
    virtual void resultShown() {}
    // After the bookmark list deleted a bookmark; the application's panel keeps the store.
    virtual void bookmarksChanged() {}
    // "RTRESULT" in the result panel for the routing command with the current route answer.
    void showRouteDescription() override;
    // "RTRESULT" with its content shown, fixed in the result panel.
    void showRouteResult() override;
    // The route painter draws route; a route with points is then fitted into the view.
    void showRoute(RoutePoints* route, bool flag) override;
    // The key handler's arrow keys turn the 3-D view; the crosshair becomes the 3-D arrow.
    void setView3D(bool on) override;
    // The route plan made ready, then the client panel's opening of kind.
    void openPanelByKind(int kind) override;
    // The map area at w x h less the left soft key's height, the canvas resized around its middle.
    void setMapSize(int w, int h) override;
    // The map area fitted to the panel (less the result panel's content when it shows).
    void fitMapToPanel() override;
    // The map area reduced by dw and dh.
    virtual void setMapArea(int dw, int dh);
    // With a result panel: the map area above its first child and c.
    virtual void fitMapToResultPanel(MWTComponent* c);
    RoutePainter* getRoutePainter() override;
    // Opens the result dialog of skin id, made anew unless cached, in the result panel (over the map when there is
    // none) with owner as its command; the dialog stack keeps it out. Null (logged) when the skin makes none.
    virtual MWTComponent* openResultDlg(UICommand* owner, const String& id);
    // The message box "GPS_CELL_LOCATE": positioning by the GPS receiver or by the cell tower.
    virtual void showPositioningChoice();
    virtual void openTermsDlg();
    virtual void openSettingsDlg();
    // Shows or hides the result panel and lays the panel out.
    virtual void setResultPanelVisible(bool show);
    // The soft keys' texts themselves; null hides the key.
    virtual void setSoftKeyTexts(const String* left, const String* right);
    // The soft keys read the dialog's skin texts "T_LEFTBTN" and "T_RIGHTBTN".
    void setSoftKeyTextsOf(MWTComponent* dialog);
    // The keypad panel widget lies in, or null.
    static MKeyPanel* holding(const MWTComponent* widget);
    // The soft keys by kind (SOFT_*): 0 hides the key, 1 to 9 show the skin's text of the kind, others keep it.
    virtual void setSoftKeys(int left, int right);
    // Loads the menu of kind (1 "MAIN", 2 "BOOKMARKS", 5 "RTPOINTSMENU", others keep the entries) unless it is the
    // current kind; MENU_NONE means no menu. The menu, or null for MENU_NONE.
    virtual MWTComponent* setMenu(int kind);
    virtual void showMenu(bool open);
    // Before a route is asked for: the route plan takes the settings' language, the "rtcustom" parameter and the
    // description option, and no route point stays selected.
    void prepareRouteRequest();

    int getMenuKind() const { return menuKind; }
    bool isMapMode() const { return mapMode; }
    MWTComponent* getTopDlg() const;
    int getDialogCount() const { return dialogStack.size(); }
    MWTComponent* getResultPanel() { return resultPanel; }
    MWTComponent* getMenu() { return menu; }
    MWTComponent* getLeftSoftKey() { return leftKey; }
    MWTComponent* getRightSoftKey() { return rightKey; }
    MKeyCrosshair* getCrosshair() { return crosshair; }
    MMCKeyHandler* getKeyHandler() { return keyHandler; }
    MWTComponent* getMapMarker() { return mapMarker; }
    MWTComponent* getMemoryPanicBox() const { return panicBox; }
    int getSelectedRoutePoint() const { return selectedRoutePoint; }
    void setSelectedRoutePoint(int row) { selectedRoutePoint = row; }
    int getMapWidth() const { return mapWidth; }
    int getMapHeight() const { return mapHeight; }

    // Handed to the map painter when it is made; the application's panel sets them before the map opens.
    double painterScale[4] = {1.0, 1.0, 1.0, 1.0};

protected:
    MultiPainter* newPainter(Properties* table, const String& symbolPath) override;
    // With the parameter "usemapproplang".
    bool paintRulesInLanguage() override;
    // The dialog of skin id from the cache, else found or made as the panel's child (and cached when cacheable);
    // with fresh a dialog not in the cache is always made anew as a child of parent.
    MWTComponent* takeDialog(const String& id, bool fresh, MWTComponent* parent);
    // The free memory is short: the one "MEM_PANIC" box offering to end the program. True when the event is taken.
    bool memoryPanic();
    // The right soft key on the map: the texts of the map objects under the crosshair in the map marker.
    void showObjectInfo();
    // The first typed character after a key event goes to the menu as an accelerator.
    bool typedToMenu(Event* event);
    // One soft key: the button shown with text (hidden without), its right-aligned label kept clear of the edge.
    void setSoftKey(MWTComponent* button, const String* text, bool labelWidth);
    // Lays the panel out at its current size and repaints it.
    void relayout();
    // Whether the result panel shows a dialog.
    bool resultPanelHolds() const;
    // The open dialogs go with the panel unanswered: none keeps its command any more.
    void releaseOpenDialogs();

    MMCKeyHandler* keyHandler = nullptr;
    MWTComponent* leftKey = nullptr;
    MWTComponent* rightKey = nullptr;
    MWTComponent* routePainter = nullptr;
    MWTComponent* resultPanel = nullptr;
    int selectedRoutePoint = -1;
    bool mapMode = false;
    int menuKind = 0;
    MWTComponent* menu = nullptr;
    // The low-memory box while it shows, and whether it is being made.
    MWTComponent* panicBox = nullptr;
    bool panicBuilding = false;
    // The open dialogs, top last; not owned.
    Vector dialogStack{4};
    MKeyCrosshair* crosshair = nullptr;
    MWTComponent* mapMarker = nullptr;
    // Typed characters since the last key down or up.
    int typedCount = 0;
    int mapWidth = 0;
    int mapHeight = 0;
};
