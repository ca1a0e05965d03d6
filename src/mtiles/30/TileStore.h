// A tile store: a listener that keeps what it is handed (in memory or on disk) and a source that answers from it.
#pragma once

#include <cstdint>

#include "mtiles/30/TileListener.h"
#include "mtiles/30/TileSource.h"

class TileStore : public TileListener, public TileSource {
public:
    virtual ~TileStore() = default;
    virtual void setSizeLimit(int64_t bytes) = 0;
    virtual void trim(double fraction) = 0;
};
