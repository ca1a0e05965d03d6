// The single-column selection list: one row per text item, each drawn by a label-and-image button cell whose look
// depends on whether the row is selected and whether the list has the focus; selections go to the listener as 701.
#pragma once

#include "mbase/Vector.h"
#include "mwt/ListBase.h"

class FontMetrics;
class LIButton;
class Rectangle;

class List : public ListBase {
public:
    enum { SELECTED_EVENT = 701 };

    List();
    ~List() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void update(Graphics& g, bool force) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    int getColumnCount() override { return 1; }
    int getRowCount() override { return items.size(); }
    int getColumnsWidth(int kind, int first, int count) override;
    // Held at the int range: the row height comes from the skin.
    int getRowsHeight(int kind, int first, int count) override;
    MWTComponent* getCellTemplate(int kind, int column, int row) override;
    MWTComponent* createCell(MWTComponent* cellTemplate) override;
    void prepareCell(int kind, MWTComponent* cell, int column, int row) override;
    bool cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                   Event* event) override;

    // Appends a copy of the text and the image (without one: the skin's "EMPTYIMG" rectangle, possibly null).
    void addItem(const String& text, Rectangle* image);
    void removeAll();
    // First index whose item equals the object; -1 when none.
    int indexOf(const Object* object) const;
    // Selects any index (outside the rows: no row); notify 1 reports, 2 reports a confirmation.
    void select(int index, int notify, bool scroll);
    void selectItem(const Object* object, int notify, bool scroll) { select(indexOf(object), notify, scroll); }
    const String& itemAt(int i) const { return *static_cast<String*>(items.elementAt(i)); }
    // The widest row content is known; false without font metrics.
    bool measure();

    int selected = -1;
    // Owned.
    Vector items;
    // Not owned.
    Vector images;
    // Toolkit key of the key press being handled, else 0.
    int lastKey = 0;
    int rowHeight = 0;
    LIButton* cellTemplate = nullptr;
    LIButton* selectedFocusTemplate = nullptr;
    LIButton* selectedTemplate = nullptr;
    int contentWidth = 0;
    FontMetrics* fontMetrics = nullptr;
    bool measured = false;

private:
    LIButton* makeTemplate(const String& templateName);
    void report(int index, bool flag);
};
