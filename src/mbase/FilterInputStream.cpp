// Pass-through input stream.
#include "mbase/FilterInputStream.h"

#include "mbase/Exception.h"

// Forwards each call to the wrapped stream, so position, marks and errors live there and the
// filter adds no state beyond the pointer and its ownership flag. Reads, close and the mark calls
// use in unchecked, so they need a non-null stream and must not follow dispose. Dispose clears in,
// which keeps the destructor from deleting it a second time.
FilterInputStream::FilterInputStream(InputStream* in, bool ownsIn) : in(in), ownsIn(ownsIn) {}

FilterInputStream::~FilterInputStream() {
    if (ownsIn && in)
        delete in;
}

bool FilterInputStream::instanceof(int classId) const {
    return classId == OID_FILTERINPUTSTREAM || InputStream::instanceof(classId);
}

int FilterInputStream::read(unsigned char* buffer, int offset, int length, Exception*& err) {
    return in->read(buffer, offset, length, err);
}

int FilterInputStream::read(unsigned char* buffer, int length, Exception*& err) {
    // Goes through the virtual four-argument read, so a subclass that overrides that one changes
    // this one too.
    return read(buffer, 0, length, err);
}

int FilterInputStream::read(Exception*& err) {
    return in->read(err);
}

void FilterInputStream::close(Exception*& err) {
    in->close(err);
}

void FilterInputStream::dispose(Exception*& err) {
    if (!in)
        return;
    in->dispose(err);
    delete in;
    in = nullptr;
}

int FilterInputStream::available(Exception*& err) {
    return in->available(err);
}

int64_t FilterInputStream::skip(int64_t n, Exception*& err) {
    return in->skip(n, err);
}

void FilterInputStream::mark(int readLimit) {
    in->mark(readLimit);
}

void FilterInputStream::reset(Exception*& err) {
    in->reset(err);
}

bool FilterInputStream::markSupported() {
    return in->markSupported();
}
