// The field list of typed records: names, type codes and the descriptors of nested records, with its wire form.
#pragma once

#include "mbase/Object.h"
#include "mbase/Vector.h"

class DataIO;
class Exception;
class String;

// Fields are addressed by index in the order they were added; names need not be unique (lookups take the first).
// Wire form: int16 field count, then per field its int16 type code, its name as a string and, for the types
// MGENERIC and MGENERIC_ARR, its sub-descriptor in this same form.
class MGenericDescriptor : public Object {
public:
    // Type codes (16 bits on the wire).
    static constexpr int MGENERIC = 0;
    static constexpr int BYTE = 1;
    static constexpr int UBYTE = 2;
    static constexpr int SHORT = 3;
    static constexpr int INT = 4;
    static constexpr int DOUBLE = 5;
    static constexpr int STRING = 6;
    static constexpr int MGENERIC_ARR = 128;
    static constexpr int BYTE_ARR = 129;
    static constexpr int UBYTE_ARR = 130;
    static constexpr int SHORT_ARR = 131;
    static constexpr int INT_ARR = 132;
    static constexpr int DOUBLE_ARR = 133;
    static constexpr int STRING_ARR = 134;

    // Descriptors read from a stream nest at most this deep (the outermost counts as 1).
    static constexpr int MAX_DEPTH = 16;

    MGenericDescriptor();
    // Deletes every name and sub-descriptor.
    ~MGenericDescriptor() override;

    bool instanceof(int classId) const override;

    // Adds a field and returns its index; the descriptor copies the name and takes over subDescriptor (which
    // only MGENERIC and MGENERIC_ARR fields have).
    virtual int addField(const String& name, int type, MGenericDescriptor* subDescriptor);
    virtual int addField(const MCHAR* name, int type, MGenericDescriptor* subDescriptor);

    int size() const { return fields.size() / 3; }
    // By index, unchecked beyond the vector's own assertion.
    const String* getName(int i) const;
    int getType(int i) const { return layout[i].type; }

    // How the record codecs see field i: its type and, when it starts a run of fields of the fixed-size types
    // BYTE, UBYTE, SHORT and INT, the index after the run and the run's bytes on the wire (else 0 and 0).
    struct FieldLayout {
        int type;
        int runEnd;
        int runBytes;
    };
    const FieldLayout* getLayout() const { return layout; }
    // The wire size of a fixed-size type, 0 for the other types.
    static int fixedSize(int type);
    MGenericDescriptor* getSubDescriptor(int i) const;
    // The index of the first field named name, -1 when none.
    int indexOf(const String& name) const;
    // The type of the first field named name, -1 when none.
    int getType(const String& name) const;
    // A new descriptor with the same fields and copies of the nested descriptors.
    MGenericDescriptor* copy() const;

    // Reads the wire form and adds its fields. A field count or nesting that cannot be a descriptor is the
    // IOException "bad descriptor"; any error ends the reading, and the fields added so far stay.
    void read(DataIO* stream, Exception*& err);
    void write(DataIO* stream, Exception*& err) const;

    MGenericDescriptor(const MGenericDescriptor&) = delete;
    MGenericDescriptor& operator=(const MGenericDescriptor&) = delete;

private:
    void read(DataIO* stream, int depth, Exception*& err);

    // Three entries per field: the name (String), the type code (as a word), the sub-descriptor or null.
    Vector fields;
    // The codecs' view of the fields, kept beside the vector so a record is read without a call per field.
    FieldLayout* layout = nullptr;
    int layoutCapacity = 0;
    // The first field of the run of fixed-size fields that the last field belongs to, or -1.
    int lastRunStart = -1;
};
