// Default bodies of the byte sink root.
#include "mbase/OutputStream.h"

#include "mbase/Exception.h"

bool OutputStream::instanceof(int classId) const {
    return classId == OID_OUTPUTSTREAM || Object::instanceof(classId);
}

// err is tested only after a byte has been written, so a call entered with err set still attempts
// the first byte. A length of zero or less writes nothing.
void OutputStream::write(const unsigned char* buffer, int offset, int length, Exception*& err) {
    for (int i = 0; i < length; ++i) {
        write(buffer[offset + i], err);
        if (err)
            return;
    }
}

void OutputStream::write(const unsigned char* buffer, int length, Exception*& err) {
    write(buffer, 0, length, err);
}

void OutputStream::flush(Exception*& err) {}

void OutputStream::close(Exception*& err) {}

void OutputStream::dispose(Exception*& err) {}
