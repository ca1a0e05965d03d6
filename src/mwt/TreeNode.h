// One node of a tree shown by tree cells: its text, optional icon, font and colour, its children, and the skin image
// parts drawn for its indentation levels.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Vector.h"

class Color;
class Font;
class Image;
class Rectangle;

class TreeNode : public Object {
public:
    TreeNode() = default;
    // Deletes the levels and the children.
    ~TreeNode() override;
    bool instanceof(int classId) const override;

    bool expanded = false;
    String text;
    // Not owned; null: none.
    Image* icon = nullptr;
    // Not owned; null: the cell's.
    Font* font = nullptr;
    const Color* colour = nullptr;
    // Of TreeNode, owned.
    Vector children{4};
    // Owned, depth entries: the skin image part drawn for each level; its width is the level's indentation.
    Rectangle* levels = nullptr;
    int depth = 0;

    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
};
