// Colours of declaration records: four int fields, red, green, blue and alpha, read by position; alpha 0 means
// "no colour". The toolkit's Color has no such value (it ignores alpha), so every object reads colours here.
#pragma once

class Color;
class MGeneric;

class RecordColor {
public:
    // A new colour (owned by the caller), or null for alpha 0 or a record that is no colour.
    static Color* newColor(const MGeneric* record);
    // Sets target and answers it, or null (target unchanged) for alpha 0 or a record that is no colour.
    static Color* setColor(Color& target, const MGeneric* record);
    // Replaces *slot by the record's colour (deleting the previous one; null for alpha 0).
    static void replace(Color*& slot, const MGeneric* record);
};
