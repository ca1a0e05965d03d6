// Generic call records on the wire.
#include "protocol/VLKNamedRecord.h"

#include "mapengine/DataIO.h"
#include "protocol/MGenericDescriptor.h"

// Writes a generic call and reads its answer, each as a name, a request id and two records: the
// parameters, then this record's own values. A descriptor travels ahead of its values because they
// can be decoded only with it.
VLKNamedRecord::VLKNamedRecord(const String& name, MGenericDescriptor* descriptor, bool ownsDescriptor)
    : MGeneric(descriptor, nullptr, ownsDescriptor ? 0 : SHARED_DESCRIPTOR), name(name) {}

VLKNamedRecord::VLKNamedRecord() = default;

VLKNamedRecord::~VLKNamedRecord() {
    delete params;
}

void VLKNamedRecord::writeCall(DataIO* stream, Exception*& err) {
    stream->writeString(name, err);
    stream->writeInt(requestId, err);
    if (params) {
        params->getDescriptor()->write(stream, err);
        params->write(stream, err);
    } else {
        stream->writeShort(0, err);
    }
    if (descriptor) {
        descriptor->write(stream, err);
        write(stream, err);
    } else {
        stream->writeShort(0, err);
    }
}

void VLKNamedRecord::readAnswer(DataIO* stream, Exception*& err) {
    stream->readString(name, err);
    requestId = stream->readInt(err);
    // The wire word is inverted: 0 makes last true, anything else false.
    last = stream->readInt(err) == 0;
    if (err)
        return;
    MGenericDescriptor* paramsDescriptor = new MGenericDescriptor;
    paramsDescriptor->read(stream, err);
    delete params;
    // Built before err is tested, so that the new descriptor has an owner even after a failed
    // read.
    params = new MGeneric(paramsDescriptor, nullptr, 0);
    if (!err)
        params->read(stream, nullptr, err);
    if (err)
        return;
    // The service tells in "NB" whether it knew the called service.
    const int nb = paramsDescriptor->indexOf(String("NB"));
    // A missing "NB" gives index -1 and type -1, so getUBYTE is reached only for a one-byte field.
    const int nbType = nb >= 0 ? paramsDescriptor->getType(nb) : -1;
    flag = (nbType == MGenericDescriptor::UBYTE || nbType == MGenericDescriptor::BYTE) && params->getUBYTE(nb) != 0;
    MGenericDescriptor* own = new MGenericDescriptor;
    own->read(stream, err);
    descriptor = own;
    // Flags 0 makes the record own the descriptor just read.
    flags = 0;
    if (!err)
        read(stream, nullptr, err);
}
