// The plain message: its command id.
#include "protocol/VLKMessage.h"

#include "mapengine/DataIO.h"
#include "protocol/ProtocolClassIds.h"

// Writes the 16-bit command id that opens a frame; a derived write calls this before adding its
// body.
bool VLKMessage::instanceof(int classId) const {
    return classId == OID_VLKMESSAGE || Object::instanceof(classId);
}

void VLKMessage::write(DataIO* stream, Exception*& err) {
    stream->writeShort(id, err);
}
