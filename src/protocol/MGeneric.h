// The typed record: one pointer-sized cell per field of its descriptor, with typed access and its wire form.
#pragma once

#include <cstdint>

#include "mbase/Object.h"
#include "platform/PlatformTypes.h"

class ChunkAllocator;
class DataIO;
class Exception;
class MGenericDescriptor;
class String;
class Vector;

// Cells by field type: BYTE, UBYTE, SHORT and INT hold the value itself; DOUBLE a pointer to an 8-byte cell (or
// null, read as 0.0); STRING a terminated UTF-16 copy (null is unset, the same as empty); MGENERIC the sub-record;
// the array types a Vector (record elements for MGENERIC_ARR, double cells for DOUBLE_ARR, terminated UTF-16
// copies for STRING_ARR, and the values themselves for the integer arrays). The record owns all of these unless
// POOLED_STRINGS says otherwise for the field strings.
//
// A cell is a word: setINT stores its value in any cell, and storing 0 in a cell that holds a sub-record, an
// array or a string takes that value out without deleting it (the caller then owns it); setARRINT with 0 does
// the same for one element. takeMGENERIC and takeARRMGENERIC do this and hand the record back.
//
// Getters and setters check neither the field index nor the field's type.
//
// Wire form: the values in descriptor order (no count, no descriptor); a sub-record as its own values; an array
// as its count (int16, or int16 -1 and an int32 for more than 32767 elements) and its elements.
class MGeneric : public Object {
public:
    // Flags.
    static constexpr int SHARED_DESCRIPTOR = 1;  // the record does not delete its descriptor
    static constexpr int SUPPLIED_VALUES = 2;    // the creator supplied the cell array; the record does not free it
    static constexpr int POOLED_STRINGS = 4;     // field strings come from a pool and are never freed one by one

    // Bounds on what a read takes from the wire: elements of one array, sub-records plus array elements
    // created by one read in all, and the memory one read may take for them (records of fields without wire
    // bytes cost nothing on the wire, so the count alone does not bound it). The memory bound holds the largest
    // array of words the count bound allows.
    static constexpr int MAX_ARRAY_LENGTH = 1 << 20;
    static constexpr int MAX_READ_VALUES = 1 << 22;
    static constexpr int64_t MAX_READ_BYTES = int64_t(16) << 20;

    // What one read may still create.
    struct ReadBudget {
        int values = MAX_READ_VALUES;
        int64_t bytes = MAX_READ_BYTES;
    };

    // A record over descriptor; values (may be null: the record takes its own) holds a cell per field. All cells
    // start at 0. POOLED_STRINGS is not taken from flags: only a read with a pool sets it.
    MGeneric(MGenericDescriptor* descriptor, MWORD* values, int flags);
    // A record without descriptor, flags or cells, for subclasses that read their descriptor.
    MGeneric();
    ~MGeneric() override;

    bool instanceof(int classId) const override;

    MGenericDescriptor* getDescriptor() const { return descriptor; }
    int getFlags() const { return flags; }
    // The descriptor's size, 0 without a descriptor.
    int getFieldCount() const;

    int getBYTE(int i) const { return static_cast<signed char>(values[i]); }
    int getUBYTE(int i) const { return static_cast<unsigned char>(values[i]); }
    int getSHORT(int i) const { return static_cast<int16_t>(values[i]); }
    int getINT(int i) const { return static_cast<int>(values[i]); }
    double getDOUBLE(int i) const;
    // The characters; a shared empty text when unset.
    const MCHAR* getSTRING(int i) const;
    MGeneric* getMGENERIC(int i) const { return reinterpret_cast<MGeneric*>(values[i]); }
    Vector* getARR(int i) const { return reinterpret_cast<Vector*>(values[i]); }
    // 0 for an unset array.
    int getARRLength(int i) const;
    int getARRBYTE(int i, int e) const;
    int getARRUBYTE(int i, int e) const;
    int getARRSHORT(int i, int e) const;
    int getARRINT(int i, int e) const;
    // 0.0 for an unset array or element.
    double getARRDOUBLE(int i, int e) const;
    // Null for an unset array or element.
    const MCHAR* getARRSTRING(int i, int e) const;
    MGeneric* getARRMGENERIC(int i, int e) const;

