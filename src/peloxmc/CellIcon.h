// Draws an icon into a table's cell: one area of an image strip, at a whole multiple of its size, centred in the cell
// and clipped to it and to the table's body.
#pragma once

class Graphics;
class MImageLib;
class MWTComponent;
class Rectangle;
class TablePanel;

// The cell is one of body's cells; g paints the table (the body's parent), which update has translated to. A scale
// above 1 draws the area that many times as wide and high.
void drawCellIcon(Graphics& g, const TablePanel& body, const MWTComponent& cell, MImageLib& strip,
                  const Rectangle& area, int scale = 1);
