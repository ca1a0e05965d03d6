// Checked access to the fields of declaration records from outside: lookups by name and type, reads that
// answer a neutral value for a missing field or a field of another type, and whole copies of records.
#include "peloxmrc/RecordFields.h"

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

const MCHAR EMPTY[1] = {0};

D* copyDescriptor(const D* source)
{
    D* copy = new D;
    for (int i = 0; i < source->size(); i++) {
        const D* sub = source->getSubDescriptor(i);
        copy->addField(*source->getName(i), source->getType(i), sub ? copyDescriptor(sub) : nullptr);
    }
    return copy;
}

void copyValues(const MGeneric* source, MGeneric* target);

// A copy of sub, a sub-record or array element of a field whose part of the copy's descriptor is d: on d when sub
// shares the field's descriptor part (as records read from the wire do), else on a copy of sub's own descriptor
// (the command API's records name no sub-descriptor; each sub-record carries its own).
MGeneric* copySub(const D* d, const D* original, const MGeneric* sub)
{
    const D* own = sub->getDescriptor();
    MGeneric* c = d && own == original ? new MGeneric(const_cast<D*>(d), nullptr, MGeneric::SHARED_DESCRIPTOR)
                                       : new MGeneric(own ? copyDescriptor(own) : new D, nullptr, 0);
    copyValues(sub, c);
    return c;
}

// Copies the values of source into target, whose descriptor has the same layout.
void copyValues(const MGeneric* source, MGeneric* target)
{
    const D* d = target->getDescriptor();
    const D* from = source->getDescriptor();
    for (int i = 0; i < target->getFieldCount(); i++) {
        int type = d->getType(i);
        switch (type) {
        case D::MGENERIC:
            if (const MGeneric* sub = source->getMGENERIC(i))
                target->setMGENERIC(i, copySub(d->getSubDescriptor(i), from->getSubDescriptor(i), sub));
            break;
        case D::BYTE:
        case D::UBYTE:
        case D::SHORT:
        case D::INT:
            target->setINT(i, source->getINT(i));
            break;
        case D::DOUBLE:
            target->setDOUBLE(i, source->getDOUBLE(i));
            break;
        case D::STRING:
            target->setSTRING(i, source->getSTRING(i));
            break;
        default: {
            const Vector* array = source->getARR(i);
            if (!array)
                break;
            target->setARR(i, new Vector(array->size() > 0 ? array->size() : 1));
            for (int e = 0; e < array->size(); e++) {
                switch (type) {
                case D::MGENERIC_ARR: {
                    const MGeneric* element = source->getARRMGENERIC(i, e);
                    const D* part = d->getSubDescriptor(i);
                    target->setARRMGENERIC(element ? copySub(part, from->getSubDescriptor(i), element) : nullptr, i, e);
                    break;
                }
                case D::DOUBLE_ARR:
                    target->setARRDOUBLE(source->getARRDOUBLE(i, e), i, e);
                    break;
                case D::STRING_ARR:
                    target->setARRSTRING(source->getARRSTRING(i, e), i, e);
                    break;
                case D::BYTE_ARR:
                case D::UBYTE_ARR:
                case D::SHORT_ARR:
                case D::INT_ARR:
                    target->setARRINT(source->getARRINT(i, e), i, e);
                    break;
                default:
                    break;
                }
            }
            break;
        }
        }
    }
}

}  // namespace

bool RecordFields::has(const MGeneric* record, int i, int type)
{
    return record && i >= 0 && i < record->getFieldCount() && record->getDescriptor()->getType(i) == type;
}

bool RecordFields::named(const MGeneric* record, int i, const MCHAR* name)
{
    const String* fieldName = record->getDescriptor()->getName(i);
    return fieldName && fieldName->equalsIgnoreCase(name);
}

int RecordFields::find(const MGeneric* record, const MCHAR* name, int type)
{
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        if (record->getDescriptor()->getType(i) == type && named(record, i, name))
            return i;
    }
    return -1;
}

int RecordFields::intAt(const MGeneric* record, int i, int fallback)
{
    return has(record, i, D::INT) ? record->getINT(i) : fallback;
}

double RecordFields::doubleAt(const MGeneric* record, int i, double fallback)
{
    return has(record, i, D::DOUBLE) ? record->getDOUBLE(i) : fallback;
}

const MCHAR* RecordFields::stringAt(const MGeneric* record, int i)
{
    return has(record, i, D::STRING) ? record->getSTRING(i) : EMPTY;
}

MGeneric* RecordFields::recordAt(const MGeneric* record, int i)
{
    return has(record, i, D::MGENERIC) ? record->getMGENERIC(i) : nullptr;
}

bool RecordFields::readPair(const MGeneric* record, double& first, double& second)
{
    if (!has(record, 0, D::DOUBLE) || !has(record, 1, D::DOUBLE))
        return false;
    first = record->getDOUBLE(0);
    second = record->getDOUBLE(1);
    return true;
}

MGeneric* RecordFields::copy(const MGeneric* record)
{
    if (!record)
        return nullptr;
    if (!record->getDescriptor())
        return new MGeneric();
    MGeneric* c = new MGeneric(copyDescriptor(record->getDescriptor()), nullptr, 0);
    copyValues(record, c);
    return c;
}
