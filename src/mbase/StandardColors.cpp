// The fifteen standard colours of the colour table, all with alpha 0.
#include "mbase/StandardColors.h"

// Fills the colour table once, at construction. The two markers sit one step away from black in a
// single channel, so an exact comparison of components tells them from black and from each other.
StandardColors::StandardColors() {
    white.setRGBA(255, 255, 255, 0);
    lightGray.setRGBA(192, 192, 192, 0);
    gray.setRGBA(128, 128, 128, 0);
    darkGray.setRGBA(64, 64, 64, 0);
    black.setRGBA(0, 0, 0, 0);
    red.setRGBA(255, 0, 0, 0);
    pink.setRGBA(255, 175, 175, 0);
    orange.setRGBA(255, 200, 0, 0);
    yellow.setRGBA(255, 255, 0, 0);
    green.setRGBA(0, 255, 0, 0);
    magenta.setRGBA(255, 0, 255, 0);
    cyan.setRGBA(0, 255, 255, 0);
    blue.setRGBA(0, 0, 255, 0);
    unsetMarker.setRGBA(0, 1, 0, 0);
    parentMarker.setRGBA(1, 0, 0, 0);
}
