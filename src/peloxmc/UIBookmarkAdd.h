// Adds a place as a new bookmark: asks for its name in "BMPOSITION", asks again through "BMDUPLICATED" when the
// name is taken, stores the bookmark with the view around the place and has the bookmark file written.
#pragma once

#include "peloxmc/UICommand.h"

class MMCPanel;
class SearchPanel;
class String;

class UIBookmarkAdd : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // The map marker's place, else the centre of the current view. Neither argument is owned.
    UIBookmarkAdd(MMCPanel* panel, SearchPanel* search);
    // The place at x, y (map units).
    UIBookmarkAdd(MMCPanel* panel, SearchPanel* search, int x, int y);
    // command when its name dialog is shown; otherwise (no map painter, a skin without "BMPOSITION", or the dialog
    // still asking for another new bookmark's name) nothing would ever answer it: it is deleted and the answer is
    // null.
    static UIBookmarkAdd* asking(UIBookmarkAdd* command);

    // From the name dialog (4 confirm, else cancel) or the duplicate box (4 keep the name, else name again).
    // Answers 1 when the command ended (it is gone then), 0 while it goes on.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

    // The name dialog's name field: its text, and setting it.
    static String nameOf(MWTComponent* dialog);
    static void setName(MWTComponent* dialog, const String& name);

    MWTComponent* nameDlg = nullptr;
    // World units (minutes of arc).
    double x = 0.0;
    double y = 0.0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    MWTComponent* duplicateBox = nullptr;

private:
    // The place and the visible extent around x, y (map units), and the name dialog with the proposed name.
    void prepare(int mapX, int mapY);
    int store();
    int finish();

    MMCPanel* mmc;
    SearchPanel* search;
};
