// The parameters of one search for points of interest around a centre.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class Vector;

// A plain record; no class id of its own. The id lists hold Integer elements and are deleted with the record.
class ProximityParams : public Object {
public:
    ProximityParams() = default;
    ~ProximityParams() override;

    // Replaces a list, deleting the old one with its elements; null for none.
    void setLayerIds(Vector* ids);
    void setCustomerLayerIds(Vector* ids);

    ProximityParams(const ProximityParams&) = delete;
    ProximityParams& operator=(const ProximityParams&) = delete;

    // "PeloxLayerIDs": the service's point-of-interest layers to search; null for none.
    Vector* layerIds = nullptr;
    // "CustomerLayerIDs"; null for none.
    Vector* customerLayerIds = nullptr;
    // The centre, in degrees.
    double longitude = 0;
    double latitude = 0;
    // "MaxNoOfGeocodeAlternatives".
    int32_t maxResults = 20;
    int32_t mode = 0;
    // "Radius", in metres.
    int32_t radius = 100;
    // Country code of the search.
    String country;
    int32_t count = 0;
    String label;
};
