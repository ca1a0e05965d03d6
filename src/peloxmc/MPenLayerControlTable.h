// The table of the layer control panel: the table machinery with two columns and no rows.
#pragma once

#include "mwt/ListBase.h"

class MPenLayerControlTable : public ListBase {
public:
    MPenLayerControlTable() = default;

    // The table's skin, then its layout recomputed with a repaint; the table shows itself.
    void initSkin(MWTComponent* parent, const String* skinName) override;

    int getColumnCount() override { return 2; }
    int getRowCount() override { return 0; }
    int getColumnsWidth(int, int, int) override { return 0; }
    int getRowsHeight(int, int, int) override { return 0; }
    MWTComponent* getCellTemplate(int, int, int) override { return nullptr; }
    MWTComponent* createCell(MWTComponent*) override { return nullptr; }
    void prepareCell(int, MWTComponent*, int, int) override {}
    bool cellEvent(int, int, int, int, MWTComponent*, int, int, bool, Object*, Event*) override { return false; }

    int reserved = 0;
};
