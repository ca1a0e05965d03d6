// fuzz-libs: pelox
// Fuzz target: generic answers (the body of frame 10043) read from arbitrary bytes by the named record reader over
// the transport, each handed to the map service client's answer readers: the authentication answer by position,
// the service envelope, and the version check answer over the envelope's response.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzInput.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "pelox/AuthenticationAnswer.h"
#include "pelox/PeerRecord.h"
#include "pelox/ServiceRequestHandler.h"
#include "pelox/UpdateCheckAnswer.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

namespace {


// Every reader of the client over one record; nothing may be read from a field of the wrong type or beyond the end.
void readAll(const MGeneric* record) {
    const AuthenticationAnswer auth(record);
    String text;
    for (int i = -1; i < 20; ++i) {
        PeerRecord::byteAt(record, i, 0);
        PeerRecord::stringAt(record, i, text);
        PeerRecord::doubleAt(record, i, 0.0);
        PeerRecord::recordAt(record, i);
    }
    const UpdateCheckAnswer check(nullptr, record);
    check.getErrorCode();
    check.isUpdateAvailable();
    check.isOptional();
    check.getUpdateMessage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    forEachServiceAnswer(data, size, [](VLKNamedRecord& answer, MGeneric* response) {
        readAll(&answer);
        if (response)
            readAll(response);
    });
    return 0;
}
