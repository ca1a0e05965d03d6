// The skin-driven pop-up menu: items, separators, icons, key hints and submenus from one skin text; it opens over
// the root widget and stays on screen, moves through its items by stylus and cursor keys, opens submenus to the side
// and reports the chosen item (or its dismissal) to its listener as event 701.
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class MenuAccelerator;

class Menu : public MWTComponent {
public:
    // The report to the listener; the toolkit keys the menu answers.
    enum {
        CHOSEN = 701,
        KEY_UP = 1004,
        KEY_DOWN = 1005,
        KEY_LEFT = 1006,
        KEY_RIGHT = 1007,
        KEY_SOFT1 = 164,
        KEY_SOFT2 = 165,
        KEY_ACTION = 167,
        KEY_ESCAPE = 27,
    };

    Menu();
    ~Menu() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void setVisible(bool visible) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Builds the menu from the skin text under configKey: entries separated by "|", each a text ("---": a
    // separator) followed by ","-separated parts "#" submenu key, "*" key hint, "!" item name, else an icon name.
    virtual void setMenu(const String& configKey, MWTComponent* newListener);
    // index -1: at the end. submenu (not owned) or submenuConfigKey (a submenu made and owned here) may be given.
    virtual MWTComponent* addItem(const String& text, const String& iconName, const String& submenuConfigKey,
                                  Menu* submenu, MenuAccelerator* accelerator, int index);
    virtual void clear();
    virtual void addSeparator();
    // The item of that name here or in a submenu, unchanged; null when none has it.
    MWTComponent* findItem(const String& itemName);
    // Here or in a submenu; null when no item has that name.
    virtual MWTComponent* setItemState(const String& itemName, const String& iconName, bool disabled);
    // Opens the menu at (x, y), relative to relativeTo when given, kept inside the root widget.
    virtual void show(MWTComponent* relativeTo, int x, int y);
    // True when a key hint here or in a submenu matched and its item was reported.
    virtual bool handleAccelerator(MWTComponent* source, int keyCode, int modifiers);

    // Templates, owned (not created children).
    MWTComponent* itemTemplate = nullptr;
    MWTComponent* separatorTemplate = nullptr;
    MWTComponent* submenuItemTemplate = nullptr;
    int itemHeight = 0;
    int separatorHeight = 0;
    int submenuOffset = 0;
    Rectangle* insets = nullptr;
    bool ownsInsets = false;
    // Item to its submenu.
    Hashtable submenus;
    Menu* openSubmenu = nullptr;
    Menu* parentMenu = nullptr;
    MWTComponent* openingItem = nullptr;
    bool ownedByParent = false;
    // Not owned.
    Vector accelerators;
    String defaultIcon;
    int maxWidth = 0;
    int totalHeight = 0;
    MWTComponent* focusedItem = nullptr;
    // The skin key of the text the items were last built from.
    String menuKey;

private:
    // A new component made from the template's declaration.
    MWTComponent* makeFrom(MWTComponent* templ);
    MWTComponent* takeTemplate(const String& templateName);
    bool isSeparator(MWTComponent* child) const;
    // Whether this menu, or a menu it is being built in, is built from key: a submenu made from key would then
    // contain itself again without end.
    bool builtFrom(const String& key) const;
    // Opens the item's submenu, closing another; true when a submenu is open now.
    bool openSubmenuFor(MWTComponent* item);
    void closeSubmenu();
    void report(MWTComponent* item, int x, int y, bool flag, Event* event);
    void step(int direction);
    MWTComponent* firstEnabled();
    bool isChild(MWTComponent* w) const;
};
