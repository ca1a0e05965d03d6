// Pass-through output stream.
#include "mbase/FilterOutputStream.h"

#include "mbase/Exception.h"

// Forwards output to the wrapped stream, splitting buffers into single bytes and reporting the
// first error met. Calls other than dispose and the destructor use out unchecked, so they need a
// non-null stream and must not follow dispose, which clears out so that the destructor skips it.
FilterOutputStream::FilterOutputStream(OutputStream* out, bool ownsOut) : out(out), ownsOut(ownsOut) {}

FilterOutputStream::~FilterOutputStream() {
    if (ownsOut && out)
        delete out;
}

bool FilterOutputStream::instanceof(int classId) const {
    return classId == OID_FILTEROUTPUTSTREAM || OutputStream::instanceof(classId);
}

void FilterOutputStream::write(const unsigned char* buffer, int offset, int length, Exception*& err) {
    for (int i = 0; i < length; ++i) {
        // With length 5 and an error at i = 2, two bytes have gone out and the last two are never
        // tried. An err already set on entry stops the loop after one byte.
        out->write(buffer[offset + i], err);
        if (err)
            return;
    }
}

void FilterOutputStream::write(const unsigned char* buffer, int length, Exception*& err) {
    write(buffer, 0, length, err);
}

void FilterOutputStream::write(int b, Exception*& err) {
    out->write(b, err);
}

void FilterOutputStream::flush(Exception*& err) {
    out->flush(err);
}

void FilterOutputStream::close(Exception*& err) {
    flush(err);
    // The wrapped stream is closed even when the flush failed; its error must not overwrite ours.
    Exception* closeErr = nullptr;
    out->close(closeErr);
    if (!err)
        err = closeErr;
    else
        delete closeErr;
}

void FilterOutputStream::dispose(Exception*& err) {
    if (!out)
        return;
    out->dispose(err);
    delete out;
    out = nullptr;
}
