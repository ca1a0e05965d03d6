// One node of a tree shown by tree cells.
#include "mwt/TreeNode.h"

#include "mawt/Rectangle.h"
#include "mwt/MwtClassIds.h"

TreeNode::~TreeNode()
{
    delete[] levels;
    for (int i = 0; i < children.size(); ++i)
        delete static_cast<TreeNode*>(children.elementAt(i));
}

bool TreeNode::instanceof(int classId) const { return classId == OID_TREENODE || Object::instanceof(classId); }
