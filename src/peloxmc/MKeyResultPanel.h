// The keypad's result strip below the map: a row of tab buttons, one per kind of result list, and the one list shown.
// The tabs' names are the lists' skin names ("T_NAMELIST") and their buttons the children "T_BUTTONLIST" names, in
// the same order; a tab's button is enabled once a list of its kind was shown.
#pragma once

#include "mbase/Vector.h"
#include "peloxmc/MCDialog.h"
#include "peloxmc/ResultListHost.h"

class MKeyPanel;

class MKeyResultPanel : public MCDialog, public ResultListHost {
public:
    // The result strip of panel (may be null), or null.
    static MKeyResultPanel* of(MKeyPanel* panel);

    // Kept by the panel.
    MKeyResultPanel();
    ~MKeyResultPanel() override;
    bool instanceof(int classId) const override;
    // The map widget's set-up, then the tab names and buttons (a "," in an entry stands for "|"); the buttons take no
    // focus, the first is enabled and the others disabled.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Activates the current list.
    void onShow() override;
    // list becomes the current one (the one shown before hides): its tab's button is enabled and selected; the strip
    // shows. A list that is no tab's stays hidden.
    void attach(MWTComponent* list);
    // As attach; then the current tab's button is disabled and the list's selected state cleared.
    void attachInactive(MWTComponent* list);
    // The result area's face for the keypad panel: attach and attachInactive (the argument is not used).
    void setList(MWTComponent* list, int) override { attach(list); }
    void setListFixed(MWTComponent* list, int) override { attachInactive(list); }
    // Moves step tabs on from the tab of name (0: that tab), passing over one disabled tab, and opens the target's
    // content through the keypad panel: the bookmarks for the first tab, the route description for the third and
    // later ones (the keypad panel has no address search of its own for the second). An unknown name does nothing.
    virtual void switchTab(const String& name, int step);
    // Hides the strip and its list, forgets the list and closes the strip as a dialog of the keypad panel.
    virtual void close();
    // Hiding lays the keypad panel out again; showing shows the current list too.
    void setVisible(bool visible) override;
    // The current list takes the focus, else the strip.
    bool requestFocus() override;
    // A tab button released switches to its tab.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The map shrinks by the tab row's and c's heights.
    virtual void fitMap(MWTComponent* c);

    MWTComponent* getCurrentList() const { return currentList; }
    MWTComponent* getCurrentButton() const { return currentButton; }
    const Vector& getButtons() const { return buttons; }

private:
    // The last tab position of name, or -1.
    int tabOf(const String& name) const;
    MWTComponent* buttonAt(int i) const;

    // Strings, owned.
    Vector names{4};
    // Children, not owned.
    Vector buttons{4};
    MWTComponent* currentButton = nullptr;
    MWTComponent* currentList = nullptr;
};
