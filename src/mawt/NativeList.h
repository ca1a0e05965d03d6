// A list backed by the system's list box, with single or multiple selection; nothing in the program creates one.
#pragma once

#include <vector>

#include "mawt/Component.h"
#include "mbase/String.h"
#include "mbase/Vector.h"

class NativeList : public Component {
public:
    NativeList(int rows, bool multipleMode);
    // Deletes the items.
    ~NativeList() override;

    bool instanceof(int id) const override;
    // Makes the list box, then inserts every item and applies the remembered selection again.
    void createPeer() override;

    void add(const String& item);
    // An index below -1 or not below the count appends.
    void addItem(const String& item, int index);
    const String* getItem(int i) const;
    int countItems() const { return items.size(); }
    void delItem(int i);
    // From to down to from.
    void delItems(int from, int to);
    void replaceItem(const String& item, int i);
    void clear();
    // The control's selection; -1 without window. Off the UI thread the selection last set or read.
    int getSelectedIndex();
    const String* getSelectedItem();
    // The control's selected entries, read into the selection array; count is set to their number. Off the UI
    // thread the entries last set or read.
    const int* getSelectedIndexes(int& count);
    // The selected items (not owned) into out.
    void getSelectedItems(Vector& out);
    bool isSelected(int i);
    void select(int i);
    void deselect(int i);
    void makeVisible(int i);
    int getRows() const { return rows; }
    bool isMultipleMode() const { return multipleMode; }
    int getVisibleIndex() const { return visibleIndex; }

    Vector items;
    int rows;
    bool multipleMode;
    int visibleIndex = -1;
    std::vector<int> selection{-1};
    int selectionCount = 0;

private:
    // Sent on the UI thread; posted (answering 0) from others.
    MWORD send(uint32_t message, MUWORD wParam, MWORD lParam);
    // Whether the window can be asked: it exists and this is the UI thread.
    bool asksWindow() const;
    // Inserts a row into the list box (index -1: at the end).
    void insertRow(const String& text, int index);
};
