// The pen panel's row of map buttons: zoom, view history, pan mode, the bookmark list, positioning, rocket, 3-D view,
// play and pause of the 3-D route flight, the info mode and home. It keeps no map state: each button acts on the
// owning panel, its maplet or its key handler.
#pragma once

#include "mwtmaplet/MapletComponent.h"

class MMCKeyHandler;

constexpr int OID_MPENTOOLBAR = 1226;

class MPenToolBar : public MapletComponent {
public:
    // Skin event: the 3-D view was switched (x > 0 on).
    static constexpr int EVENT_3D_CHANGED = 2401;
    // The buttons, in the order of getButton.
    enum ButtonIndex {
        ZOOMIN,
        ZOOMOUT,
        BACK,
        FORWARD,
        PANMODE,
        MYLOC,
        GPSCON,
        ROCKET,
        MODE3D,
        PLAYPAUSE,
        BUTTON_COUNT
    };

    MPenToolBar() = default;
    ~MPenToolBar() override = default;
    bool instanceof(int classId) const override;
    // The map widget's set-up, then each button the skin defines, made as a child.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // 501 on a button closes the panel's menu and starts the held actions; 502 runs the button's command and stops
    // the held action; 505 stops it; 2401 follows the 3-D view with MODE3D. The rest as the widget does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // A button hidden or disabled while pressed never reports its release: its press ends (see dropPress).
    void animate(SkinRP* caller) override;
    // The held action a button's press started ends.
    void dropPress() override;

    // The panel's key handler (not owned), set when the panel has found it; null until then.
    void setKeyHandler(MMCKeyHandler* handler) { keyHandler = handler; }
    MMCKeyHandler* getKeyHandler() const { return keyHandler; }
    // The button of index, or null when the skin has none.
    MWTComponent* getButton(ButtonIndex index) const { return buttons[index]; }

    MPenToolBar(const MPenToolBar&) = delete;
    MPenToolBar& operator=(const MPenToolBar&) = delete;

protected:
    // The held action of the press (if any) ends: the key handler stops.
    void stopHeldAction();

private:
    void pressed(const String& name);
    void released(MWTComponent* source, const String& name);
    void toggleMyLocations();
    void switchPositioning(bool selected);
    void playPause();
    void select(ButtonIndex index, bool on);

    MMCKeyHandler* keyHandler = nullptr;
    // The button whose press started a held action, until its release.
    MWTComponent* heldButton = nullptr;
    MWTComponent* buttons[BUTTON_COUNT] = {};
};
