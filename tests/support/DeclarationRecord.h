// Builds the typed records that map commands carry (object declarations, updates, paint rules, colours) field by
// field, with a descriptor of their own, as the map service would send them.
#pragma once

#include <string>
#include <vector>

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

// Fields are added in order; build() makes a record that owns its descriptor, whose sub-records and array elements
// share the descriptor's parts (as records read from the wire do). The elements of one record array take the
// layout of the first element.
class DeclarationRecord {
public:
    using D = MGenericDescriptor;

    // A scalar field takes two steps: add() appends it, then the setter fills in the field just
    // appended. Returning the builder lets calls be chained, and their order gives each field its
    // index in the record.
    DeclarationRecord& i32(const MCHAR* name, int v) { return add(name, D::INT).setInt(v); }
    DeclarationRecord& dbl(const MCHAR* name, double v) { return add(name, D::DOUBLE).setDouble(v); }
    DeclarationRecord& str(const MCHAR* name, const MCHAR* v) { return add(name, D::STRING).setText(v); }
    // The sub-record is copied into the field, so later changes to sub do not show in this record.
    DeclarationRecord& rec(const MCHAR* name, const DeclarationRecord& sub)
    {
        add(name, D::MGENERIC);
        fields.back().records.push_back(sub);
        return *this;
    }
    // An empty list is allowed: the field then gets a descriptor without fields and an empty
    // array.
    DeclarationRecord& recs(const MCHAR* name, const std::vector<DeclarationRecord>& elements)
    {
        add(name, D::MGENERIC_ARR);
        fields.back().records = elements;
        return *this;
    }
    DeclarationRecord& doubles(const MCHAR* name, const std::vector<double>& values)
    {
        add(name, D::DOUBLE_ARR);
        fields.back().doubles = values;
        return *this;
    }
    DeclarationRecord& strings(const MCHAR* name, const std::vector<std::u16string>& values)
    {
        add(name, D::STRING_ARR);
        fields.back().texts = values;
        return *this;
    }

    // A colour record: "red", "green", "blue", "alpha".
    static DeclarationRecord color(int r, int g, int b, int a)
    {
        return DeclarationRecord().i32(u"red", r).i32(u"green", g).i32(u"blue", b).i32(u"alpha", a);
    }
    // With four numbers the inner call picks the static color() above, not this method.
    DeclarationRecord& color(const MCHAR* name, int r, int g, int b, int a) { return rec(name, color(r, g, b, a)); }
    // A coordinate record of two doubles.
    DeclarationRecord& coordinate(const MCHAR* name, double longitude, double latitude)
    {
        return rec(name, DeclarationRecord().dbl(u"Longitude", longitude).dbl(u"Latitude", latitude));
    }
    // "Coordinates": a record of the arrays "Longitudes" and "Latitudes".
    DeclarationRecord& coordinates(const std::vector<double>& longitudes, const std::vector<double>& latitudes)
    {
        return rec(u"Coordinates", DeclarationRecord().doubles(u"Longitudes", longitudes).doubles(u"Latitudes", latitudes));
    }
    // A line paint rule: "DrawPhase", "MaxMPP", "Details".
    static DeclarationRecord lineRule(const MCHAR* phase, int maxMPP, const std::vector<DeclarationRecord>& details)
    {
        // The three kinds of detail below differ in layout, so one rule must not mix them: field 1
        // is a colour in a fill detail but a width in a stroke detail, and the first element
        // decides for the whole array.
        return DeclarationRecord().str(u"DrawPhase", phase).i32(u"MaxMPP", maxMPP).recs(u"Details", details);
    }
    static DeclarationRecord strokeDetail(int minMPP, int width, const DeclarationRecord& color, int offset)
    {
        return DeclarationRecord().i32(u"MinMPP", minMPP).i32(u"Width", width).rec(u"Color", color).i32(u"Offset", offset);
    }
    static DeclarationRecord fillDetail(int minMPP, const DeclarationRecord& color)
    {
        return DeclarationRecord().i32(u"MinMPP", minMPP).rec(u"Color", color);
    }
    static DeclarationRecord iconDetail(int minMPP, int width, int symbol, const MCHAR* logo, int distance, int offset)
    {
        return DeclarationRecord()
            .i32(u"MinMPP", minMPP)
            .i32(u"Width", width)
            .i32(u"SymbolID", symbol)
            .str(u"LogoURL", logo)
            .i32(u"Distance", distance)
            .i32(u"Offset", offset);
    }

