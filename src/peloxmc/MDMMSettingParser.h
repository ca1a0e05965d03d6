// Reads one "dmap[n]" settings line of the dynamic map manager into its fields.
#pragma once

#include "mbase/String.h"

// A line is "|"-separated, by position: node name ("node", in any case, for none) | map name | name mode |
// enabled (1) | layers visible (1) | layers' second flag (1) | update interval in seconds | layer ids... Empty
// fields are kept in their place: an empty field keeps its field's cleared value, and so does a field the line
// stops before. Layer ids beyond MAX_LAYERS and empty layer fields are skipped.
class MDMMSettingParser {
public:
    static constexpr int MAX_LAYERS = 100;
    // Update intervals are below this many seconds.
    static constexpr int MAX_INTERVAL = 600;

    MDMMSettingParser() = default;

    // Clears the record, then reads line. False (logged) when the line is refused: an update interval of
    // MAX_INTERVAL or more.
    bool parse(const String& line);

    String nodeName;
    String mapName;
    int nameMode = 0;
    bool enabled = false;
    bool layersVisible = false;
    bool secondFlag = false;
    int updateInterval = 0;
    int layerIds[MAX_LAYERS] = {};
    int layerCount = 0;

    MDMMSettingParser(const MDMMSettingParser&) = delete;
    MDMMSettingParser& operator=(const MDMMSettingParser&) = delete;

private:
    void clear();
};
