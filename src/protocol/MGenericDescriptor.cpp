// Descriptors of typed records and their wire form.
#include "protocol/MGenericDescriptor.h"

#include <algorithm>

#include "mapengine/DataIO.h"
#include "mbase/IOException.h"
#include "mbase/String.h"
#include "protocol/ProtocolClassIds.h"

namespace {

// Entries reserved ahead of the fields that actually arrive; a larger count grows the vector as they come.
constexpr int RESERVED_FIELDS = 64;

// Packs a type code into a pointer-sized vector slot. The result is a number, not an object, so it
// must never be dereferenced or deleted.
Object* typeEntry(int type) {
    return reinterpret_cast<Object*>(static_cast<MWORD>(type));
}

} // namespace

MGenericDescriptor::MGenericDescriptor() : fields(0) {}

// Fields lie in the vector as triples of name, type code and nested descriptor. The loop frees the
// first and third slot and skips the type code; deleting a nested descriptor frees its whole
// subtree.
MGenericDescriptor::~MGenericDescriptor() {
    for (int i = 0; i < fields.size(); i += 3) {
        delete fields.elementAt(i);
        delete fields.elementAt(i + 2);
    }
    delete[] layout;
}

bool MGenericDescriptor::instanceof(int classId) const {
    return classId == OID_MGENERICDESCRIPTOR || Object::instanceof(classId);
}

int MGenericDescriptor::addField(const String& name, int type, MGenericDescriptor* subDescriptor) {
    return addField(name.c_str(), type, subDescriptor);
}

// Copies the name but takes ownership of subDescriptor, which may be null, so one descriptor must
// not be added twice.
int MGenericDescriptor::addField(const MCHAR* name, int type, MGenericDescriptor* subDescriptor) {
    int index = size();
    if (index == layoutCapacity) {
        int grown = layoutCapacity < 8 ? 8 : 2 * layoutCapacity;
        FieldLayout* wider = new FieldLayout[grown];
        std::copy(layout, layout + index, wider);
        delete[] layout;
        layout = wider;
        layoutCapacity = grown;
    }
    layout[index] = {type, 0, 0};
    int bytes = fixedSize(type);
    // Neighbouring fixed-size fields form a run whose end and byte total are kept only in the
    // entry of its first field. BYTE, SHORT, INT, STRING, INT gives entry 0 an end of 3 and 7
    // bytes, and entry 4 an end of 5 and 4 bytes; the STRING closes the first run.
    if (bytes == 0) {
        lastRunStart = -1;
    } else {
        if (lastRunStart < 0)
            lastRunStart = index;
        layout[lastRunStart].runEnd = index + 1;
        layout[lastRunStart].runBytes += bytes;
    }
    fields.addElement(new String(name));
    fields.addElement(typeEntry(type));
    fields.addElement(subDescriptor);
    return index;
}

const String* MGenericDescriptor::getName(int i) const {
    return static_cast<const String*>(fields.elementAt(3 * i));
}

MGenericDescriptor* MGenericDescriptor::getSubDescriptor(int i) const {
    return static_cast<MGenericDescriptor*>(fields.elementAt(3 * i + 2));
}

// Bytes of a value on the wire, or 0 for any other type, which addField takes as the end of a run.
int MGenericDescriptor::fixedSize(int type) {
    switch (type) {
    case BYTE:
    case UBYTE:
        return 1;
    case SHORT:
        return 2;
    case INT:
        return 4;
    default:
        return 0;
    }
}

// Linear search; with duplicate names the lowest index wins.
int MGenericDescriptor::indexOf(const String& name) const {
    for (int i = 0; i < size(); ++i) {
        if (name.equals(getName(i)))
            return i;
    }
    return -1;
}

int MGenericDescriptor::getType(const String& name) const {
    int i = indexOf(name);
    return i < 0 ? -1 : getType(i);
}

void MGenericDescriptor::read(DataIO* stream, Exception*& err) {
    read(stream, 1, err);
}

// Recurses once per nesting level, starting at depth 1. On an error the fields already added stay
// and are freed with the descriptor.
void MGenericDescriptor::read(DataIO* stream, int depth, Exception*& err) {
    int n = stream->readShort(err);
    if (err)
        return;
    if (n < 0 || depth > MAX_DEPTH) {
        err = new IOException("bad descriptor");
        return;
    }
    // The count is unverified input: 30000 reserves 192 slots here, not 90000.
    fields.ensureCapacity(3 * (n < RESERVED_FIELDS ? n : RESERVED_FIELDS));
    String name;
    for (int i = 0; i < n; ++i) {
        int type = stream->readShort(err);
        stream->readString(name, err);
        if (err)
            return;
        MGenericDescriptor* sub = nullptr;
        int code = type & 0xFFFF;
        if (code == MGENERIC || code == MGENERIC_ARR) {
            sub = new MGenericDescriptor();
            sub->read(stream, depth + 1, err);
            if (err) {
                // The nested descriptor is not attached until addField, so it has to be freed
                // here.
                delete sub;
                return;
            }
        }
        addField(name, type, sub);
    }
}

// Deep copy; going through addField also rebuilds the runs.
MGenericDescriptor* MGenericDescriptor::copy() const {
    MGenericDescriptor* d = new MGenericDescriptor();
    for (int i = 0; i < size(); ++i) {
        const MGenericDescriptor* sub = getSubDescriptor(i);
        d->addField(*getName(i), getType(i), sub ? sub->copy() : nullptr);
    }
    return d;
}

// Mirrors read: the count, then type, name and any nested descriptor for each field.
void MGenericDescriptor::write(DataIO* stream, Exception*& err) const {
    stream->writeShort(size(), err);
    for (int i = 0; i < size() && !err; ++i) {
        stream->writeShort(getType(i), err);
        stream->writeString(*getName(i), err);
        int code = getType(i) & 0xFFFF;
        if (MGenericDescriptor* sub = getSubDescriptor(i))
            sub->write(stream, err);
        else if (code == MGENERIC || code == MGENERIC_ARR)
            // A nested field added without its descriptor goes out as an empty one, so readers keep step.
            stream->writeShort(0, err);
    }
}
