// A table cell that shows one tree node: its indentation levels from the skin image, an optional icon and its text,
// and turns presses into expand, collapse and select requests to the panel that holds it.
#pragma once

#include "mwt/MWTComponent.h"

class TreeNode;

class TreeCell : public MWTComponent {
public:
    // Requests to the holding panel.
    enum { EXPAND = 900, COLLAPSE = 901, SELECT = 902 };

    TreeCell() = default;
    bool instanceof(int classId) const override;
    void update(Graphics& g, bool force) override;
    // Only presses: the expander column or a double press toggles the node, any other press selects it.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Not owned; null: nothing to draw, presses ignored.
    TreeNode* node = nullptr;
    // The icon box that the holding tree table supplies (not owned); null: icons take no room.
    const Rectangle* iconBox = nullptr;
};
