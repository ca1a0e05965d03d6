// The scrolling table widget: owns a body panel, optional row and column header panels, two scroll bars and two
// fillers, lays them out, keeps scroll bars and panels in step and asks its subclass for sizes and cells.
#pragma once

#include "mwt/MWTComponent.h"

class Rectangle;
class Scrollbar;
class TablePanel;

class ListBase : public MWTComponent {
public:
    ListBase() = default;
    ~ListBase() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void layout(int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // The table model; kind is the asking panel's kind (0 body, 1 row header, 2 column header).
    virtual int getColumnCount() = 0;
    virtual int getRowCount() = 0;
    virtual int getColumnsWidth(int kind, int first, int count) = 0;
    virtual int getRowsHeight(int kind, int first, int count) = 0;
    // The template whose kind of cell shows this position; cells are pooled per template.
    virtual MWTComponent* getCellTemplate(int kind, int column, int row) = 0;
    virtual MWTComponent* createCell(MWTComponent* cellTemplate) = 0;
    // Fills a pooled cell with the content of the position.
    virtual void prepareCell(int kind, MWTComponent* cell, int column, int row) = 0;
    // An event of a visible cell; true when consumed.
    virtual bool cellEvent(int kind, int column, int row, int id, MWTComponent* source, int x, int y, bool flag,
                           Object* arg, Event* event) = 0;

    // Scrolls so that the cell is fully visible; the left and top edges win over the right and bottom ones.
    void ensureCellVisible(int column, int row);
    // Totals, panel offsets from the scroll bars, layout; repaints when asked.
    void updateLayout(bool repaintAll);
    // Makes the column and row the first visible ones.
    void scrollToCell(int column, int row);

    TablePanel* body = nullptr;
    TablePanel* rowHeader = nullptr;
    TablePanel* columnHeader = nullptr;
    Scrollbar* verticalScrollbar = nullptr;
    Scrollbar* horizontalScrollbar = nullptr;
    MWTComponent* corner = nullptr;
    MWTComponent* scrollCorner = nullptr;
    int totalWidth = 0;
    int totalHeight = 0;
    // Margins: x left, y top, width right, height bottom.
    Rectangle* insets = nullptr;
    bool ownsInsets = false;

private:
    MWTComponent* part(bool create);
    // Shows or hides a scroll bar; true when that changed its visibility.
    static bool switchBar(Scrollbar* bar, bool show);
    void feed(Scrollbar* bar, int total, int view, int offset, int step);
};
