// The groups of points of interest of the skin's "T_POIGROUP_IDS", the choice of those the map hides (kept in the
// setting "hidelayers") and the switching of their layers through the map command API.
#pragma once

#include "mbase/Vector.h"

class ClientConfig;
class PeloxMLC;
class PoiGroup;
class String;

// Deletes its groups when emptied.
class PoiGroupList : public Vector {
public:
    PoiGroupList() : Vector(8) {}
    ~PoiGroupList() override { removeAllElements(true); }

    // Appends the groups of a definition: groups separated by "|" (blanks and tabs trimmed, empty ones skipped),
    // each a ","-separated list of name, second text, symbol ids joined by "-", then layer ids (empty fields are
    // dropped as the tokenizer drops them).
    void parse(const String& definition);
    PoiGroup* groupAt(int i) const;
    // Every group named in "hidelayers" (split at ",") is hidden, every other one shown.
    void loadSelection(ClientConfig& config);
    // "hidelayers" becomes "," and the name of each hidden group, in order; with a map command API the layers of
    // the hidden groups are disabled, then those of the shown ones enabled (an empty list sends nothing).
    void applySelection(ClientConfig& config, PeloxMLC* commands);
};
