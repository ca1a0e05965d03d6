// Typed records: cells, typed access, ownership of the values and the wire form.
#include "protocol/MGeneric.h"

#include <cstring>

#include "mapengine/DataIO.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/IOException.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/ProtocolClassIds.h"

namespace {

using D = MGenericDescriptor;

// Holds a record as an array of MWORD cells, one per field, and moves it to and from a DataIO
// stream in the order its MGenericDescriptor gives. Integer cells hold the number itself; other
// cells hold a pointer to a value the record owns, or zero when unset, and are released by field
// type. Pooled field strings are the exception: they belong to a ChunkAllocator. read and write
// try a shortcut for fixed-size records, then walk the fields and recurse into sub-records. rebind
// puts new descriptors under existing cells, so the field types must agree.
const MCHAR EMPTY_TEXT[1] = {0};

// Arrays read from the wire reserve at most this many slots ahead of the elements that actually arrive.
constexpr int RESERVED_ELEMENTS = 4096;

// Integer arrays keep their numbers directly in the Vector's pointer slots. Such an entry must not
// be dereferenced or deleted, which is why the code asks for the array type first.
Object* wordEntry(MWORD w) {
    return reinterpret_cast<Object*>(w);
}

MWORD entryWord(const Object* o) {
    return reinterpret_cast<MWORD>(o);
}

// Allocates length + 1 units and adds the terminator itself, so s need not end at length. The
// caller owns the copy and releases it with delete[].
MCHAR* heapCopy(const MCHAR* s, int length) {
    MCHAR* copy = new MCHAR[length + 1];
    std::memcpy(copy, s, sizeof(MCHAR) * static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

int textLength(const MCHAR* s) {
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

// Deletes the elements an array of the given type owns.
void deleteElements(Vector* v, int type) {
    // Frees what the entries point at and leaves the Vector to the caller. Entries of integer
    // arrays match none of the tests below, as they are numbers.
    for (int e = 0; e < v->size(); ++e) {
        Object* element = v->elementAt(e);
        if (!element)
            continue;
        if (type == D::MGENERIC_ARR)
            delete static_cast<MGeneric*>(element);
        else if (type == D::DOUBLE_ARR)
            delete reinterpret_cast<double*>(element);
        else if (type == D::STRING_ARR)
            delete[] reinterpret_cast<MCHAR*>(element);
    }
}

// A count up to 32767 fits a signed short. A larger one is announced by -1, which cannot be a
// count, and follows as an int: 40000 goes out as -1, then 40000. readValues undoes this.
void writeCount(DataIO* stream, int count, Exception*& err) {
    if (count <= 32767) {
        stream->putShort(count, err);
        return;
    }
    stream->putShort(-1, err);
    stream->putInt(count, err);
}

// The narrowing cast restores the sign: the bytes FF FE make 0xFFFE, which becomes -2.
int16_t bigEndian16(const unsigned char* p) {
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

// The bytes are shifted as unsigned values, so a first byte of 0x80 or more does not overflow a
// signed int.
int32_t bigEndian32(const unsigned char* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// Decodes the run of fixed-size fields that starts at field i from p into cells; returns the index after it.
int decodeRun(const D::FieldLayout* layout, int i, const unsigned char* p, MWORD* cells) {
    // p must hold the run's runBytes, as nothing is checked here. It advances by each field's wire
    // size: after a BYTE and a SHORT, an INT is read from offset 3.
    for (int end = layout[i].runEnd; i < end; ++i) {
        switch (layout[i].type) {
        case D::BYTE:
            // The byte FF becomes -1 here, while the UBYTE case keeps it as 255.
            cells[i] = static_cast<signed char>(*p++);
            break;
        case D::UBYTE:
            cells[i] = *p++;
            break;
        case D::SHORT:
            cells[i] = bigEndian16(p);
            p += 2;
            break;
        // Every type not named above is taken as a four-byte int, so a run must not contain other
        // kinds of field.
        default:
            cells[i] = bigEndian32(p);
            p += 4;
            break;
        }
    }
    return i;
}

// Encodes the run of fixed-size fields that starts at field i from cells into p; returns the index after it.
int encodeRun(const D::FieldLayout* layout, int i, const MWORD* cells, unsigned char* p) {
    // Mirrors decodeRun byte for byte, with p offering room for runBytes. BYTE and UBYTE share a
    // case because just the low eight bits go out: -2 and 254 both give FE.
    for (int end = layout[i].runEnd; i < end; ++i) {
        uint32_t v = static_cast<uint32_t>(cells[i]);
        switch (layout[i].type) {
        case D::BYTE:
        case D::UBYTE:
            *p++ = static_cast<unsigned char>(v);
            break;
        case D::SHORT:
            p[0] = static_cast<unsigned char>(v >> 8);
            p[1] = static_cast<unsigned char>(v);
            p += 2;
            break;
        default:
            p[0] = static_cast<unsigned char>(v >> 24);
            p[1] = static_cast<unsigned char>(v >> 16);
            p[2] = static_cast<unsigned char>(v >> 8);
            p[3] = static_cast<unsigned char>(v);
            p += 4;
            break;
        }
    }
    return i;
}

IOException* badLength() {
    return new IOException("bad array length");
}

// Takes bytes of memory from the read's budget; false (with err set) once it is spent.
bool charge(MGeneric::ReadBudget& budget, int64_t bytes, Exception*& err) {
    // The cost is taken off before the test, so a spent budget stays negative and later charges in
    // the same read fail as well.
    budget.bytes -= bytes;
    if (budget.bytes >= 0)
        return true;
    err = new IOException("record too large");
    return false;
}

// The memory of a record with n fields: the object and its cells.
int64_t recordBytes(const MGenericDescriptor* d) {
    return static_cast<int64_t>(sizeof(MGeneric)) + static_cast<int64_t>(sizeof(MWORD)) * (d ? d->size() : 0);
}

// One unit more than the length, for the terminator that the copies carry.
int64_t textBytes(const String& text) {
    return static_cast<int64_t>(sizeof(MCHAR)) * (text.length() + 1);
}

// Whether records on a and on b hold their cells alike: the same field types, nested alike.
bool sameTypes(const MGenericDescriptor* a, const MGenericDescriptor* b) {
    // Two missing descriptors match, but one missing does not. The comparison follows
    // sub-descriptors because the cells of such fields hold records laid out by them.
    if (!a || !b)
        return a == b;
    if (a->size() != b->size())
        return false;
    for (int i = 0; i < a->size(); ++i) {
        if (a->getType(i) != b->getType(i) || !sameTypes(a->getSubDescriptor(i), b->getSubDescriptor(i)))
            return false;
    }
    return true;
}

} // namespace

// POOLED_STRINGS is masked out because copyValues and readValues set it together with the pool it
// needs; with the flag but no pool, setSTRING would have nowhere to allocate.
MGeneric::MGeneric(MGenericDescriptor* descriptor, MWORD* values, int flags)
    : descriptor(descriptor), flags(flags & ~POOLED_STRINGS), values(nullptr) {
    int n = getFieldCount();
    if (n <= 0)
        return;
    if (values) {
        // A supplied array is cleared, since a non-zero cell would later be taken for a value to
        // release. It remains the caller's if flags contain SUPPLIED_VALUES; otherwise the
        // destructor deletes it.
        this->values = values;
        std::memset(values, 0, sizeof(MWORD) * static_cast<size_t>(n));
    } else {
        // The array made here is the record's own, so the flag must go, or the destructor would
        // not delete it.
        this->flags &= ~SUPPLIED_VALUES;
        this->values = new MWORD[n]();
    }
}

// Gives a record without fields. It needs a descriptor before read or write, which otherwise
// report an error.
MGeneric::MGeneric() : descriptor(nullptr), flags(0), values(nullptr) {}

MGeneric::~MGeneric() {
    // Values go before the descriptor, because freeValue asks it for each type and nested records
    // may use parts of it.
    if (values) {
        for (int i = 0; i < getFieldCount(); ++i)
            freeValue(i);
        if (!(flags & SUPPLIED_VALUES))
            delete[] values;
    }
    if (!(flags & SHARED_DESCRIPTOR))
        delete descriptor;
}

bool MGeneric::instanceof(int classId) const {
    return classId == OID_MGENERIC || Object::instanceof(classId);
}

int MGeneric::getFieldCount() const {
    return descriptor ? descriptor->size() : 0;
}

// Serves a record that got its descriptor after construction; cells that already exist are left
// alone.
void MGeneric::ensureValues() {
    int n = getFieldCount();
    if (!values && n > 0) {
        values = new MWORD[n]();
        flags &= ~SUPPLIED_VALUES;
    }
}

void MGeneric::freeValue(int i) {
    MWORD cell = values[i];
    // Zero marks an unset pointer, and an integer zero needs no release either.
    if (!cell)
        return;
    switch (descriptor->getType(i)) {
    case D::BYTE:
    case D::UBYTE:
    case D::SHORT:
    case D::INT:
        // Nothing was allocated for an integer, so its cell is left with the number in it.
        return;
    case D::MGENERIC:
        delete reinterpret_cast<MGeneric*>(cell);
        break;
    case D::DOUBLE:
        delete reinterpret_cast<double*>(cell);
        break;
    case D::STRING:
        // A pooled string is just forgotten, since its memory belongs to the pool.
        if (!(flags & POOLED_STRINGS))
            delete[] reinterpret_cast<MCHAR*>(cell);
        break;
    default:
        // Setting null makes setARR free the elements by type and then the Vector.
        setARR(i, nullptr);
        break;
    }
    values[i] = 0;
}

double MGeneric::getDOUBLE(int i) const {
    const double* cell = reinterpret_cast<const double*>(values[i]);
    return cell ? *cell : 0.0;
}

// An unset field reads as EMPTY_TEXT, so callers need no null test. The text still belongs to the
// record.
const MCHAR* MGeneric::getSTRING(int i) const {
    const MCHAR* s = reinterpret_cast<const MCHAR*>(values[i]);
    return s ? s : EMPTY_TEXT;
}

int MGeneric::getARRLength(int i) const {
    Vector* v = getARR(i);
    return v ? v->size() : 0;
}

// The entry is a number in a pointer slot, and the cast to the field's width recovers it with its
// sign. This and the next three readers expect the field to hold an array; the double, string and
// record readers have a fallback for a missing one.
int MGeneric::getARRBYTE(int i, int e) const {
    return static_cast<signed char>(entryWord(getARR(i)->elementAt(e)));
}

int MGeneric::getARRUBYTE(int i, int e) const {
    return static_cast<unsigned char>(entryWord(getARR(i)->elementAt(e)));
}

int MGeneric::getARRSHORT(int i, int e) const {
    return static_cast<int16_t>(entryWord(getARR(i)->elementAt(e)));
}

int MGeneric::getARRINT(int i, int e) const {
    return static_cast<int>(entryWord(getARR(i)->elementAt(e)));
}

double MGeneric::getARRDOUBLE(int i, int e) const {
    Vector* v = getARR(i);
    if (!v)
        return 0.0;
    const double* cell = reinterpret_cast<const double*>(v->elementAt(e));
    return cell ? *cell : 0.0;
}

// Unlike getSTRING this can return null, either for a missing array or for a null entry.
const MCHAR* MGeneric::getARRSTRING(int i, int e) const {
    Vector* v = getARR(i);
    return v ? reinterpret_cast<const MCHAR*>(v->elementAt(e)) : nullptr;
}

MGeneric* MGeneric::getARRMGENERIC(int i, int e) const {
    Vector* v = getARR(i);
    return v ? static_cast<MGeneric*>(v->elementAt(e)) : nullptr;
}

void MGeneric::setDOUBLE(int i, double v) {
    double* cell = reinterpret_cast<double*>(values[i]);
    // An equal value returns early, so storing zero in an unset field allocates no cell; getDOUBLE
    // reads that field as 0.0 anyway.
    if ((cell ? *cell : 0.0) == v)
        return;
    if (!cell) {
        cell = new double;
        values[i] = reinterpret_cast<MWORD>(cell);
    }
    *cell = v;
}

void MGeneric::setSTRING(int i, const MCHAR* s) {
    if (!(flags & POOLED_STRINGS))
        delete[] reinterpret_cast<MCHAR*>(values[i]);
    // Clearing the cell here leaves the field unset when s is null or empty, instead of pointing
    // at the text just deleted.
    values[i] = 0;
    if (!s || !s[0])
        return;
    int length = textLength(s);
    MCHAR* copy;
    // Replacing a pooled string leaves the earlier text in the pool, so repeated changes use up
    // pool memory.
    if (flags & POOLED_STRINGS) {
        copy = static_cast<MCHAR*>(pool->alloc(sizeof(MCHAR) * static_cast<size_t>(length + 1), 2));
        std::memcpy(copy, s, sizeof(MCHAR) * static_cast<size_t>(length + 1));
    } else {
        copy = heapCopy(s, length);
    }
    values[i] = reinterpret_cast<MWORD>(copy);
}

void MGeneric::setSTRING(int i, const String& s) {
    setSTRING(i, s.length() ? s.c_str() : nullptr);
}

// Takes over buffer without copying it. It must come from new MCHAR[] or, for a pooled record,
// from the pool, because freeValue decides by the flag alone whether to delete it.
void MGeneric::setSTRINGBuffer(int i, MCHAR* buffer) {
    if (!(flags & POOLED_STRINGS))
        delete[] reinterpret_cast<MCHAR*>(values[i]);
    values[i] = reinterpret_cast<MWORD>(buffer);
}

void MGeneric::setMGENERIC(int i, MGeneric* r) {
    // Setting the sub-record already held must not delete it, hence the comparison.
    MGeneric* old = getMGENERIC(i);
    if (old != r)
        delete old;
    values[i] = reinterpret_cast<MWORD>(r);
}

// The caller becomes the owner; clearing the cell keeps the destructor from deleting the
// sub-record as well.
MGeneric* MGeneric::takeMGENERIC(int i) {
    MGeneric* r = getMGENERIC(i);
    values[i] = 0;
    return r;
}

void MGeneric::setARR(int i, Vector* v) {
    Vector* old = getARR(i);
    // The elements are freed by the field's type before the Vector that lists them. Passing the
    // array already held changes nothing.
    if (old && old != v) {
        deleteElements(old, descriptor->getType(i));
        delete old;
    }
    values[i] = reinterpret_cast<MWORD>(v);
}

// Makes an empty array on first use, so the element setters also work on an unset field. The
// record owns it.
Vector* MGeneric::arrayOf(int i) {
    Vector* v = getARR(i);
    if (!v) {
        v = new Vector(0);
        values[i] = reinterpret_cast<MWORD>(v);
    }
    return v;
}

// The arguments are the value, the field and then the element. The value is cut to a signed byte
// before it is stored, so 200 becomes -56; the UBYTE and SHORT setters cut to their own widths.
void MGeneric::setARRBYTE(int v, int i, int e) {
    arrayOf(i)->setElementAt(wordEntry(static_cast<signed char>(v)), e);
}

void MGeneric::setARRUBYTE(int v, int i, int e) {
    arrayOf(i)->setElementAt(wordEntry(static_cast<unsigned char>(v)), e);
}

void MGeneric::setARRSHORT(int v, int i, int e) {
    arrayOf(i)->setElementAt(wordEntry(static_cast<int16_t>(v)), e);
}

void MGeneric::setARRINT(int v, int i, int e) {
    arrayOf(i)->setElementAt(wordEntry(v), e);
}

void MGeneric::setARRDOUBLE(double v, int i, int e) {
    Vector* array = arrayOf(i);
    // elementAt is asked only for slots that exist. A cell found there is overwritten in place, so
    // storing again allocates nothing.
    double* cell = e < array->size() ? reinterpret_cast<double*>(array->elementAt(e)) : nullptr;
    if (!cell) {
        cell = new double;
        array->setElementAt(reinterpret_cast<Object*>(cell), e);
    }
    *cell = v;
}

void MGeneric::setARRSTRING(const String& s, int i, int e) {
    setARRSTRING(s.c_str(), i, e);
}

void MGeneric::setARRSTRING(const MCHAR* s, int i, int e) {
    Vector* array = arrayOf(i);
    // Element strings are heap copies even when the record's field strings are pooled, so the old
    // one is deleted without testing the flag.
    if (e < array->size())
        delete[] reinterpret_cast<MCHAR*>(array->elementAt(e));
    MCHAR* copy = s ? heapCopy(s, textLength(s)) : nullptr;
    array->setElementAt(reinterpret_cast<Object*>(copy), e);
}

void MGeneric::setARRMGENERIC(MGeneric* r, int i, int e) {
    Vector* array = arrayOf(i);
    if (e < array->size()) {
        MGeneric* old = static_cast<MGeneric*>(array->elementAt(e));
        if (old != r)
            delete old;
    }
    array->setElementAt(r, e);
}

MGeneric* MGeneric::takeARRMGENERIC(int i, int e) {
    Vector* array = getARR(i);
    if (!array)
        return nullptr;
    MGeneric* r = static_cast<MGeneric*>(array->elementAt(e));
    // The slot stays in the array as null, so the other indices do not shift. write reports an
    // error for such a slot until it is filled again.
    array->setElementAt(nullptr, e);
    return r;
}

void MGeneric::copyValues(const MGeneric& source, ChunkAllocator* copyPool) {
    // Copying a record onto itself would make setSTRING delete the very text it is about to read.
    if (&source == this)
        return;
    ensureValues();
    // Fields are matched by position up to the shorter record, and a position whose types differ
    // is skipped.
    int n = getFieldCount() < source.getFieldCount() ? getFieldCount() : source.getFieldCount();
    if (copyPool && !(flags & POOLED_STRINGS)) {
        // From here on the field strings live in the pool: the heap copies held so far go first.
        for (int i = 0; i < getFieldCount(); ++i) {
            if (descriptor->getType(i) == D::STRING)
                setSTRING(i, static_cast<const MCHAR*>(nullptr));
        }
        // Set after the loop, because setSTRING deletes the heap copies only while the flag is
        // clear.
        flags |= POOLED_STRINGS;
    }
    // A record that is already pooled takes the new pool for the strings copied from now on.
    // Fields not overwritten still point into the earlier pool, so that one must live on too.
    if (copyPool)
        pool = copyPool;
    for (int i = 0; i < n; ++i) {
        int type = descriptor->getType(i);
        if (type != source.descriptor->getType(i))
            continue;
        switch (type) {
        case D::BYTE:
        case D::UBYTE:
        case D::SHORT:
        case D::INT:
            values[i] = source.values[i];
            break;
        case D::DOUBLE:
            setDOUBLE(i, source.getDOUBLE(i));
            break;
        case D::STRING:
            setSTRING(i, source.getSTRING(i));
            break;
        default:
            // Sub-records and arrays are not copied; this record keeps the ones it has.
            break;
        }
    }
}

void MGeneric::read(DataIO* stream, ChunkAllocator* pool, Exception*& err) {
    if (err)
        return;
    // A record of fixed-size fields only, all held by the stream, is decoded without the general walk.
    if (values && !pool) {
        const D::FieldLayout* layout = descriptor->getLayout();
        // A first run that reaches the last field means there are fixed-size fields only. Cells
        // are made just for descriptors with fields, so layout[0] exists. Without a window the
        // general walk does the same work.
        if (layout[0].runEnd == getFieldCount()) {
            if (const unsigned char* p = stream->takeReadWindow(layout[0].runBytes)) {
                decodeRun(layout, 0, p, values);
                return;
            }
        }
    }
    // One budget serves the whole tree below this record, so nested records and arrays add up
    // against the same limits.
    ReadBudget budget;
    readValues(stream, pool, budget, err);
}

void MGeneric::readValues(DataIO* stream, ChunkAllocator* readPool, ReadBudget& budget, Exception*& err) {
    if (err)
        return;
    if (!descriptor) {
        err = new IOException("MGeneric: read(MSession) without descriptor set");
        return;
    }
    ensureValues();
    if (readPool && !(flags & POOLED_STRINGS)) {
        // From here on the field strings live in the pool: the heap copies held so far go first.
        for (int i = 0; i < getFieldCount(); ++i) {
            if (descriptor->getType(i) == D::STRING)
                setSTRING(i, static_cast<const MCHAR*>(nullptr));
        }
        flags |= POOLED_STRINGS;
        // Kept in the record because later setSTRING calls allocate from it as well, so the pool
        // must outlive that use.
        pool = readPool;
    }
    const D::FieldLayout* layout = descriptor->getLayout();
    int n = getFieldCount();
    for (int i = 0; i < n && !err; ++i) {
        int type = layout[i].type;
        if (layout[i].runEnd) {
            // A run of fixed-size fields that the stream already holds is taken at once.
            if (const unsigned char* p = stream->takeReadWindow(layout[i].runBytes)) {
                i = decodeRun(layout, i, p, values);
                // decodeRun has returned the index after the run, and the loop's own ++i would
                // skip one field more.
                --i;
                continue;
            }
        }
        switch (type) {
        case D::MGENERIC: {
            // A sub-record counts as one value and its memory is charged before it is made, so
            // nested records draw on the budget ahead of each allocation.
            if (--budget.values < 0) {
                err = badLength();
                break;
            }
            if (!charge(budget, recordBytes(descriptor->getSubDescriptor(i)), err))
                break;
            MGeneric* sub = new MGeneric(descriptor->getSubDescriptor(i), nullptr, SHARED_DESCRIPTOR);
            sub->readValues(stream, readPool, budget, err);
            // Stored even when its read failed, so that a partly read sub-record has an owner and
            // is freed with this record.
            setMGENERIC(i, sub);
            break;
        }
        case D::BYTE:
            setBYTE(i, stream->nextByte(err));
            break;
        case D::UBYTE:
            setUBYTE(i, stream->nextUnsignedByte(err));
            break;
        case D::SHORT:
            setSHORT(i, stream->nextShort(err));
            break;
        case D::INT:
            setINT(i, stream->nextInt(err));
            break;
        case D::DOUBLE: {
            double d = stream->readDouble(err);
            // A failed read or a spent budget leaves the field's former value in place.
            if (!err && charge(budget, sizeof(double), err))
                setDOUBLE(i, d);
            break;
        }
        case D::STRING: {
            String text;
            stream->readString(text, err);
            if (err || !charge(budget, textBytes(text), err))
                break;
            if (text.length() == 0) {
                // Frees the former text; an empty string is held as an unset cell.
                setSTRING(i, static_cast<const MCHAR*>(nullptr));
            } else if (flags & POOLED_STRINGS) {
                size_t bytes = sizeof(MCHAR) * static_cast<size_t>(text.length() + 1);
                MCHAR* buffer = static_cast<MCHAR*>(pool->alloc(bytes, 2));
                std::memcpy(buffer, text.c_str(), bytes);
                setSTRINGBuffer(i, buffer);
            } else if (MCHAR* held = reinterpret_cast<MCHAR*>(values[i]); held && textLength(held) >= text.length()) {
                // A heap copy at least as long as the new text takes it in place.
                std::memcpy(held, text.c_str(), sizeof(MCHAR) * static_cast<size_t>(text.length() + 1));
            } else {
                // The test above measures the text now held, not the size of its buffer: after
                // "hello" is overwritten by "hi", a following "abc" gets a new copy.
                setSTRINGBuffer(i, heapCopy(text.c_str(), text.length()));
            }
            break;
        }
        default: {
            int count = stream->nextShort(err);
            if (count == -1)
                count = stream->nextInt(err);
            if (err)
                break;
            // The array types are tested as a range, so MGENERIC_ARR and STRING_ARR must remain
            // the ends of their block of constants. For a type outside it the count is the whole
            // wire form, here and in writeValues.
            bool known = type >= D::MGENERIC_ARR && type <= D::STRING_ARR;
            // An impossible count, or one above the values still allowed, is refused before
            // anything is allocated for it.
            if (count < 0 || (known && (count > MAX_ARRAY_LENGTH || count > budget.values))) {
                err = badLength();
                break;
            }
            // The array's slots are taken before it is made; what its elements hold is charged as they come.
            int64_t slots = known ? count : (count < RESERVED_ELEMENTS ? count : RESERVED_ELEMENTS);
            if (!charge(budget, static_cast<int64_t>(sizeof(Vector) + sizeof(Object*) * slots), err))
                break;
            Vector* array = new Vector(count < RESERVED_ELEMENTS ? count : RESERVED_ELEMENTS);
            // The record owns the array before an element is read, so a fault halfway leaves the
            // elements already added to be freed with the record.
            setARR(i, array);
            if (!known)
                break;
            // The whole array is taken off before its elements are read, so records nested inside
            // them draw on what is left.
            budget.values -= count;
            MGenericDescriptor* sub = descriptor->getSubDescriptor(i);
            String text;
            for (int e = 0; e < count && !err; ++e) {
                switch (type) {
                case D::MGENERIC_ARR: {
                    if (!charge(budget, recordBytes(sub), err))
                        break;
                    MGeneric* element = new MGeneric(sub, nullptr, SHARED_DESCRIPTOR);
                    element->readValues(stream, readPool, budget, err);
                    if (err) {
                        // An element that has not been added has no owner yet and must be deleted
                        // here, unlike the single sub-record above.
                        delete element;
                        break;
                    }
                    array->addElement(element);
                    break;
                }
                case D::BYTE_ARR:
                    array->addElement(wordEntry(stream->nextByte(err)));
                    break;
                case D::UBYTE_ARR:
                    array->addElement(wordEntry(stream->nextUnsignedByte(err)));
                    break;
                case D::SHORT_ARR:
                    array->addElement(wordEntry(stream->nextShort(err)));
                    break;
                case D::INT_ARR:
                    array->addElement(wordEntry(stream->nextInt(err)));
                    break;
                case D::DOUBLE_ARR: {
                    double d = stream->readDouble(err);
                    if (!err && charge(budget, sizeof(double), err))
                        array->addElement(reinterpret_cast<Object*>(new double(d)));
                    break;
                }
                default: {
                    stream->readString(text, err);
                    // The copy is made on the heap even with a pool, as deleteElements deletes
                    // each one. An empty text becomes an entry holding just the terminator, not
                    // null.
                    if (!err && charge(budget, textBytes(text), err))
                        array->addElement(reinterpret_cast<Object*>(heapCopy(text.c_str(), text.length())));
                    break;
                }
                }
            }
            break;
        }
        }
    }
}

void MGeneric::rebind(MGenericDescriptor* target) {
    // Replaced descriptors are collected and removed only after the whole tree has moved, because
    // nested records still compare their old descriptors, which may be parts of a parent's. The
    // caller must pass a target whose field types fit this record's cells; rebindTo does not test
    // that.
    Vector owned(4);
    rebindTo(target, owned);
    owned.removeAllElements(true);
}

void MGeneric::rebindTo(MGenericDescriptor* target, Vector& owned) {
    // A shared descriptor has another owner and is not collected. The contains test keeps one from
    // being listed, and so removed, twice.
    if (!(flags & SHARED_DESCRIPTOR) && descriptor && !owned.contains(descriptor))
        owned.addElement(descriptor);
    descriptor = target;
    // target stays with its owner, so the destructor must leave it alone.
    flags |= SHARED_DESCRIPTOR;
    if (!values)
        return;
    for (int i = 0; i < getFieldCount(); ++i) {
        // The cells keep their values; just the records nested in them need new descriptors, taken
        // from the same field of the target.
        const int type = descriptor->getType(i);
        if (type == D::MGENERIC) {
            if (MGeneric* sub = getMGENERIC(i))
                sub->rebindNested(descriptor->getSubDescriptor(i), owned);
        } else if (type == D::MGENERIC_ARR) {
            const Vector* array = getARR(i);
            for (int e = 0; array && e < array->size(); ++e) {
                if (MGeneric* element = static_cast<MGeneric*>(array->elementAt(e)))
                    element->rebindNested(descriptor->getSubDescriptor(i), owned);
            }
        }
    }
}

void MGeneric::rebindNested(MGenericDescriptor* target, Vector& owned) {
    // The types are compared before switching, because a cell read under another type would be
    // taken for the wrong kind of value or freed in the wrong way.
    if (target && sameTypes(descriptor, target)) {
        rebindTo(target, owned);
        return;
    }
    // Nothing nested that fits: the record keeps a copy of its own descriptor.
    rebindTo(descriptor ? descriptor->copy() : nullptr, owned);
    // rebindTo has marked the descriptor as shared, but nobody else owns the copy, so the flag is
    // cleared for the destructor to delete it. Records nested deeper now use the copy's
    // sub-descriptors.
    flags &= ~SHARED_DESCRIPTOR;
}

void MGeneric::write(DataIO* stream, Exception*& err) const {
    if (err)
        return;
    // A record of fixed-size fields only goes into the stream's buffer without the general walk.
    if (values) {
        const D::FieldLayout* layout = descriptor->getLayout();
        if (layout[0].runEnd == getFieldCount()) {
            if (unsigned char* p = stream->takeWriteWindow(layout[0].runBytes)) {
                encodeRun(layout, 0, values, p);
                return;
            }
        }
    }
    // This can follow the shortcut because cells are made only when a descriptor with fields is
    // present.
    if (!descriptor) {
        err = new IOException("MGeneric: write(TPIO) without descriptor set");
        return;
    }
    writeValues(stream, err);
}

void MGeneric::writeValues(DataIO* stream, Exception*& err) const {
    const D::FieldLayout* layout = descriptor->getLayout();
    int n = getFieldCount();
    for (int i = 0; i < n && !err; ++i) {
        int type = layout[i].type;
        if (layout[i].runEnd) {
            // A run of fixed-size fields goes into the stream's buffer at once when it has the room.
            if (unsigned char* p = stream->takeWriteWindow(layout[i].runBytes)) {
                i = encodeRun(layout, i, values, p);
                // Offsets the loop's ++i, as in readValues.
                --i;
                continue;
            }
        }
        switch (type) {
        case D::MGENERIC: {
            const MGeneric* sub = getMGENERIC(i);
            if (!sub) {
                // The wire form has no mark for a missing sub-record, so an unset one is an error.
                // An unset array, by contrast, goes out as count 0 and is read back as an empty
                // array.
                err = new IOException("sub-record not set");
                break;
            }
            sub->write(stream, err);
            break;
        }
        case D::BYTE:
        case D::UBYTE:
            stream->putByte(static_cast<int>(values[i]), err);
            break;
        case D::SHORT:
            stream->putShort(static_cast<int>(values[i]), err);
            break;
        case D::INT:
            stream->putInt(static_cast<int>(values[i]), err);
            break;
        case D::DOUBLE:
            stream->writeDouble(getDOUBLE(i), err);
            break;
        case D::STRING:
            stream->writeString(String::borrow(getSTRING(i)), err);
            break;
        default: {
            const Vector* array = getARR(i);
            int count = array ? array->size() : 0;
            writeCount(stream, count, err);
            // Matches readValues, which expects no elements after the count of such a type.
            if (type < D::MGENERIC_ARR || type > D::STRING_ARR)
                break;
            for (int e = 0; e < count && !err; ++e) {
                Object* element = array->elementAt(e);
                // The same entry serves as a number or as a pointer, and the type decides which
                // before it is used.
                MWORD word = entryWord(element);
                switch (type) {
                case D::MGENERIC_ARR:
                    if (!element) {
                        err = new IOException("sub-record not set");
                        break;
                    }
                    static_cast<const MGeneric*>(element)->write(stream, err);
                    break;
                case D::BYTE_ARR:
                case D::UBYTE_ARR:
                    stream->putByte(static_cast<int>(word), err);
                    break;
                case D::SHORT_ARR:
                    stream->putShort(static_cast<int>(word), err);
                    break;
                case D::INT_ARR:
                    stream->putInt(static_cast<int>(word), err);
                    break;
                case D::DOUBLE_ARR:
                    // A null entry goes out as 0.0, the value getARRDOUBLE reports for it.
                    stream->writeDouble(element ? *reinterpret_cast<const double*>(element) : 0.0, err);
                    break;
                default: {
                    const MCHAR* s = reinterpret_cast<const MCHAR*>(element);
                    // Null and empty entries look alike on the wire, so a null one is read back as
                    // an empty text.
                    stream->writeString(String::borrow(s ? s : EMPTY_TEXT), err);
                    break;
                }
                }
            }
            break;
        }
        }
    }
}
