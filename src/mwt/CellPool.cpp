// Reusable cells of one template.
#include "mwt/CellPool.h"

#include "mwt/MWTComponent.h"

// Hands cells out in order by moving used; add belongs after a null from next, or used would count
// the wrong cell.
MWTComponent* CellPool::next()
{
    if (used >= cells.size())
        return nullptr;
    return static_cast<MWTComponent*>(cells.elementAt(used++));
}

void CellPool::add(MWTComponent* cell)
{
    cells.addElement(cell);
    ++used;
}
