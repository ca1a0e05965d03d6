// A row (or column) of tab buttons made from one model child, and below them the page of the selected tab; pages
// are children declared in the skin and made when their tab is first selected.
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class TabPanel : public MWTComponent {
public:
    TabPanel();
    ~TabPanel() override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A press or release from a tab selects it.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // index -1: at the end. The page is named and made on first selection.
    void addTab(const String& label, const String& key, const String& pageName, int index);
    // Shows tab i as selected and its page; nothing when it already is or there is no such tab.
    void select(int i);

    MWTComponent* selectedTab = nullptr;
    MWTComponent* page = nullptr;
    // The tabs in order (not owned).
    Vector tabs;
    // Tab to its page's name (an owned String) until the page is first shown, then to the page.
    Hashtable pages;
    bool horizontal = true;
    int startX = 0;
    int startY = 0;
    int overlap = 0;
    int tabHeight = 0;
    int selectedShiftX = 0;
    int selectedShiftY = 0;
    Rectangle* pageInsets = nullptr;
    bool ownsPageInsets = false;
    MWTComponent* tabTemplate = nullptr;

private:
    // The next argument, copied; empty when none is left.
    String arg();
    void shift(MWTComponent* tab, int sign);
};
