// The route plan the user builds.
#include "pelox/RoutePlan.h"

namespace {

// Releases what a slot held before it takes a new pointer, which is how the setters pass ownership
// to the plan. A list has its elements removed before it is deleted itself, while a position is
// deleted directly. The destructor runs the same setters with null.
void replaceList(Vector*& slot, Vector* list) {
    if (slot == list)
        return;
    if (slot) {
        slot->removeAllElements(true);
        delete slot;
    }
    slot = list;
}

void replacePosition(NamedPosition*& slot, NamedPosition* position) {
    if (slot != position)
        delete slot;
    slot = position;
}

} // namespace

RoutePlan::~RoutePlan() {
    setStartAddress(nullptr);
    setDestAddress(nullptr);
    setStartPosition(nullptr);
    setDestPosition(nullptr);
    // viaPoints is held by value, so only its elements need releasing here.
    viaPoints.removeAllElements(true);
}

void RoutePlan::setStartPosition(NamedPosition* position) { replacePosition(startPosition, position); }

void RoutePlan::setDestPosition(NamedPosition* position) { replacePosition(destPosition, position); }

void RoutePlan::setStartAddress(Vector* address) { replaceList(startAddress, address); }

void RoutePlan::setDestAddress(Vector* address) { replaceList(destAddress, address); }
