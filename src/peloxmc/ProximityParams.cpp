// The parameters of one search for points of interest around a centre.
#include "peloxmc/ProximityParams.h"

#include "mbase/Vector.h"

namespace {

void replaceList(Vector*& slot, Vector* ids) {
    if (slot == ids) return;
    if (slot) {
        slot->removeAllElements(true);
        delete slot;
    }
    slot = ids;
}

}  // namespace

ProximityParams::~ProximityParams() {
    setLayerIds(nullptr);
    setCustomerLayerIds(nullptr);
}

void ProximityParams::setLayerIds(Vector* ids) {
    replaceList(layerIds, ids);
}

void ProximityParams::setCustomerLayerIds(Vector* ids) {
    replaceList(customerLayerIds, ids);
}