    void setBYTE(int i, int v) { values[i] = static_cast<signed char>(v); }
    void setUBYTE(int i, int v) { values[i] = static_cast<unsigned char>(v); }
    void setSHORT(int i, int v) { values[i] = static_cast<int16_t>(v); }
    void setINT(int i, int v) { values[i] = v; }
    // Makes the 8-byte cell on first use; a value equal to the current one (0.0 when unset) stores nothing.
    void setDOUBLE(int i, double v);
    // Stores a copy; null or an empty text clears the field.
    void setSTRING(int i, const MCHAR* s);
    void setSTRING(int i, const String& s);
    // Takes over buffer (a terminated new[] array, or pool memory for a POOLED_STRINGS record).
    void setSTRINGBuffer(int i, MCHAR* buffer);
    // Deletes the previous sub-record unless it is r itself.
    void setMGENERIC(int i, MGeneric* r);
    // The sub-record, now owned by the caller; the field is left unset.
    MGeneric* takeMGENERIC(int i);
    // Replaces the array, deleting the old one with its records, double cells or strings (unless it is v).
    void setARR(int i, Vector* v);
    // Element setters make the array on first use and extend it to index e.
    void setARRBYTE(int v, int i, int e);
    void setARRUBYTE(int v, int i, int e);
    void setARRSHORT(int v, int i, int e);
    void setARRINT(int v, int i, int e);
    void setARRDOUBLE(double v, int i, int e);
    void setARRSTRING(const String& s, int i, int e);
    void setARRSTRING(const MCHAR* s, int i, int e);
    // Deletes an element record already there (unless it is r).
    void setARRMGENERIC(MGeneric* r, int i, int e);
    // The element record, now owned by the caller; the element is left null.
    MGeneric* takeARRMGENERIC(int i, int e);

    // Reads the values in descriptor order; with a pool the field strings come from it (and the record is
    // marked POOLED_STRINGS). The first error ends the reading; the values read so far stay. Without a
    // descriptor: the IOException "MGeneric: read(MSession) without descriptor set". Negative counts other
    // than the -1 marker, and counts beyond MAX_ARRAY_LENGTH or the MAX_READ_VALUES budget, are the IOException
    // "bad array length"; values whose memory would pass MAX_READ_BYTES are the IOException "record too large".
    void read(DataIO* stream, ChunkAllocator* pool, Exception*& err);
    // Copies the scalar fields (BYTE to STRING) of source, a record of the same descriptor, field by field; the
    // strings go into fresh buffers, from pool when one is given (the record is then POOLED_STRINGS), else as
    // the record keeps its strings. Sub-records and arrays are left as they are.
    void copyValues(const MGeneric& source, ChunkAllocator* pool);
    // Puts the record on descriptor (fields of the same types; not owned) and its sub-records and record elements
    // on descriptor's nested ones, or, where none fits, on a copy of their own. The descriptors the records owned
    // are freed. A record that may outlive the descriptors it was built on (one queued for a writer) is moved
    // onto descriptors that live as long as it does.
    void rebind(MGenericDescriptor* descriptor);
    // Writes the values; an unset sub-record is the IOException "sub-record not set". Without a descriptor:
    // "MGeneric: write(TPIO) without descriptor set".
    void write(DataIO* stream, Exception*& err) const;

    MGeneric(const MGeneric&) = delete;
    MGeneric& operator=(const MGeneric&) = delete;

protected:
    void readValues(DataIO* stream, ChunkAllocator* pool, ReadBudget& budget, Exception*& err);
    void writeValues(DataIO* stream, Exception*& err) const;
    // The array of field i, made on first use.
    Vector* arrayOf(int i);
    // Frees what field i holds (by its type) and clears the cell.
    void freeValue(int i);
    // Makes the cell array for the descriptor when there is none.
    void ensureValues();
    // rebind's steps; descriptors the records owned go to owned, freed once every record has moved.
    void rebindTo(MGenericDescriptor* target, Vector& owned);
    void rebindNested(MGenericDescriptor* target, Vector& owned);

    MGenericDescriptor* descriptor;
    int flags;
    MWORD* values;
    // The pool of POOLED_STRINGS records, for strings stored later.
    ChunkAllocator* pool = nullptr;
};