    // A new record owning its descriptor; the caller owns the record.
    MGeneric* build() const
    {
        // The descriptor and the values come from the same list of fields, so their indexes agree.
        // A new descriptor is made on each call, which keeps two records from one builder
        // independent.
        MGeneric* r = new MGeneric(descriptor(), nullptr, 0);
        fill(r);
        return r;
    }

    // Works down through the sub-records and returns a new descriptor that the caller owns. An
    // array is described by its first element; with no element there is no layout to take, so the
    // sub-descriptor stays empty.
    MGenericDescriptor* descriptor() const
    {
        MGenericDescriptor* d = new MGenericDescriptor;
        for (const Field& f : fields) {
            MGenericDescriptor* sub = nullptr;
            if ((f.type == D::MGENERIC || f.type == D::MGENERIC_ARR) && !f.records.empty())
                sub = f.records.front().descriptor();
            else if (f.type == D::MGENERIC || f.type == D::MGENERIC_ARR)
                sub = new MGenericDescriptor;
            d->addField(f.name.c_str(), f.type, sub);
        }
        return d;
    }

    // Sets the values into r, whose descriptor has this layout.
    void fill(MGeneric* r) const
    {
        // Sub-records must use the parts of this very descriptor, so it is taken from r and not
        // built again.
        const MGenericDescriptor* d = r->getDescriptor();
        for (int i = 0; i < int(fields.size()); i++) {
            const Field& f = fields[i];
            switch (f.type) {
            case D::INT:
                r->setINT(i, f.intValue);
                break;
            case D::DOUBLE:
                r->setDOUBLE(i, f.doubleValue);
                break;
            case D::STRING:
                r->setSTRING(i, f.text.c_str());
                break;
            case D::MGENERIC: {
                if (f.records.empty())
                    break;
                // The part belongs to the descriptor of the record above, and the flag says so.
                // With 0, as in build(), the sub-record would count as its owner too.
                MGeneric* sub = new MGeneric(d->getSubDescriptor(i), nullptr, MGeneric::SHARED_DESCRIPTOR);
                f.records.front().fill(sub);
                r->setMGENERIC(i, sub);
                break;
            }
            case D::MGENERIC_ARR:
                // The array is set before its elements, which are then stored into it by index. A
                // list without elements therefore still leaves an empty array in the field.
                r->setARR(i, new Vector(4));
                for (int e = 0; e < int(f.records.size()); e++) {
                    MGeneric* element = new MGeneric(d->getSubDescriptor(i), nullptr, MGeneric::SHARED_DESCRIPTOR);
                    // An element writes by its own field order and types into the layout of the
                    // first one, so both have to match.
                    f.records[e].fill(element);
                    // The array setters take the value first, then the field and the element
                    // index, unlike the plain setters, which start with the field.
                    r->setARRMGENERIC(element, i, e);
                }
                break;
            case D::DOUBLE_ARR:
                r->setARR(i, new Vector(4));
                for (int e = 0; e < int(f.doubles.size()); e++)
                    r->setARRDOUBLE(f.doubles[e], i, e);
                break;
            case D::STRING_ARR:
                r->setARR(i, new Vector(4));
                for (int e = 0; e < int(f.texts.size()); e++)
                    r->setARRSTRING(f.texts[e].c_str(), i, e);
                break;
            default:
                break;
            }
        }
    }

private:
    // One struct serves all field types; type decides which of the value members fill() reads, and
    // the others keep their defaults.
    struct Field {
        std::u16string name;
        int type;
        int intValue = 0;
        double doubleValue = 0.0;
        std::u16string text;
        std::vector<DeclarationRecord> records;
        std::vector<double> doubles;
        std::vector<std::u16string> texts;
    };

    DeclarationRecord& add(const MCHAR* name, int type)
    {
        // The name is turned into a string here, so it must not be null.
        fields.push_back(Field{name, type});
        return *this;
    }
    // The setters write to the last field, so they must directly follow the add() that made it.
    DeclarationRecord& setInt(int v)
    {
        fields.back().intValue = v;
        return *this;
    }
    DeclarationRecord& setDouble(double v)
    {
        fields.back().doubleValue = v;
        return *this;
    }
    DeclarationRecord& setText(const MCHAR* v)
    {
        // A null text becomes an empty one, because a string cannot be assigned from a null
        // pointer.
        fields.back().text = v ? v : u"";
        return *this;
    }

    // The position in this list is the field's index in the descriptor and in the record.
    std::vector<Field> fields;
};
