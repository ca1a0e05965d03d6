// Colours of declaration records: four int fields, red, green, blue and alpha, read by position; alpha 0 means
// "no colour". The toolkit's Color has no such value (it ignores alpha), so every object reads colours here.
#include "peloxmrc/RecordColor.h"

#include "mawt/Color.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

int channel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The four channels, or false for a record that is no colour or has alpha 0.
bool channels(const MGeneric* record, int rgba[4])
{
    for (int i = 0; i < 4; i++) {
        if (!RecordFields::has(record, i, MGenericDescriptor::INT))
            return false;
        rgba[i] = record->getINT(i);
    }
    if (rgba[3] == 0)
        return false;
    for (int i = 0; i < 4; i++)
        rgba[i] = channel(rgba[i]);
    return true;
}

}  // namespace

Color* RecordColor::newColor(const MGeneric* record)
{
    int c[4];
    return channels(record, c) ? new Color(c[0], c[1], c[2], c[3]) : nullptr;
}

Color* RecordColor::setColor(Color& target, const MGeneric* record)
{
    int c[4];
    if (!channels(record, c))
        return nullptr;
    target.setRGBA(c[0], c[1], c[2], c[3]);
    return &target;
}

void RecordColor::replace(Color*& slot, const MGeneric* record)
{
    delete slot;
    slot = newColor(record);
}
