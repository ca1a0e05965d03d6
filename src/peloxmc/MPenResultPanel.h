// The area at the bottom of the map that shows one result list at a time (bookmarks, search results, route
// description): three buttons switch between the lists, the left and right keys of the lists go through the same
// switch, and a close button hides the area.
#pragma once

#include "peloxmc/MCDialog.h"
#include "peloxmc/ResultListHost.h"

class MPenPanel;

class MPenResultPanel : public MCDialog, public ResultListHost {
public:
    // The lists in the order of their buttons.
    static constexpr int LISTS = 3;
    static const MCHAR* const LIST_NAMES[LISTS];
    static const MCHAR* const BUTTON_NAMES[LISTS];

    MPenResultPanel() = default;

    // The map widget's skin, then the list buttons (not focusable; search and route results disabled) and the
    // close button.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The current list shows and hides with the panel; hidden, the pen panel lays the map out without it.
    void setVisible(bool show) override;
    // The close button hides the area; a list button shows its list.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void onShow() override {}

    // The current list's own reset.
    virtual void resetInput();
    // Shows the list named name (direction 0), the one before it (-1) or after it (+1), wrapping around and
    // stepping over one disabled button; answers the index moved to, or -1 when nothing moves.
    virtual int switchList(const String& name, int direction);
    // dlg becomes the current list when it is one of the three (its button enabled and selected); the panel shows
    // in every case.
    void setList(MWTComponent* dlg, int argument) override;
    // setList, then its button disabled and the list's selection cleared.
    void setListFixed(MWTComponent* dlg, int argument) override;

    MWTComponent* getCurrentList() { return currentList; }
    MWTComponent* getCurrentButton() { return currentButton; }
    MWTComponent* getButton(int i) { return i >= 0 && i < LISTS ? buttons[i] : nullptr; }

protected:
    MPenPanel* penPanel();

    MWTComponent* closeButton = nullptr;
    MWTComponent* buttons[LISTS] = {};
    MWTComponent* currentButton = nullptr;
    MWTComponent* currentList = nullptr;
};
