// The pen panel's layer control panel: the layer table over the map. While it is open the toolbar, the menu button
// and the map slider are hidden; OK and Cancel both only close it and bring them back.
#pragma once

#include "peloxmc/MCDialog.h"
#include "platform/PlatformTypes.h"

class MPenLayerControlTable;
class MPenPanel;

class MPenLayerControl : public MCDialog {
public:
    MPenLayerControl() = default;

    // The map widget's set-up, then the table "LAYER_CONTROL_LIST"; table and panel visible.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The buttons "BTN_OK" and "BTN_CANCEL" close the panel; Enter released on the table lays the table out.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the panel is on top: resetInput.
    void onShow() override { resetInput(); }

    // Hides the pen panel's toolbar, menu button and slider; the table takes the focus.
    virtual void resetInput();
    // Kept for the opener; the panel does not use it.
    virtual void setContext(MWORD word) { context = word; }
    // Hides the table and the panel and shows the pen panel's toolbar and menu button again (a panel opened as the
    // pen panel's top dialog also leaves its dialogs); ok makes no difference.
    virtual void close(bool ok);

    MPenLayerControlTable* table = nullptr;
    MWORD context = 0;

private:
    // The pen panel the panel lies on, or null.
    MPenPanel* penPanel();
};
