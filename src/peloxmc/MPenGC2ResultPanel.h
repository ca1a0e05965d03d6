// The list of the places a search found, at the bottom of the map: picking one centres the map on it; its buttons
// make it the route's start, destination or a via point, keep it as a bookmark, search again or close the list.
#pragma once

#include <vector>

#include "peloxmc/MCDialog.h"

class MLocationTable;
class MPenPanel;
class ResultList;

constexpr int OID_MPENGC2RESULTPANEL = 1224;

class MPenGC2ResultPanel : public MCDialog {
public:
    // Map scale of a centring on a row.
    static constexpr int CENTRE_SCALE = 90;
    // Codes reported to the receiver.
    static constexpr int CODE_SEARCH_AGAIN = 6;
    static constexpr int CODE_START = 110;
    static constexpr int CODE_DESTINATION = 111;
    static constexpr int CODE_VIA = 112;
    static constexpr int CODE_BOOKMARK = 113;

    // Cacheable.
    MPenGC2ResultPanel();

    bool instanceof(int classId) const override;
    // The map widget's skin, then the table "LIST_RESULTS" (its images from "IMAGE_NAME" and "IMAGE_NAME_SEL"),
    // "BTN_CALC" and "BTN_VIA".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Row selections, the buttons and the keys (Enter, Escape, left and right).
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void onShow() override {}

    // On opening: the panel asked to put its toolbar off (the main panel keeps it), the slider shown, the focus in
    // the table.
    virtual void resetInput();
    virtual MLocationTable* getTable() { return table; }
    // Fills the table from answer (an unusable or missing answer leaves it as it was): per place with a position its
    // text, distance and icon; fits the map above the list, selects row 0 as moved and arms the table. The table
    // keeps the focus while the icons load.
    virtual void showResults(ResultList* answer);
    // Empties the table, its rows' objects off the map.
    virtual void clearResults();
    // Reports code 4 with row (row >= 0) or 5, the panel as the dialog.
    virtual void close(int row);
    // After a choice of start, destination or bookmark; nothing here.
    virtual void afterChoice() {}

protected:
    MPenPanel* penPanel();
    // The answer's index of the place in the selected row (rows skip places without a position), or -1.
    int selectedRow();
    // Hands code and the selected row to the receiver.
    void report(int code, MWORD value);

    MLocationTable* table = nullptr;
    MWTComponent* calcButton = nullptr;
    MWTComponent* viaButton = nullptr;

private:
    // For each row of the table, the index of its place in the answer the receiver holds.
    std::vector<int> answerIndex;
};
