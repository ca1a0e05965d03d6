// The base of the keypad's lists of found places: the location table "LIST_RESULTS", the keypad panel's menu, the
// two soft keys, and the rows made from a search answer.
#pragma once

#include "peloxmc/MCDialog.h"

class MKeyPanel;
class MLocationTable;
class ResultList;
class VLKPMap;

class MKeyListResultPanel : public MCDialog {
public:
    // Codes reported to the command.
    static constexpr int CODE_SHOW_ENTRY = 101;

    // Empties table and adds one row per place of answer: the place's text, its distance (in the maplet's unit), its
    // point on panel's map (none without a map) and its symbol item; sorted, the rows go in the order of their texts
    // (code units; equal texts keep their order), else in the answer's order.
    static void fillRows(MLocationTable* table, ResultList* answer, MKeyPanel* panel, bool sorted);
    // The keypad panel's menu reports to dialog while it shows; hidden, dialog hands it back to the keypad panel, so
    // that no list in the background takes the choices of a menu opened over another.
    static void takeMenu(MWTComponent* menu, MWTComponent* dialog);
    static void handBackMenu(MWTComponent* menu, MWTComponent* dialog);
    // Whether arg, as the keypad panel's menu reports it chosen, is only the dismissal a closed menu reports for the
    // focus it loses as the list takes it back: nothing to do then (a key hint's choice comes while the menu is
    // closed too, with its item).
    static bool closedMenuDismissal(const MWTComponent* menu, const Object* arg);
    // Whether the dialog's skin asks for a menu ("HAS_MENU").
    static bool hasMenu(MWTComponent* dialog);
    // The number after prefix in the name of the menu item chosen (item may be null), or -1 when the name is not
    // prefix followed by digits.
    static int entryNumber(const MWTComponent* item, const MCHAR* prefix);

    MLocationTable* getList() { return list; }

protected:
    // The map open in panel (may be null), or null.
    static VLKPMap* mapOf(MKeyPanel* panel);
    MKeyPanel* keyPanel() const;
    // The table "LIST_RESULTS" reporting to the dialog, its map objects' images from "IMAGE_NAME" and
    // "IMAGE_NAME_SEL".
    void findList();

    MLocationTable* list = nullptr;
    // The keypad panel's menu and soft keys; not owned.
    MWTComponent* menu = nullptr;
    MWTComponent* leftKey = nullptr;
    MWTComponent* rightKey = nullptr;
};
