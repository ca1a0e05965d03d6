// A map object that carries its own painter: the base of everything the map canvas draws over the map.
#include "mapengine/CanvasObject.h"

CanvasObject::~CanvasObject() = default;
