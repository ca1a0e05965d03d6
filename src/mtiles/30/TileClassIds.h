// Class ids of the tile service's classes.
#pragma once

constexpr int OID_TILE = 19001;
constexpr int OID_TILESAREA = 19002;
constexpr int OID_DATAFETCHER = 19003;
