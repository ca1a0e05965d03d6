// One map region the installation offers: its map settings file name, service id and host.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class MapRegion : public Object {
public:
    MapRegion(const String& mapIniName, const String& mid, const String& host)
        : mapIniName(mapIniName), mid(mid), host(host)
    {
    }

    String mapIniName;
    String mid;
    String host;
};
