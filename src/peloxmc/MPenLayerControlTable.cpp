// The table of the layer control panel.
#include "peloxmc/MPenLayerControlTable.h"

void MPenLayerControlTable::initSkin(MWTComponent* newParent, const String* skinName)
{
    ListBase::initSkin(newParent, skinName);
    updateLayout(true);
    setVisible(true);
}
